/*
 * Passes the stored "LanguageSel" text, or the text for a menu choice, to the catalogue.
 */
#include "settings/LanguageSwitch.h"

namespace sorvane {

bool ApplyLanguage(const Settings& settings, Catalogue& catalogue) {
  return catalogue.SetLanguageSetting(settings.languageSel);
}

bool SwitchLanguage(int choice, Settings& settings, Catalogue& catalogue) {
  const char* value = nullptr;
  if (choice == 0) value = "JP";
  if (choice == 1) value = "EN";
  if (value == nullptr) return false;
  // This is stored before the catalogue call, so it stays changed even when that call returns
  // false.
  settings.languageSel = value;
  return catalogue.SetLanguageSetting(settings.languageSel);
}

}  // namespace sorvane
