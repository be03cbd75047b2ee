// QR key text: a complete key text is 256 hex digits that decode to a key, and the key's own
// text form reads back to the same digits.

#include <optional>

#include "fuzz/FuzzTarget.h"
#include "qr/QrKeyText.h"

namespace sorvane::fuzz {
namespace {

bool RunQrKeyText(const uint8_t* data, size_t size, std::string& violation) {
  const QrKeyTextParse parse =
      ParseQrKeyText(std::string(reinterpret_cast<const char*>(data), size));
  if (parse.result != QrKeyTextResult::Complete) return true;
  QrModulus modulus;
  if (parse.keyText.size() != 256 || !DecodeQrKeyText(parse.keyText, modulus)) {
    violation = "a complete key text does not decode";
    return false;
  }
  const std::optional<std::string> text = FormatQrKeyText(BuildQrPublicKeyFile(modulus));
  if (!text) return true;  // the form cannot carry every key file; not a parser fault
  const QrKeyTextParse again = ParseQrKeyText(*text);
  if (again.result != QrKeyTextResult::Complete || again.keyText.size() != 256) {
    violation = "the text form of a key does not read back";
    return false;
  }
  QrModulus back;
  if (!DecodeQrKeyText(again.keyText, back) || back != modulus) {
    violation = "the text form of a key reads back to another key";
    return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> QrKeyTextSeeds() {
  QrModulus modulus{};
  for (size_t i = 0; i < modulus.size(); ++i) modulus[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::optional<std::string> text = FormatQrKeyText(BuildQrPublicKeyFile(modulus));
  if (!text) return {};
  return {std::vector<uint8_t>(text->begin(), text->end())};
}

}  // namespace

const FuzzTarget kQrKeyTextTarget = {"qr_key_text", RunQrKeyText, QrKeyTextSeeds};

}  // namespace sorvane::fuzz
