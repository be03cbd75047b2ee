#include "core/container/ContainerText.h"

#include <cstring>

#include "platform/CodePage932.h"

namespace sorvane {

namespace {

bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Length in bytes of the character that starts at position i.
size_t CharLength(const std::string& s, size_t i) {
  if (IsCp932LeadByte(static_cast<uint8_t>(s[i])) && i + 1 < s.size()) return 2;
  return 1;
}

}  // namespace

std::string CutCp932(const std::string& cp932, size_t maxBytes) {
  size_t end = 0;
  while (end < cp932.size()) {
    const size_t n = CharLength(cp932, end);
    if (end + n > maxBytes) break;
    end += n;
  }
  return cp932.substr(0, end);
}

void StoreFixedText(uint8_t* field, size_t width, const std::string& utf8) {
  std::memset(field, 0, width);
  if (width == 0) return;
  const std::string text = CutCp932(Utf8ToCp932(utf8), width - 1);
  std::memcpy(field, text.data(), text.size());
}

std::string LoadFixedText(const uint8_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return Cp932ToUtf8(std::string(reinterpret_cast<const char*>(field), n));
}

void NameMailRecord::Store(uint8_t* record, const std::string& nameUtf8,
                           const std::string& mailUtf8) {
  StoreFixedText(record + kNameOffset, kNameSize, nameUtf8);
  StoreFixedText(record + kMailOffset, kMailSize, mailUtf8);
}

std::string NameMailRecord::LoadName(const uint8_t* record) {
  return LoadFixedText(record + kNameOffset, kNameSize);
}

std::string NameMailRecord::LoadMail(const uint8_t* record) {
  return LoadFixedText(record + kMailOffset, kMailSize);
}

void StoreSlotFileName(uint8_t* field, const std::string& utf8Name) {
  std::memset(field, 0, kStoredFileNameSize);
  const std::string name = Utf8ToCp932(utf8Name);
  std::string stored;
  if (name.size() <= kStoredFileNameSize) {
    stored = name;
  } else {
    // '.' is never the second byte of a double-byte character, so the last one found in the
    // bytes is the real extension separator. A leading dot starts a name, not an extension.
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const size_t extensionSize = hasExtension ? name.size() - dot : 0;
    if (!hasExtension || extensionSize >= kStoredFileNameSize) {
      stored = CutCp932(name, kStoredFileNameSize);
    } else {
      stored =
          CutCp932(name.substr(0, dot), kStoredFileNameSize - extensionSize) + name.substr(dot);
    }
  }
  std::memcpy(field, stored.data(), stored.size());
}

std::optional<std::string> LoadSlotFileName(const uint8_t* field) {
  std::string name = LoadFixedText(field, kStoredFileNameSize);
  // Only the last component counts: a writer stores the name without its folder, and a name
  // with separators in it is not something this program wrote.
  const size_t separator = name.find_last_of("/\\");
  if (separator != std::string::npos) name.erase(0, separator + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace sorvane
