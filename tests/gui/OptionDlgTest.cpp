/*
 * Drives COptionDlg the way a user does. Each test opens the dialog with a Settings value, finds
 * widgets by object name, clicks or types into them with QTest, presses OK or Cancel, and then
 * reads Values(). Fields() makes two Settings compare member by member. Unusual() moves every
 * member the dialog does not show away from its default, so the dialog can be checked for handing
 * those members back unchanged. The language comes from TheCatalogue(), and the refusal texts are
 * compared with TrFormat output in both languages.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "DialogTestTools.h"
#include "gui/dialogs/OptionDlg.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane::gui {
namespace {

using test::JapaneseAfterTest;

// Every member, so that two settings compare whole.
auto Fields(const Settings& s) {
  // std::tie builds a tuple of references, so == compares the members pairwise in this order. A
  // Settings member left off this list is not compared.
  return std::tie(s.destPath1, s.destPath2, s.deleteCheck1, s.deleteCheck2, s.keyPairRoot,
                  s.publicKeyName, s.privateKeyName, s.memberFileName, s.limitCheck,
                  s.zqfSnedMailCheck, s.encAndDec, s.stopDlg, s.limitUnit, s.noUseContextMenu,
                  s.useSmallMenu, s.smallMenuTopmost, s.smallMenuPosition, s.ddSelfEncrypt,
                  s.smallMenuPositionX, s.smallMenuPositionY, s.languageSel, s.zqfKeep,
                  s.inquireUSB, s.firstStart, s.useTimer, s.timeForTimer, s.autoEncComplusion,
                  s.installationId);
}

// Settings with every value the dialog does not show set away from its default.
Settings Unusual(const sorvane::test::TempDir& dir) {
  Settings s;
  // Both paths point to the existing temporary folder, so OK's folder checks pass when the dialog
  // is left untouched.
  s.destPath1 = dir.path().string();
  s.destPath2 = dir.path().string();
  s.keyPairRoot = "/keys/";
  s.publicKeyName = "me.vpub";
  s.privateKeyName = "me.vpri";
  s.memberFileName = "members.dat";
  s.limitCheck = 1;
  s.zqfSnedMailCheck = 1;
  s.limitUnit = 42;
  s.stopDlg = 1;
  s.smallMenuPositionX = 321;
  s.smallMenuPositionY = -12;
  s.languageSel = "EN";
  s.firstStart = 0;
  s.autoEncComplusion = 1;
  s.installationId = "00FF";
  return s;
}

class OptionDlgTest : public ::testing::Test {
 protected:
  // Waiting until the window is exposed lets the mouse and key events that follow reach the
  // widgets. The unique_ptr destroys the dialog at the end of each case.
  std::unique_ptr<COptionDlg> Open(const Settings& settings) {
    auto dialog = std::make_unique<COptionDlg>(settings);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  template <typename T>
  static T* Find(const COptionDlg& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static void ClickOk(COptionDlg& dialog) { test::Click(Find<QPushButton>(dialog, "okButton")); }
  // The text of the refusal shown over the dialog, empty when there is none.
  static QString Refusal(const COptionDlg& dialog) {
    const auto* box = dialog.findChild<QMessageBox*>(QStringLiteral("problemBox"));
    // A problem box counts only while it is visible, so a hidden box left from earlier gives an
    // empty text.
    return box != nullptr && box->isVisible() ? box->text() : QString();
  }

  JapaneseAfterTest language_;
  sorvane::test::TempDir dir_;
};

// Each case picks the output radio button, types an output folder only when "chosenFolder" enables
// the field, toggles encAndDec, and types a watched folder only when that enables the field.
// Relative and empty watched folders get the not-absolute message. When both folders are wrong,
// the output folder's message wins. All cases run in both languages because the message text comes
// from the catalogue.
TEST_F(OptionDlgTest, OkChecksTheFoldersAndStaysOpenWithTheMessage) {
  const std::string existing = dir_.path().string();
  const std::string missing = (dir_ / "gone").string();
  const std::string relative = "relative/folder";
  const struct {
    const char* what;
    bool directory;
    std::string output;
    bool encAndDec;
    std::string watched;
    std::optional<TextId> refusal;  // nullopt: accepted; else shown with the refused folder
  } cases[] = {
      {"default output, no watched folder", false, missing, false, missing, std::nullopt},
      {"chosen output exists", true, existing, false, relative, std::nullopt},
      {"chosen output missing", true, missing, false, existing, TextId::OutputFolderMissing},
      {"chosen output empty", true, "", false, existing, TextId::OutputFolderMissing},
      {"watched folder exists", false, "", true, existing, std::nullopt},
      {"watched folder relative", false, "", true, relative, TextId::WatchedFolderNotAbsolute},
      {"watched folder empty", false, "", true, "", TextId::WatchedFolderNotAbsolute},
      {"watched folder missing", false, "", true, missing, TextId::WatchedFolderMissing},
      {"output checked before watched folder", true, missing, true, relative,
       TextId::OutputFolderMissing},
  };
  for (Language language : {Language::Japanese, Language::English}) {
    TheCatalogue().SetLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Settings start;
      // The start value is the opposite of the case's, so the single click on the check box leaves
      // it at c.encAndDec.
      start.encAndDec = c.encAndDec ? 0 : 1;
      auto dialog = Open(start);
      test::Click(Find<QRadioButton>(*dialog, c.directory ? "chosenFolder" : "defaultFolder"));
      auto* output = Find<QLineEdit>(*dialog, "outputFolder");
      EXPECT_EQ(output->isEnabled(), c.directory);
      if (c.directory) QTest::keyClicks(output, QString::fromStdString(c.output));
      test::Click(Find<QCheckBox>(*dialog, "encAndDec"));
      auto* watched = Find<QLineEdit>(*dialog, "watchedFolder");
      EXPECT_EQ(watched->isEnabled(), c.encAndDec);
      if (c.encAndDec) QTest::keyClicks(watched, QString::fromStdString(c.watched));
      ClickOk(*dialog);
      if (!c.refusal) {
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        // With "defaultFolder" the output path comes back empty, and with encAndDec off the
        // watched path comes back empty.
        EXPECT_EQ(dialog->Values().destPath1, c.directory ? c.output : std::string());
        EXPECT_EQ(dialog->Values().destPath2, c.encAndDec ? c.watched : std::string());
        EXPECT_EQ(dialog->Values().encAndDec, c.encAndDec ? 1 : 0);
      } else {
        // The message quotes the output folder for OutputFolderMissing and the watched folder for
        // both other refusals.
        const std::string& folder =
            *c.refusal == TextId::OutputFolderMissing ? c.output : c.watched;
        EXPECT_EQ(Refusal(*dialog), QString::fromStdString(TrFormat(*c.refusal, folder.c_str())));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // Nothing of the refused edit reaches the values.
        EXPECT_EQ(dialog->Values().encAndDec, start.encAndDec);
      }
    }
  }
}

// The list always holds 1, 5 and 10 minutes. Another stored value, such as 7, is added as a fourth
// entry and selected, and OK stores it back unchanged.
TEST_F(OptionDlgTest, IdlePeriodListMapsOneFiveTenAndKeepsAnotherStoredValue) {
  TheCatalogue().SetLanguage(Language::Japanese);
  const struct {
    int64_t stored;
    QStringList entries;
    QString shown;
  } cases[] = {
      {1, {"1分", "5分", "10分"}, "1分"},
      {5, {"1分", "5分", "10分"}, "5分"},
      {10, {"1分", "5分", "10分"}, "10分"},
      {7, {"1分", "5分", "10分", "7分"}, "7分"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Settings start;
    start.timeForTimer = c.stored;
    auto dialog = Open(start);
    auto* combo = Find<QComboBox>(*dialog, "idleMinutes");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(combo->currentText(), c.shown);
    ClickOk(*dialog);
    EXPECT_EQ(dialog->Values().timeForTimer, c.stored);
  }
  // Choosing an entry with the keyboard stores its minutes.
  const struct {
    int downs;
    int64_t minutes;
  } choices[] = {{0, 1}, {1, 5}, {2, 10}};
  // Starting at 1 minute, each Down key moves one entry: 0 presses store 1, one press stores 5,
  // two presses store 10.
  for (const auto& c : choices) {
    Settings start;
    start.timeForTimer = 1;
    auto dialog = Open(start);
    auto* combo = Find<QComboBox>(*dialog, "idleMinutes");
    for (int i = 0; i < c.downs; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ClickOk(*dialog);
    EXPECT_EQ(dialog->Values().timeForTimer, c.minutes) << c.downs;
  }
}

TEST_F(OptionDlgTest, UntouchedDialogGivesBackEverySettingUnchanged) {
  // Positions 1 and 4 are corners, 0 is "remember", and 9 fits none of the buttons. Each must come
  // back unchanged from an untouched dialog.
  for (int64_t position : {1, 4, 0, 9}) {
    Settings start = Unusual(dir_);
    start.smallMenuPosition = position;
    auto dialog = Open(start);
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(Fields(dialog->Values()) == Fields(start)) << position;
  }
}

// Each row pairs a check box name with a pointer to its Settings member. For start values 0 and 1,
// every listed member is set to that value, one box is clicked, and only its own member may flip:
// 1 - initial turns 0 into 1 and 1 into 0.
TEST_F(OptionDlgTest, EachCheckBoxSetsItsOwnSetting) {
  const struct {
    const char* box;
    int64_t Settings::*field;
  } boxes[] = {
      {"deleteAfterEncrypt", &Settings::deleteCheck1},
      {"deleteAfterDecrypt", &Settings::deleteCheck2},
      {"encAndDec", &Settings::encAndDec},
      {"zqfKeep", &Settings::zqfKeep},
      {"inquireUsb", &Settings::inquireUSB},
      {"useTimer", &Settings::useTimer},
      {"noUseRegistry", &Settings::noUseContextMenu},
      {"useSmallMenu", &Settings::useSmallMenu},
      {"topmost", &Settings::smallMenuTopmost},
      {"ddSelfEncrypt", &Settings::ddSelfEncrypt},
  };
  for (int64_t initial : {0, 1}) {
    for (const auto& b : boxes) {
      SCOPED_TRACE(b.box);
      Settings start = Unusual(dir_);
      for (const auto& other : boxes) start.*(other.field) = initial;
      // "Always on top" can be changed only while the mini window is used.
      if (b.field != &Settings::useSmallMenu) start.useSmallMenu = 1;
      auto dialog = Open(start);
      auto* box = Find<QCheckBox>(*dialog, b.box);
      EXPECT_EQ(box->isChecked(), initial == 1);
      test::Click(box);
      ClickOk(*dialog);
      ASSERT_EQ(dialog->result(), QDialog::Accepted);
      Settings expected = start;
      expected.*(b.field) = 1 - initial;
      EXPECT_TRUE(Fields(dialog->Values()) == Fields(expected));
    }
  }
}

// position1 to position4 store 1 to 4. position0 keeps a stored value that is no corner (9 stays
// 9), but after a corner it stores 0 (3 gives 0).
TEST_F(OptionDlgTest, PositionChoicesGiveTheCornerOrTheRememberedPosition) {
  const struct {
    int64_t stored;
    const char* button;
    int64_t result;
  } cases[] = {
      {4, "position1", 1}, {4, "position2", 2}, {1, "position3", 3}, {1, "position4", 4},
      {3, "position0", 0}, {9, "position0", 9}, {0, "position2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Settings start;
    start.smallMenuPosition = c.stored;
    auto dialog = Open(start);
    test::Click(Find<QRadioButton>(*dialog, c.button));
    ClickOk(*dialog);
    EXPECT_EQ(dialog->Values().smallMenuPosition, c.result);
  }
}

// Values() still equals the start after Cancel, even though zqfKeep was clicked.
TEST_F(OptionDlgTest, CancelLeavesTheGivenSettings) {
  Settings start = Unusual(dir_);
  auto dialog = Open(start);
  test::Click(Find<QCheckBox>(*dialog, "zqfKeep"));
  test::Click(Find<QPushButton>(*dialog, "cancelButton"));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(Fields(dialog->Values()) == Fields(start));
}

// The '&' in each label marks its keyboard mnemonic. Both switches are made on the open dialog, so
// the labels must be re-texted in place.
TEST_F(OptionDlgTest, LabelsComeFromTheCatalogueAndFollowTheLanguage) {
  auto dialog = Open(Settings());
  test::SwitchLanguage(*dialog, Language::English);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Option"));
  EXPECT_EQ(Find<QCheckBox>(*dialog, "zqfKeep")->text(), QStringLiteral("ZQF Files &keep"));
  EXPECT_EQ(Find<QCheckBox>(*dialog, "noUseRegistry")->text(), QStringLiteral("No use re&gistry."));
  EXPECT_EQ(Find<QGroupBox>(*dialog, "positionGroup")->title(),
            QStringLiteral("Position of the small menu"));
  EXPECT_EQ(Find<QComboBox>(*dialog, "idleMinutes")->itemText(2), QStringLiteral("10 min"));
  test::SwitchLanguage(*dialog, Language::Japanese);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("オプション"));
  EXPECT_EQ(Find<QCheckBox>(*dialog, "zqfKeep")->text(), QStringLiteral("ZQFファイルを残す(&K)"));
  EXPECT_EQ(Find<QRadioButton>(*dialog, "position0")->text(),
            QStringLiteral("前回の表示位置を記憶する(&P)"));
  EXPECT_EQ(Find<QComboBox>(*dialog, "idleMinutes")->itemText(2), QStringLiteral("10分"));

  test::ExpectRetextedBothWays(*dialog);
  test::ExpectUniqueMnemonicsBothWays(*dialog);
}

TEST_F(OptionDlgTest, MnemonicsReachTheirControls) {
  TheCatalogue().SetLanguage(Language::English);
  Settings start;
  start.zqfKeep = 0;
  start.encAndDec = 0;
  auto dialog = Open(start);
  // Alt shortcuts reach the dialog only while it is the active window.
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  // A check box's mnemonic clicks it the way a mouse click does, after the click's animation.
  auto* zqfKeep = Find<QCheckBox>(*dialog, "zqfKeep");
  QTest::keyClick(dialog.get(), Qt::Key_K, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return zqfKeep->isChecked(); }));
  auto* encAndDec = Find<QCheckBox>(*dialog, "encAndDec");
  // Checking encAndDec also enables the watched folder field, which must be enabled before Alt+F
  // can give it the focus.
  QTest::keyClick(dialog.get(), Qt::Key_A, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return encAndDec->isChecked(); }));
  // A label's mnemonic moves the focus to the field it names.
  QTest::keyClick(dialog.get(), Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(Find<QLineEdit>(*dialog, "watchedFolder")->hasFocus());
}

}  // namespace
}  // namespace sorvane::gui
