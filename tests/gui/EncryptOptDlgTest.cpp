/*
 * Drives the encryption options dialog as a user would and checks what it returns through Choices.
 * Each test opens a new dialog over four candidates, the second and fourth with the flag set, and
 * two files. It then ticks recipients with the keyboard, clicks boxes and radio buttons, and
 * presses OK; a refusal shows in a visible problemBox and keeps the dialog open. The fixture's
 * fake clock stays still unless a test advances it, so deadlines convert to exact seconds, and its
 * JapaneseAfterTest member restores the catalogue language whatever a test switched to.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "DialogTestTools.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/EncryptOptDlg.h"
#include "tests/support/FakeClock.h"
#include "texts/Catalogue.h"

namespace sorvane::gui {
namespace {

using test::Click;

class EncryptOptDlgTest : public ::testing::Test {
 protected:
  std::unique_ptr<CEncryptOptDlg> Open(bool deletePlaintexts = false) {
    // The rows run in this order, and the flag set on the second and fourth shows in the third
    // column as the yes text. The last argument presets the delete box.
    auto dialog = std::make_unique<CEncryptOptDlg>(
        std::vector<EncryptCandidate>{{"Alice", "alice@example.org", false},
                                      {"Bob", "bob@example.org", true},
                                      {"Carol", "carol@example.org", false},
                                      {"Dave", "", true}},
        std::vector<std::filesystem::path>{"/home/me/report.doc", "/home/me/plan.txt"},
        deletePlaintexts);
    dialog->show();
    // The wait ensures that clicks and key presses reach a window that is shown and laid out.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  template <typename T>
  static T* Find(const CEncryptOptDlg& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Ticks the recipient in row with the keyboard, as a user moving through the list does.
  static void Tick(CEncryptOptDlg& dialog, int row) {
    auto* list = Find<QTreeWidget>(dialog, "recipientList");
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(row));
    // Space toggles the tick on the current row, so two presses on the same row untick it.
    QTest::keyClick(list, Qt::Key_Space);
  }
  static void ClickOk(CEncryptOptDlg& dialog) { Click(Find<QPushButton>(dialog, "okButton")); }
  static QString Refusal(const CEncryptOptDlg& dialog) {
    const auto* box = dialog.findChild<QMessageBox*>(QStringLiteral("problemBox"));
    return box != nullptr && box->isVisible() ? box->text() : QString();
  }

  test::JapaneseAfterTest language_;
  sorvane::test::FakeClock clock_{2026, 3, 10, 9, 30, 0};
};

TEST_F(EncryptOptDlgTest, PeriodCountTimesUnitGivesTheLimit) {
  // Unit rows run years, weeks, days, hours, minutes, seconds. For example, 1 year is 365 × 86400
  // = 31536000, 99 years is 3122064000 and still fits in uint32_t, 2 weeks is 2 × 604800 =
  // 1209600, and 12 hours is 43200.
  const struct {
    int count;
    int unit;  // row of the unit list
    uint32_t seconds;
  } cases[] = {
      {1, 0, 31536000u}, {99, 0, 3122064000u}, {2, 1, 1209600u}, {3, 2, 259200u},
      {1, 3, 3600u},     {12, 3, 43200u},      {5, 4, 300u},     {99, 5, 99u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " x unit " << c.unit);
    auto dialog = Open();
    // A recipient is ticked first, so the only thing OK could refuse is the limit itself.
    Tick(*dialog, 0);
    Click(Find<QCheckBox>(*dialog, "limitCheck"));
    auto* count = Find<QSpinBox>(*dialog, "limitCount");
    // selectAll makes the typed digits replace the preset count instead of adding to it.
    count->selectAll();
    QTest::keyClicks(count, QString::number(c.count));
    Find<QComboBox>(*dialog, "limitUnit")->setCurrentIndex(c.unit);
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Choices().limitSeconds, c.seconds);
  }
}

TEST_F(EncryptOptDlgTest, PeriodOffersOneToNinetyNineOfSixUnitsStartingWithHours) {
  auto dialog = Open();
  auto* count = Find<QSpinBox>(*dialog, "limitCount");
  EXPECT_EQ(count->minimum(), 1);
  EXPECT_EQ(count->maximum(), 99);
  auto* unit = Find<QComboBox>(*dialog, "limitUnit");
  for (Language language : {Language::Japanese, Language::English}) {
    test::SwitchLanguage(*dialog, language);
    QStringList units;
    for (int i = 0; i < unit->count(); ++i) units << unit->itemText(i);
    const QStringList expected = {Text(TextId::LimitUnitYears),   Text(TextId::LimitUnitWeeks),
                                  Text(TextId::LimitUnitDays),    Text(TextId::LimitUnitHours),
                                  Text(TextId::LimitUnitMinutes), Text(TextId::LimitUnitSeconds)};
    EXPECT_EQ(units, expected);
    // Hours is the preset unit in both languages; with the preset count of 1 this gives the
    // one-hour default used in later tests.
    EXPECT_EQ(unit->currentText(), Text(TextId::LimitUnitHours));
  }
  test::SwitchLanguage(*dialog, Language::Japanese);
  EXPECT_EQ(unit->itemText(3), QStringLiteral("時間"));
  // The limit is off until its box is ticked; the period fields follow the box.
  EXPECT_FALSE(Find<QCheckBox>(*dialog, "limitCheck")->isChecked());
  EXPECT_FALSE(count->isEnabled());
  Click(Find<QCheckBox>(*dialog, "limitCheck"));
  EXPECT_TRUE(count->isEnabled());
  // The deadline field stays disabled because ticking the box keeps the period mode rather than
  // byDeadline.
  EXPECT_FALSE(Find<QDateTimeEdit>(*dialog, "deadline")->isEnabled());
}

TEST_F(EncryptOptDlgTest, LimitBoxOffGivesNoLimitWhateverThePeriodSays) {
  auto dialog = Open();
  Tick(*dialog, 1);
  auto* limit = Find<QCheckBox>(*dialog, "limitCheck");
  // The box is ticked, the unit and mode are changed, and then the box is unticked again. None of
  // these changes may leave a limit or the from-first-decryption flag behind.
  Click(limit);
  Find<QComboBox>(*dialog, "limitUnit")->setCurrentIndex(0);
  Click(Find<QRadioButton>(*dialog, "fromFirstDecryption"));
  Click(limit);
  ClickOk(*dialog);
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->Choices().limitSeconds, 0u);
  EXPECT_FALSE(dialog->Choices().limitFromFirstDecryption);
}

TEST_F(EncryptOptDlgTest, DeadlineNotInTheFutureIsRefusedAndALaterOneGivesTheSecondsToIt) {
  // Only a deadline strictly after now is accepted: offset 0 is refused like the past ones, while
  // offset 1 gives 1 second and 5400 gives 5400.
  const struct {
    std::time_t offset;  // deadline - now
    bool refused;
  } cases[] = {{-86400, true}, {-1, true}, {0, true}, {1, false}, {5400, false}};
  for (Language language : {Language::Japanese, Language::English}) {
    // The language is set before Open, so the refusal is compared with the catalogue text in
    // force.
    TheCatalogue().SetLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.offset);
      auto dialog = Open();
      Tick(*dialog, 2);
      Click(Find<QCheckBox>(*dialog, "limitCheck"));
      Click(Find<QRadioButton>(*dialog, "byDeadline"));
      auto* deadline = Find<QDateTimeEdit>(*dialog, "deadline");
      ASSERT_TRUE(deadline->isEnabled());
      // The deadline is set from the fake clock, so the offset is exact.
      deadline->setDateTime(QDateTime::fromSecsSinceEpoch(clock_.Now() + c.offset));
      ClickOk(*dialog);
      if (c.refused) {
        EXPECT_EQ(Refusal(*dialog), QString::fromUtf8(Tr(TextId::LimitDeadlineInPast)));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
      } else {
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->Choices().limitSeconds, static_cast<uint32_t>(c.offset));
        EXPECT_FALSE(dialog->Choices().limitFromFirstDecryption);
      }
    }
  }
  TheCatalogue().SetLanguage(Language::Japanese);
  EXPECT_EQ(QString::fromUtf8(Tr(TextId::LimitDeadlineInPast)),
            QStringLiteral("復号化有効期限は現在時刻以降を指定してください。"));
}

TEST_F(EncryptOptDlgTest, DeadlineIsMeasuredFromTheProgramsClockWhenOkIsClicked) {
  auto dialog = Open();
  Tick(*dialog, 0);
  Click(Find<QCheckBox>(*dialog, "limitCheck"));
  Click(Find<QRadioButton>(*dialog, "byDeadline"));
  Find<QDateTimeEdit>(*dialog, "deadline")
      ->setDateTime(QDateTime::fromSecsSinceEpoch(clock_.Now() + 3600));
  // The deadline is 3600 seconds ahead when set, and 600 seconds pass before OK, so the limit is
  // 3600 − 600 = 3000, measured at the click.
  clock_.Advance(600);
  ClickOk(*dialog);
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->Choices().limitSeconds, 3000u);
}

TEST_F(EncryptOptDlgTest, NoRecipientTickedIsRefused) {
  for (Language language : {Language::Japanese, Language::English}) {
    TheCatalogue().SetLanguage(language);
    auto dialog = Open();
    ClickOk(*dialog);
    // With nothing ticked, OK is refused with the no-addressee text and the dialog stays open.
    EXPECT_EQ(Refusal(*dialog), QString::fromUtf8(Tr(TextId::NoAddresseeSelected)));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
  }
  // Ticking and unticking again leaves no recipient either.
  TheCatalogue().SetLanguage(Language::Japanese);
  auto dialog = Open();
  Tick(*dialog, 1);
  Tick(*dialog, 1);
  ClickOk(*dialog);
  EXPECT_EQ(Refusal(*dialog), QStringLiteral("暗号化相手が設定されていません。"));
}

TEST_F(EncryptOptDlgTest, ChoicesGiveTheTickedRecipientsInListOrderAndTheBoxes) {
  // Recipients come back as row indices in list order, whatever the tick order, so ticks 2 then 0
  // give 0, 2. The delete choice is the preset flipped by one click, so a preset of true with a
  // click gives false.
  const struct {
    std::vector<int> ticks;  // in the order the user ticks them
    std::vector<size_t> recipients;
    bool history;
    bool firstDecryption;
    bool deleteGiven;
    bool deleteClicked;
  } cases[] = {
      {{2, 0}, {0, 2}, true, true, false, false},
      {{3}, {3}, false, false, true, false},
      {{1, 3, 0, 2}, {0, 1, 2, 3}, false, true, true, true},
      {{0}, {0}, true, false, false, true},
  };
  for (const auto& c : cases) {
    auto dialog = Open(c.deleteGiven);
    auto* deleteBox = Find<QCheckBox>(*dialog, "deletePlaintexts");
    EXPECT_EQ(deleteBox->isChecked(), c.deleteGiven);
    for (int row : c.ticks) Tick(*dialog, row);
    // The limit box is ticked in every case, so the preset count and unit always give one hour.
    Click(Find<QCheckBox>(*dialog, "limitCheck"));
    if (c.history) Click(Find<QCheckBox>(*dialog, "recordHistory"));
    if (c.firstDecryption) Click(Find<QRadioButton>(*dialog, "fromFirstDecryption"));
    if (c.deleteClicked) Click(deleteBox);
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const EncryptChoices& choices = dialog->Choices();
    EXPECT_EQ(choices.recipients, c.recipients);
    EXPECT_EQ(choices.limitSeconds, 3600u);  // one hour, as the dialog starts
    EXPECT_EQ(choices.recordHistory, c.history);
    EXPECT_EQ(choices.limitFromFirstDecryption, c.firstDecryption);
    EXPECT_EQ(choices.deletePlaintexts, c.deleteGiven != c.deleteClicked);
  }
}

TEST_F(EncryptOptDlgTest, ShowsTheCandidatesAndFilesUnderCatalogueHeadings) {
  auto dialog = Open();
  auto* list = Find<QTreeWidget>(*dialog, "recipientList");
  auto* files = Find<QListWidget>(*dialog, "fileList");
  ASSERT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Bob"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("bob@example.org"));
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(0)->text(), QStringLiteral("/home/me/report.doc"));
  EXPECT_EQ(files->item(1)->text(), QStringLiteral("/home/me/plan.txt"));
  const struct {
    Language language;
    QStringList headings;
    QString authKey, plainKey, title, history;
  } cases[] = {
      {Language::Japanese,
       {"名前", "E-mail", "認証記録"},
       "あり",
       "なし",
       "暗号化の設定",
       "履歴を記録する(&H)"},
      {Language::English,
       {"Name", "E-mail", "Authenticated"},
       "Yes",
       "No",
       "Setting for Encryption",
       "Record t&he history"},
  };
  for (const auto& c : cases) {
    test::SwitchLanguage(*dialog, c.language);
    QStringList headings;
    // The headings are read from the header item, one per column.
    for (int i = 0; i < list->columnCount(); ++i) headings << list->headerItem()->text(i);
    EXPECT_EQ(headings, c.headings);
    EXPECT_EQ(list->topLevelItem(1)->text(2), c.authKey);
    EXPECT_EQ(list->topLevelItem(0)->text(2), c.plainKey);
    EXPECT_EQ(dialog->windowTitle(), c.title);
    EXPECT_EQ(Find<QCheckBox>(*dialog, "recordHistory")->text(), c.history);
  }
  test::SwitchLanguage(*dialog, Language::English);
  EXPECT_EQ(Find<QRadioButton>(*dialog, "fromFirstDecryption")->text(),
            QStringLiteral("Limit counted f&rom the first decryption"));
  test::SwitchLanguage(*dialog, Language::Japanese);
  EXPECT_EQ(Find<QRadioButton>(*dialog, "fromEncryption")->text(),
            QStringLiteral("暗号化を行った時点からの有効期限設定(&E)"));
  EXPECT_EQ(Find<QRadioButton>(*dialog, "fromFirstDecryption")->text(),
            QStringLiteral("初回復号の時点からの有効期限設定(&R)"));
}

TEST_F(EncryptOptDlgTest, LanguageSwitchRetextsEveryControl) {
  auto dialog = Open();
  // Both checks end with the dialog back in Japanese.
  test::ExpectRetextedBothWays(*dialog);
  test::ExpectUniqueMnemonicsBothWays(*dialog);
}

TEST_F(EncryptOptDlgTest, LimitIsSetFromTheKeyboard) {
  // English is set before Open, so the Alt keys pressed below match the English mnemonics.
  TheCatalogue().SetLanguage(Language::English);
  auto dialog = Open();
  dialog->activateWindow();
  // Alt shortcuts reach only the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  Tick(*dialog, 0);
  auto* limit = Find<QCheckBox>(*dialog, "limitCheck");
  // Alt+L ticks the limit box, and the wait lets the shortcut's events be processed.
  QTest::keyClick(dialog.get(), Qt::Key_L, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return limit->isChecked(); }));
  QTest::keyClick(dialog.get(), Qt::Key_N, Qt::AltModifier);  // "Le&ngth"
  auto* count = Find<QSpinBox>(*dialog, "limitCount");
  ASSERT_TRUE(count->hasFocus());
  count->selectAll();
  QTest::keyClicks(count, QStringLiteral("2"));
  QTest::keyClick(dialog.get(), Qt::Key_U, Qt::AltModifier);  // "&Unit"
  auto* unit = Find<QComboBox>(*dialog, "limitUnit");
  ASSERT_TRUE(unit->hasFocus());
  QTest::keyClick(unit, Qt::Key_Up);  // Hours -> Days
  QTest::keyClick(dialog.get(), Qt::Key_Return);
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  // 2 × 86400 = 172800 seconds, which is two days.
  EXPECT_EQ(dialog->Choices().limitSeconds, 2u * 86400u);
}

}  // namespace
}  // namespace sorvane::gui
