#include "cli/LanguageOption.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"

namespace sorvane::cli {

LanguageOption TakeLanguageOption(std::vector<std::string>& args) {
  static const std::string kName = "--lang";
  LanguageOption option;
  std::vector<std::string> rest;
  rest.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (arg == kName) {
      option.given = true;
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

std::optional<Language> SavedLanguage(const std::string& homeOption) {
  const std::filesystem::path folder = PickAppFolder(CurrentAppFolderSources(homeOption));
  if (folder.empty()) return std::nullopt;
  const std::filesystem::path file = SettingsFilePath(folder);
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > SettingsStore::kMaxFileSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string saved = SettingsStore::Parse(bytes).languageSel;
  if (saved == "EN") return Language::English;
  if (saved == "JP") return Language::Japanese;
  return std::nullopt;
}

}  // namespace sorvane::cli
