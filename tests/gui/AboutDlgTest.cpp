/*
 * Checks the about dialog: its title, version label and close button text follow the chosen
 * language, while the product label stays the same. A second test checks that its close button
 * hides it. Widgets are found by object name, so renaming them in the dialog breaks these tests.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "DialogTestTools.h"
#include "gui/dialogs/AboutDlg.h"
#include "texts/Catalogue.h"

namespace sorvane::gui {
namespace {

TEST(AboutDlg, ShowsProductAndVersionInTheCurrentLanguage) {
  test::JapaneseAfterTest language;
  CAboutDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* product = dialog.findChild<QLabel*>(QStringLiteral("productName"));
  auto* version = dialog.findChild<QLabel*>(QStringLiteral("version"));
  auto* close = dialog.findChild<QPushButton*>(QStringLiteral("closeButton"));
  // Each pointer is checked before the loop uses it, so a missing object name stops the test here
  // rather than crashing.
  ASSERT_TRUE(product != nullptr && version != nullptr && close != nullptr);
  const struct {
    Language language;
    QString title, version, close;
  } cases[] = {
      {Language::Japanese, "バージョン情報", "SORVANE バージョン " SORVANE_VERSION, "閉じる(&C)"},
      {Language::English, "About SORVANE", "SORVANE version " SORVANE_VERSION, "&Close"},
  };
  // The close texts keep their & marker, so each case also fixes the keyboard mnemonic in that
  // language.
  for (const auto& c : cases) {
    test::SwitchLanguage(dialog, c.language);
    EXPECT_EQ(dialog.windowTitle(), c.title);
    EXPECT_EQ(product->text(), QStringLiteral("SORVANE"));
    EXPECT_EQ(version->text(), c.version);
    EXPECT_EQ(close->text(), c.close);
  }
  test::ExpectRetextedBothWays(dialog);
}

TEST(AboutDlg, CloseButtonClosesIt) {
  CAboutDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  test::Click(dialog.findChild<QPushButton*>(QStringLiteral("closeButton")));
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace sorvane::gui
