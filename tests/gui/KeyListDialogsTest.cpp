// The dialogs of public-key certification and of the recipient list, each on its own: the
// expiry choice, the completion dialog, the expired-key report, the entry dialog, the choice of
// the key to authenticate and the recipient choice.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include "DialogTestTools.h"
#include "core/keystore/KeyManager.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/AuthKeyLimitSetDlg.h"
#include "gui/dialogs/AuthkeyCompleteDlg.h"
#include "gui/dialogs/ExpiredKeysDlg.h"
#include "gui/dialogs/KeyChain.h"
#include "gui/dialogs/KeyChainList_Add.h"
#include "gui/dialogs/KeyListSel.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane::gui {
namespace {

namespace fs = std::filesystem;
using test::Click;
using test::Find;
using test::Refusal;

// Shows the dialog as the active window, so that its mnemonics work.
void Show(QWidget& dialog) {
  // Waits until the window system reports the dialog active, as keyboard mnemonics need.
  dialog.show();
  dialog.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// ------------------------------------------------------------------------- expiry dialog

class AuthKeyLimitSetDlgTest : public ::testing::Test {
 protected:
  // Today is fixed at 2026/01/15, so the date edit's starting value and the past-date refusal are
  // known.
  sorvane::test::FakeClock clock_{2026, 1, 15, 12, 0, 0};
  test::JapaneseAfterTest japanese_;
};

TEST_F(AuthKeyLimitSetDlgTest, WithoutAChoiceTheAuthKeyGetsNoExpiry) {
  CAuthKeyLimitSetDlg dialog;
  Show(dialog);
  // No expiry is the default, and pressing Run with it is a valid answer.
  EXPECT_TRUE(Find<QRadioButton>(dialog, "noLimit")->isChecked());
  // The period and the date are offered only once an expiry is to be set.
  EXPECT_FALSE(Find<QComboBox>(dialog, "presets")->isEnabled());
  EXPECT_FALSE(Find<QDateEdit>(dialog, "limitDate")->isEnabled());
  Click(Find<QPushButton>(dialog, "runButton"));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Choice().kind, ExpiryChoice::Kind::None);
}

// Each run uses a fresh dialog and presses Down i times from index 0. For example, i = 2 gives two
// Downs and EndOfYear.
TEST_F(AuthKeyLimitSetDlgTest, EveryPresetIsOfferedInOrderAndChosenByTheKeyboard) {
  const ExpiryPreset presets[] = {ExpiryPreset::OneMonth, ExpiryPreset::OneYear,
                                  ExpiryPreset::EndOfYear, ExpiryPreset::EndOfFiscalYear};
  const TextId texts[] = {TextId::AuthLimitOneMonth, TextId::AuthLimitOneYear,
                          TextId::AuthLimitEndOfYear, TextId::AuthLimitEndOfFiscalYear};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    CAuthKeyLimitSetDlg dialog;
    Show(dialog);
    auto* presetList = Find<QComboBox>(dialog, "presets");
    ASSERT_EQ(presetList->count(), 4);
    EXPECT_EQ(presetList->itemText(i), Text(texts[i]));
    EXPECT_EQ(presetList->currentIndex(), 0);
    // Alt+S sets an expiry; the preset list, first choice by default, takes arrow keys.
    QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
    auto* setLimit = Find<QRadioButton>(dialog, "setLimit");
    // The mnemonic is handled through the event queue, hence the wait for the radio button to be
    // checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return setLimit->isChecked(); }));
    EXPECT_TRUE(Find<QRadioButton>(dialog, "fromPresets")->isChecked());
    ASSERT_TRUE(presetList->isEnabled());
    presetList->setFocus();
    for (int step = 0; step < i; ++step) QTest::keyClick(presetList, Qt::Key_Down);
    Click(Find<QPushButton>(dialog, "runButton"));
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice().kind, ExpiryChoice::Kind::Preset);
    EXPECT_EQ(dialog.Choice().preset, presets[i]);
  }
}

TEST_F(AuthKeyLimitSetDlgTest, ADateBeforeTodayIsRefusedAndTheDialogStaysOpenTodayIsTaken) {
  // The refusal is checked in both languages, since the message text comes from the catalogue.
  for (Language language : {Language::Japanese, Language::English}) {
    TheCatalogue().SetLanguage(language);
    CAuthKeyLimitSetDlg dialog;
    Show(dialog);
    Click(Find<QRadioButton>(dialog, "setLimit"));
    Click(Find<QRadioButton>(dialog, "direct"));
    auto* date = Find<QDateEdit>(dialog, "limitDate");
    ASSERT_TRUE(date->isEnabled());
    // The date edit starts at the fixed today.
    EXPECT_EQ(date->date(), QDate(2026, 1, 15));
    date->setDate(QDate(2026, 1, 14));
    Click(Find<QPushButton>(dialog, "runButton"));
    // A date before today keeps the dialog open and shows the refusal in a child message box named
    // problemBox.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Refusal(dialog), Text(TextId::AuthLimitInPast));
    // The box is closed so that the next click reaches the dialog again.
    dialog.findChild<QMessageBox*>(QStringLiteral("problemBox"))->close();
    // Today itself is the earliest date accepted.
    date->setDate(QDate(2026, 1, 15));
    Click(Find<QPushButton>(dialog, "runButton"));
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Choice().kind, ExpiryChoice::Kind::Date);
    EXPECT_EQ(dialog.Choice().year, 2026);
    EXPECT_EQ(dialog.Choice().month, 1);
    EXPECT_EQ(dialog.Choice().day, 15);
  }
}

TEST_F(AuthKeyLimitSetDlgTest, CancelEndsWithoutAChoice) {
  CAuthKeyLimitSetDlg dialog;
  Show(dialog);
  Click(Find<QPushButton>(dialog, "cancelButton"));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(AuthKeyLimitSetDlgTest, ReTextsAtOnceAndEachMnemonicIsUsedOnce) {
  CAuthKeyLimitSetDlg dialog;
  Show(dialog);
  EXPECT_EQ(dialog.windowTitle(), Text(TextId::AuthLimitTitle));
  test::ExpectRetextedBothWays(dialog);
  test::ExpectUniqueMnemonicsBothWays(dialog);
}

// --------------------------------------------------------------------- completion dialog

AuthCompletionInfo BobsCompletion() {
  // Full paths are given, while the dialog shows only their file names, as the rows below expect.
  AuthCompletionInfo info;
  info.receivedKey = "/home/alice/mail/bob.vpub";
  info.privateKeyName = "alicePrivate.vpri";
  info.authKey = "/home/alice/mail/bob))alice-auth.vpub";
  return info;
}

TEST(AuthkeyCompleteDlgTest, NamesTheThreeKeysWithWhatEachIsFor) {
  test::JapaneseAfterTest japanese;
  // Every label is checked in both languages against the catalogue.
  for (Language language : {Language::Japanese, Language::English}) {
    TheCatalogue().SetLanguage(language);
    CAuthkeyCompleteDlg dialog(BobsCompletion());
    Show(dialog);
    EXPECT_EQ(dialog.windowTitle(), Text(TextId::AuthCompleteTitle));
    EXPECT_EQ(Find<QLabel>(dialog, "completeText")->text(), Text(TextId::AuthCompleteText));
    const struct {
      const char* name;
      QString file;
      const char* note;
      TextId noteText;
    } rows[] = {
        {"receivedKeyName", QStringLiteral("bob.vpub"), "receivedKeyNote",
         TextId::AuthNoteReceivedKey},
        {"privateKeyName", QStringLiteral("alicePrivate.vpri"), "privateKeyNote",
         TextId::AuthNotePrivateKey},
        {"authKeyName", QStringLiteral("bob))alice-auth.vpub"), "authKeyNote",
         TextId::AuthNoteAuthKey},
    };
    for (const auto& row : rows) {
      EXPECT_EQ(Find<QLabel>(dialog, row.name)->text(), row.file);
      EXPECT_EQ(Find<QLabel>(dialog, row.note)->text(), Text(row.noteText));
    }
    EXPECT_EQ(Find<QPushButton>(dialog, "finishButton")->text(), Text(TextId::KeygenFinishButton));
    EXPECT_EQ(Find<QPushButton>(dialog, "sendMailButton")->text(),
              Text(TextId::AuthSendMailButton));
  }
}

TEST(AuthkeyCompleteDlgTest, TheAnswerSaysWhichButtonEndedItAndWhetherToGoOn) {
  // The button alone decides sendMail; the check box alone decides continueWithOthers. The four
  // cases cover every combination, and each closes the dialog.
  const struct {
    const char* button;
    bool tick;
    bool sendMail;
  } cases[] = {
      {"finishButton", false, false},
      {"finishButton", true, false},
      {"sendMailButton", false, true},
      {"sendMailButton", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.tick ? " ticked" : ""));
    CAuthkeyCompleteDlg dialog(BobsCompletion());
    Show(dialog);
    if (c.tick) Click(Find<QCheckBox>(dialog, "continueAuthenticating"));
    Click(Find<QPushButton>(dialog, c.button));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Answer().sendMail, c.sendMail);
    EXPECT_EQ(dialog.Answer().continueWithOthers, c.tick);
  }
  // Alt+S is the mail button.
  CAuthkeyCompleteDlg dialog(BobsCompletion());
  Show(dialog);
  QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
  EXPECT_TRUE(dialog.Answer().sendMail);
}

TEST(AuthkeyCompleteDlgTest, ReTextsAtOnceAndEachMnemonicIsUsedOnce) {
  test::JapaneseAfterTest japanese;
  CAuthkeyCompleteDlg dialog(BobsCompletion());
  Show(dialog);
  test::ExpectRetextedBothWays(dialog);
  test::ExpectUniqueMnemonicsBothWays(dialog);
}

// ---------------------------------------------------------------------- expired-key report

TEST(ExpiredKeysDlgTest, OneRowPerExpiredKeyAndALineForAKeyFileThatWasNotDestroyed) {
  test::JapaneseAfterTest japanese;
  ExpiredKey bob;
  bob.name = "Bob Marley";
  bob.keyFile = "/keys/KeyList_alice/alice))bob-auth.vpub";
  bob.expiryText = "2026/03/31";
  bob.wiped = true;
  ExpiredKey carol;
  carol.name = "Carol";
  carol.keyFile = "/keys/KeyList_alice/work/alice))carol-auth.vpub";
  carol.expiryText = "2025/12/31";
  carol.wiped = false;
  CExpiredKeysDlg dialog({bob, carol});
  Show(dialog);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("SORVANE - 期限が切れた認証鍵一覧"));
  EXPECT_EQ(Find<QLabel>(dialog, "expiredText")->text(),
            QStringLiteral("期限の切れた鍵が発見されました。"));
  auto* list = Find<QTreeWidget>(dialog, "expiredList");
  const QTreeWidgetItem* header = list->headerItem();
  EXPECT_EQ(header->text(0), QStringLiteral("名前"));
  EXPECT_EQ(header->text(1), QStringLiteral("鍵ファイル名"));
  EXPECT_EQ(header->text(2), QStringLiteral("設定期限"));
  // The three column widths are fixed values.
  EXPECT_EQ(list->columnWidth(0), 100);
  EXPECT_EQ(list->columnWidth(1), 100);
  EXPECT_EQ(list->columnWidth(2), 130);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Bob Marley"));
  // The key column shows only the file name of each full path.
  EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("alice))bob-auth.vpub"));
  EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("2026/03/31"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("alice))carol-auth.vpub"));
  auto* problems = Find<QLabel>(dialog, "wipeProblems");
  // The label is checked for visibility because it appears only when some key file was not
  // destroyed.
  EXPECT_TRUE(problems->isVisible());
  EXPECT_EQ(problems->text(), FromUtf8(TrFormat(TextId::WipeFailed, carol.keyFile.c_str())));
  test::ExpectRetextedBothWays(dialog);
  Click(Find<QPushButton>(dialog, "okButton"));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// --------------------------------------------------------------------------- entry dialog

CRecipientListEditor::EntryRequest Request(bool changeMode) {
  // Only change mode starts with a name and address. The folder is always prefilled.
  CRecipientListEditor::EntryRequest request;
  request.keyFile = "/keys/alice))bob-auth.vpub";
  request.changeMode = changeMode;
  request.initial.name = changeMode ? "Bob" : "";
  request.initial.mail = changeMode ? "bob@example.org" : "";
  request.initial.folder = "/keys/KeyList_alice";
  return request;
}

TEST(KeyChainListAddTest, TheTypedTextsAndTheFolderAreTheFormAddOrChangeHandsBack) {
  test::JapaneseAfterTest japanese;
  CKeyChainList_Add dialog(Request(false));
  Show(dialog);
  EXPECT_EQ(dialog.windowTitle(), Text(TextId::EntryAddTitle));
  EXPECT_EQ(Find<QLineEdit>(dialog, "entryKeyFile")->text(),
            QStringLiteral("/keys/alice))bob-auth.vpub"));
  // The key file is shown read-only; only the name, address and folder can be typed.
  EXPECT_TRUE(Find<QLineEdit>(dialog, "entryKeyFile")->isReadOnly());
  EXPECT_EQ(Find<QLineEdit>(dialog, "entryFolder")->text(), QStringLiteral("/keys/KeyList_alice"));
  EXPECT_EQ(Find<QPushButton>(dialog, "acceptButton")->text(), QStringLiteral("追加(&A)"));
  // Alt+N and Alt+M lead to the name and the address.
  auto* name = Find<QLineEdit>(dialog, "entryName");
  auto* mail = Find<QLineEdit>(dialog, "entryMail");
  QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }));
  QTest::keyClicks(name, QStringLiteral("Bob Marley"));
  QTest::keyClick(&dialog, Qt::Key_M, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return mail->hasFocus(); }));
  QTest::keyClicks(mail, QStringLiteral("bob@example.org"));
  auto* folder = Find<QLineEdit>(dialog, "entryFolder");
  // The folder is set directly, skipping the browse button; Form must return it as a path.
  folder->setText(QStringLiteral("/keys/KeyList_alice/work"));
  // The Alt+A mnemonic accepts the dialog as pressing the accept button does.
  QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const CRecipientListEditor::EntryForm form = dialog.Form();
  EXPECT_EQ(form.name, "Bob Marley");
  EXPECT_EQ(form.mail, "bob@example.org");
  EXPECT_EQ(form.folder, fs::path("/keys/KeyList_alice/work"));
}

TEST(KeyChainListAddTest, InChangeModeTheEntryKeepsItsFolder) {
  CKeyChainList_Add dialog(Request(true));
  Show(dialog);
  EXPECT_EQ(dialog.windowTitle(), Text(TextId::EntryChangeTitle));
  EXPECT_EQ(Find<QPushButton>(dialog, "acceptButton")->text(), QStringLiteral("変更(&A)"));
  EXPECT_EQ(Find<QLineEdit>(dialog, "entryName")->text(), QStringLiteral("Bob"));
  // In change mode the folder field and its browse button are disabled, so the entry cannot change
  // folder through this dialog.
  EXPECT_FALSE(Find<QLineEdit>(dialog, "entryFolder")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(dialog, "browseFolder")->isEnabled());
  Click(Find<QPushButton>(dialog, "cancelButton"));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(KeyChainListAddTest, ReTextsAtOnceAndEachMnemonicIsUsedOnce) {
  test::JapaneseAfterTest japanese;
  for (bool changeMode : {false, true}) {
    CKeyChainList_Add dialog(Request(changeMode));
    Show(dialog);
    test::ExpectRetextedBothWays(dialog);
    test::ExpectUniqueMnemonicsBothWays(dialog);
  }
}

// ------------------------------------------------------ key choice and recipient choice

TEST(KeyChainTest, OffersThePublicKeysOfItsFolderAndReTexts) {
  test::JapaneseAfterTest japanese;
  sorvane::test::TempDir folder;
  // Only carol.vpub and dave.vpub may be offered: the auth key name, the hidden file and the
  // non-.vpub file are left out. The three bytes written show that content is not checked for
  // listing.
  for (const char* name :
       {"carol.vpub", "dave.vpub", "x))y-auth.vpub", ".hidden.vpub", "notes.txt"}) {
    sorvane::test::WriteAll(folder / name, std::vector<uint8_t>{1, 2, 3});
  }
  sorvane::test::RecordingUserInterface ui;
  CKeyManager keys(ui);
  CKeyAuthenticator authenticator(keys, ui);
  CKeyChain dialog(authenticator, keys, folder.path());
  Show(dialog);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("公開鍵認証"));
  auto* list = Find<QTreeWidget>(dialog, "publicKeyList");
  QStringList offered;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    offered << list->topLevelItem(i)->text(0) + QLatin1Char(':') + list->topLevelItem(i)->text(1);
  }
  // Sorted, because the test does not fix the listing order.
  offered.sort();
  EXPECT_EQ(offered,
            (QStringList{QStringLiteral("carol.vpub:なし"), QStringLiteral("dave.vpub:なし")}));
  EXPECT_EQ(list->columnWidth(0), 250);
  EXPECT_EQ(list->columnWidth(1), 100);
  test::ExpectRetextedBothWays(dialog);
  test::ExpectUniqueMnemonicsBothWays(dialog);
}

TEST(KeyListSelTest, ReTextsAtOnceAndEachMnemonicIsUsedOnce) {
  test::JapaneseAfterTest japanese;
  sorvane::test::RecordingUserInterface ui;
  CKeyManager keys(ui);
  CRecipientChoice choice(keys, ui);
  CKeyListSel dialog(keys, choice);
  Show(dialog);
  // Both list labels and both move buttons carry mnemonics; the shared check below then verifies
  // they are used only once.
  EXPECT_EQ(Find<QLabel>(dialog, "candidatesLabel")->text(),
            QStringLiteral("暗号化する相手候補一覧(&P)"));
  EXPECT_EQ(Find<QLabel>(dialog, "chosenLabel")->text(), QStringLiteral("今回の暗号化相手(&T)"));
  EXPECT_EQ(Find<QPushButton>(dialog, "addButton")->text(), QStringLiteral("加える(&A)"));
  EXPECT_EQ(Find<QPushButton>(dialog, "removeButton")->text(), QStringLiteral("はずす(&R)"));
  test::ExpectRetextedBothWays(dialog);
  test::ExpectUniqueMnemonicsBothWays(dialog);
}

// ------------------------------------------------------------------------ accessibility

// The controls below root that neither show a text nor carry an accessible name nor are the
// buddy of a label, by object name.
QStringList Unnamed(const QWidget& root) {
  // A label's buddy takes the label's text as its name, so it counts as named.
  QSet<const QWidget*> labelled;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (label->buddy() != nullptr) labelled.insert(label->buddy());
  }
  QStringList unnamed;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    // Parts Qt builds inside a control are named through the control.
    if (widget->objectName().startsWith(QLatin1String("qt_")) ||
        qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
        qobject_cast<QComboBox*>(widget->parentWidget()) ||
        qobject_cast<QAbstractItemView*>(widget->parentWidget())) {
      continue;
    }
    bool named = !widget->accessibleName().isEmpty() || labelled.contains(widget);
    bool control = false;
    // Buttons may be named by their own text; line edits, combo boxes, spin boxes and item views
    // need an accessible name or a label buddy.
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      control = true;
      named = named || !button->text().isEmpty();
    } else if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
               qobject_cast<const QAbstractSpinBox*>(widget) ||
               qobject_cast<const QAbstractItemView*>(widget)) {
      control = true;
    }
    // Hidden controls are not counted; only those visible within root are reported, by object
    // name.
    if (control && !named && widget->isVisibleTo(&root)) unnamed << widget->objectName();
  }
  return unnamed;
}

TEST(KeyListDialogsAccessibility, EveryControlIsNamedInBothLanguages) {
  test::JapaneseAfterTest japanese;
  sorvane::test::RecordingUserInterface ui;
  CKeyManager keys(ui);
  CKeyAuthenticator authenticator(keys, ui);
  CRecipientChoice choice(keys, ui);
  sorvane::test::TempDir folder;
  for (Language language : {Language::Japanese, Language::English}) {
    TheCatalogue().SetLanguage(language);
    CAuthKeyLimitSetDlg limit;
    CAuthkeyCompleteDlg completion(BobsCompletion());
    // An empty expired list still builds every control of that dialog.
    CExpiredKeysDlg expired({});
    CKeyChainList_Add entry(Request(false));
    CKeyChain keyChoice(authenticator, keys, folder.path());
    CKeyListSel recipients(keys, choice);
    // Each dialog is shown first so that visibility below root is meaningful; an empty result
    // means every control is named.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&limit, &completion, &expired, &entry,
                                                           &keyChoice, &recipients}) {
      Show(*dialog);
      EXPECT_EQ(Unnamed(*dialog), QStringList()) << dialog->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace sorvane::gui
