/*
 * Checks that the "LanguageSel" setting picks the catalogue's language. ApplyLanguage accepts only
 * "JP" and "EN" exactly, with a missing value taken as Japanese, and returns false and leaves the
 * language alone for anything else. SwitchLanguage maps menu index 0 to "JP" and 1 to "EN",
 * storing the value and switching together.
 */
#include <gtest/gtest.h>

#include "settings/LanguageSwitch.h"
#include "settings/SettingsStore.h"

namespace sorvane {
namespace {

TEST(LanguageSwitch, SettingSelectsTheCatalogueLanguage) {
  Catalogue catalogue;
  // A missing "LanguageSel" gives Japanese.
  EXPECT_TRUE(ApplyLanguage(SettingsStore::Parse(""), catalogue));
  EXPECT_EQ(catalogue.CurrentLanguage(), Language::Japanese);
  EXPECT_STREQ(catalogue.Text(TextId::MenuSelectKey), "鍵の選択");

  EXPECT_TRUE(ApplyLanguage(SettingsStore::Parse("[ZQF]\nLanguageSel=EN\n"), catalogue));
  EXPECT_EQ(catalogue.CurrentLanguage(), Language::English);
  EXPECT_STREQ(catalogue.Text(TextId::MenuSelectKey), "Select Key");

  // Values other than "JP" and "EN" leave the language as it is.
  for (const char* other : {"jp", "en", "DE", " EN"}) {
    Settings s;
    s.languageSel = other;
    EXPECT_FALSE(ApplyLanguage(s, catalogue)) << other;
    EXPECT_EQ(catalogue.CurrentLanguage(), Language::English) << other;
  }
}

TEST(LanguageSwitch, MenuChoiceStoresTheSettingAndSwitches) {
  Catalogue catalogue;
  Settings s;
  EXPECT_TRUE(SwitchLanguage(1, s, catalogue));
  EXPECT_EQ(s.languageSel, "EN");
  EXPECT_EQ(catalogue.CurrentLanguage(), Language::English);

  // Indexes outside 0 and 1 return false and change neither the setting nor the language.
  EXPECT_FALSE(SwitchLanguage(2, s, catalogue));
  EXPECT_FALSE(SwitchLanguage(-1, s, catalogue));
  EXPECT_EQ(s.languageSel, "EN");
  EXPECT_EQ(catalogue.CurrentLanguage(), Language::English);

  EXPECT_TRUE(SwitchLanguage(0, s, catalogue));
  EXPECT_EQ(s.languageSel, "JP");
  EXPECT_EQ(catalogue.CurrentLanguage(), Language::Japanese);
}

}  // namespace
}  // namespace sorvane
