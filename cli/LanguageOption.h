#pragma once
// The language of the terminal tool: "--lang" anywhere on the line (before "--"), in either
// case; without it, the "LanguageSel" saved in the settings of the application folder that the
// line points to; without that, Japanese.

#include <optional>
#include <string>
#include <vector>

#include "texts/Catalogue.h"

namespace sorvane::cli {

struct LanguageOption {
  bool given = false;         // "--lang" appeared on the line
  bool missingValue = false;  // the last "--lang" had no value
  std::string value;          // the last value given
  // The last value given that names a language, for the messages about a later bad one.
  std::optional<Language> lastValid;
};

// Takes every "--lang VALUE" and "--lang=VALUE" out of args, wherever it stands before "--".
LanguageOption TakeLanguageOption(std::vector<std::string>& args);

// "ja"/"jp" and "en" in any case; nullopt for anything else.
std::optional<Language> LanguageNamed(const std::string& name);

// Sets the catalogue to the language saved in the settings file ("Values.dat") of the
// application folder that homeOption (or, when empty, SORVANE_HOME and the usual places)
// points to; leaves it as it is when there is no such file or it cannot be read. Reads only:
// no folder or file is created.
void ApplySavedLanguage(const std::string& homeOption);

}  // namespace sorvane::cli
