#pragma once
// The user-interface language follows the setting "LanguageSel": "JP" Japanese, "EN" English.

#include "settings/Settings.h"
#include "texts/Catalogue.h"

namespace sorvane {

// Sets the catalogue's language from settings.languageSel. A value other than "JP" or "EN"
// leaves the catalogue as it is and returns false.
bool ApplyLanguage(const Settings& settings, Catalogue& catalogue = TheCatalogue());

// The language menu: choice 0 stores "JP" and selects Japanese, choice 1 stores "EN" and
// selects English; any other choice changes nothing and returns false. The caller then
// re-texts its menus and labels and saves the settings.
bool SwitchLanguage(int choice, Settings& settings, Catalogue& catalogue = TheCatalogue());

}  // namespace sorvane
