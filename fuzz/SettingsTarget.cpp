// Settings ("Values.dat"): what was read survives a save, and a second save changes nothing.

#include "fuzz/FuzzTarget.h"
#include "settings/SettingsStore.h"

namespace sorvane::fuzz {
namespace {

// Parse followed by Merge into the original text acts as a save. The output keeps any line Parse
// does not understand, so the checks run on any input, including garbage.
bool RunSettings(const uint8_t* data, size_t size, std::string& violation) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Settings read = SettingsStore::Parse(text);
  const std::string saved = SettingsStore::Merge(text, read);
  const Settings readBack = SettingsStore::Parse(saved);
  // Merge onto an empty text renders a Settings alone, so two Settings are compared by their saved
  // form rather than field by field. Any value that Parse dropped or changed on the way shows up
  // as a difference.
  if (SettingsStore::Merge("", readBack) != SettingsStore::Merge("", read)) {
    violation = "a value changed on saving";
    return false;
  }
  // Saving what the saved file reads back must give the same text, so a save that keeps adding,
  // moving or rewriting lines fails here.
  if (SettingsStore::Merge(saved, readBack) != saved) {
    violation = "saving a second time changed the file";
    return false;
  }
  return true;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Two seeds: a file produced by Merge from defaults with a non-ASCII path and two other fields
// set, and a hand-written file with a comment, CRLF line ends and a foreign section before [ZQF].
std::vector<std::vector<uint8_t>> SettingsSeeds() {
  Settings settings;
  settings.destPath1 = "/home/taro/暗号化";
  settings.keyPairRoot = "/media/usb/keys";
  settings.deleteCheck1 = 1;
  return {
      Bytes(SettingsStore::Merge("", settings)),
      Bytes("; comment\r\n[Other]\r\nkey=value\r\n[ZQF]\r\nLanguageSel=EN\r\nLimitUnit=42\r\n")};
}

}  // namespace

const FuzzTarget kSettingsTarget = {"settings", RunSettings, SettingsSeeds};

}  // namespace sorvane::fuzz
