/*
 * Settles the run's language before anything else is parsed. TakeLanguageOption pulls every --lang
 * out of the line, and LanguageNamed maps its value. ApplySavedLanguage falls back to the settings
 * file of the application folder without creating anything.
 */
#include "cli/LanguageOption.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/AppFolder.h"
#include "settings/LanguageSwitch.h"
#include "settings/SettingsStore.h"

namespace sorvane::cli {

LanguageOption TakeLanguageOption(std::vector<std::string>& args) {
  static const std::string kName = "--lang";
  LanguageOption option;
  std::vector<std::string> rest;
  rest.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Everything from "--" on, the marker included, is kept as it is, so a later "--lang" stays an
    // argument.
    if (arg == "--") {
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (arg == kName) {
      option.given = true;
      // A bare "--lang" takes the next argument whatever it is.
      // {"--lang","en","status","--lang=xx"} leaves {"status"}, value "xx" and lastValid English.
      option.missingValue = i + 1 >= args.size();
      option.value = option.missingValue ? std::string() : args[++i];
    } else if (arg.compare(0, kName.size() + 1, kName + "=") == 0) {
      option.given = true;
      option.missingValue = false;
      option.value = arg.substr(kName.size() + 1);
    } else {
      rest.push_back(arg);
      continue;
    }
    if (const std::optional<Language> named = LanguageNamed(option.value)) {
      option.lastValid = named;
    }
  }
  args.swap(rest);
  return option;
}

std::optional<Language> LanguageNamed(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "ja" || lower == "jp") return Language::Japanese;
  if (lower == "en") return Language::English;
  return std::nullopt;
}

void ApplySavedLanguage(const std::string& homeOption) {
  const std::filesystem::path folder = PickAppFolder(CurrentAppFolderSources(homeOption));
  // No folder, no regular file or a failed load each returns quietly. The error_code overload
  // keeps is_regular_file from throwing.
  if (folder.empty()) return;
  const std::filesystem::path file = SettingsFilePath(folder);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  SettingsStore store;
  if (store.Load(file)) ApplyLanguage(store.Values());
}

}  // namespace sorvane::cli
