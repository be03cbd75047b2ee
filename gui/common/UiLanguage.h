#pragma once
// The language of every window. Switching sets the catalogue's language, loads Qt's own
// translation for the texts of its standard dialogs (Japanese only), and sends every widget a
// LanguageChange event, on which each window re-texts itself from the catalogue.

#include "texts/Catalogue.h"

namespace sorvane::gui {

void ApplyUiLanguage(Language language);

}  // namespace sorvane::gui
