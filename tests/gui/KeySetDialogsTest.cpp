// The key-set windows in both languages: every text re-set at once on a switch, every
// mnemonic used once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DialogTestTools.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/ExistKeySelectDlg.h"
#include "gui/dialogs/GenKeyDlg.h"
#include "gui/dialogs/KeyGenDialog1.h"
#include "gui/dialogs/KeygenWizard.h"
#include "gui/dialogs/PubFileName.h"
#include "gui/jobs/JobRunner.h"
#include "tests/support/TempDir.h"

namespace sorvane::gui {
namespace {

// The controls below root (on every page, shown or not) that neither a text, an accessible name
// nor a label names.
QStringList Unnamed(const QWidget& root) {
  // Every label's buddy is collected. Labels without a buddy add a null entry, which never matches
  // a real widget.
  QSet<const QWidget*> labelled;
  for (const QLabel* label : root.findChildren<QLabel*>()) labelled.insert(label->buddy());
  QStringList unnamed;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    // Qt's own internal children, named with a "qt_" prefix, and the children of item views, such
    // as their viewports, are skipped; the item view itself is still checked.
    if (widget->objectName().startsWith(QLatin1String("qt_")) ||
        qobject_cast<QAbstractItemView*>(widget->parentWidget()) != nullptr) {
      continue;
    }
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    // Only buttons, line edits and item views count as controls; labels and containers are never
    // reported.
    const bool control = button != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr ||
                         qobject_cast<const QAbstractItemView*>(widget) != nullptr;
    // A control counts as named by any one of three things: an accessible name, being some label's
    // buddy, or, for a button, non-empty text.
    const bool named = !widget->accessibleName().isEmpty() || labelled.contains(widget) ||
                       (button != nullptr && !button->text().isEmpty());
    // Object names are returned so a failure lists the offending widgets; a widget without an
    // object name shows up as an empty string.
    if (control && !named) unnamed << widget->objectName();
  }
  return unnamed;
}

// Each window is built again after the language is set, so the check covers windows made in each
// language and not only retexted ones.
TEST(KeySetDialogs, EveryControlHasANameInBothLanguages) {
  test::JapaneseAfterTest language;
  sorvane::test::TempDir app;
  QWidget host;
  CJobRunner jobs(&host);
  for (Language chosen : {Language::Japanese, Language::English}) {
    TheCatalogue().SetLanguage(chosen);
    CKeygenWizard wizard(app.path(), app.path(), CKeygenWizard::Pages::All);
    // A server key generation callback is given so the wizard's option for it is part of the
    // check; the callback returns false and is not triggered here.
    wizard.SetServerKeygen([](QWidget*) { return false; });
    CKeyGenDialog1 folder(app.path());
    // One existing key name is passed so the list is not empty.
    CExistKeySelectDlg existing({"hana"});
    CGenKeyDlg single(app.path(), jobs);
    CPubFileName question;
    for (const QWidget* window :
         std::initializer_list<const QWidget*>{&wizard, &folder, &existing, &single, &question}) {
      EXPECT_EQ(Unnamed(*window), QStringList()) << window->objectName().toStdString();
    }
  }
}

// The wizard is moved through a typed key name onto its owner page before the switch, so the
// retexted prompt must still carry that name.
TEST(KeySetDialogs, TheWizardReTextsEveryPageAtOnceOnALanguageSwitch) {
  test::JapaneseAfterTest language;
  sorvane::test::TempDir app;
  CKeygenWizard wizard(app.path(), app.path(), CKeygenWizard::Pages::All);
  wizard.SetServerKeygen([](QWidget*) { return false; });
  wizard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  auto* next = wizard.findChild<QPushButton*>(QStringLiteral("nextButton"));
  ASSERT_NE(next, nullptr);
  // The first Next leaves the welcome page for the name page; the second one, after typing, is the
  // move that can be refused.
  QTest::mouseClick(next, Qt::LeftButton);
  QTest::keyClicks(wizard.findChild<QLineEdit*>(QStringLiteral("keyName")), QStringLiteral("Taro"));
  QTest::mouseClick(next, Qt::LeftButton);
  ASSERT_EQ(wizard.currentId(), CKeygenWizard::kOwnerPage);

  test::ExpectRetextedBothWays(wizard);
  test::ExpectUniqueMnemonicsBothWays(wizard);
  // The label is looked up once and reused, so the test expects the same label to receive new text
  // on each switch rather than be replaced.
  auto* prompt = wizard.findChild<QLabel*>(QStringLiteral("ownerPrompt"));
  const struct {
    Language language;
    QString title, next, back, finish, prompt;
  } cases[] = {
      {Language::Japanese, "鍵セット生成ウィザード", "次へ(&N) >", "< 戻る(&B)", "完了(&F)",
       "この鍵（Taro）の情報を設定します。\nあなたの名前、メールアドレスを入力してください。"},
      {Language::English, "Key Set Wizard", "&Next >", "< &Back", "&Finish",
       "Set up the information of this key (Taro).\nPlease enter your name and e-mail address."},
  };
  for (const auto& c : cases) {
    // The language is switched on the live wizard, so these texts must change without reopening
    // it.
    test::SwitchLanguage(wizard, c.language);
    EXPECT_EQ(wizard.windowTitle(), c.title);
    EXPECT_EQ(next->text(), c.next);
    EXPECT_EQ(wizard.findChild<QPushButton*>(QStringLiteral("backButton"))->text(), c.back);
    EXPECT_EQ(wizard.findChild<QPushButton*>(QStringLiteral("finishButton"))->text(), c.finish);
    EXPECT_EQ(prompt->text(), c.prompt);
  }
}

TEST(KeySetDialogs, TheFolderChoiceAndTheExistingKeyChoiceReTextAtOnce) {
  test::JapaneseAfterTest language;
  sorvane::test::TempDir app;
  CKeyGenDialog1 folder(app.path());
  test::ExpectRetextedBothWays(folder);
  test::ExpectUniqueMnemonicsBothWays(folder);
  test::SwitchLanguage(folder, Language::English);
  EXPECT_EQ(folder.windowTitle(), QStringLiteral("Folder for the keys"));

  // Two existing keys are given so the list holds more than one entry while the texts are checked.
  CExistKeySelectDlg existing({"hana", "taro"});
  test::ExpectRetextedBothWays(existing);
  const struct {
    Language language;
    QString title;
  } cases[] = {{Language::Japanese, "鍵の選択"}, {Language::English, "Select Key"}};
  for (const auto& c : cases) {
    test::SwitchLanguage(existing, c.language);
    EXPECT_EQ(existing.windowTitle(), c.title);
  }
}

TEST(KeySetDialogs, TheSingleKeySetDialogAndItsNameQuestionReTextAtOnce) {
  test::JapaneseAfterTest language;
  sorvane::test::TempDir app;
  QWidget host;
  // The single key-set dialog needs a job runner, which here is given a host widget as its parent.
  CJobRunner jobs(&host);
  CGenKeyDlg dialog(app.path(), jobs);
  test::ExpectRetextedBothWays(dialog);
  test::ExpectUniqueMnemonicsBothWays(dialog);
  CPubFileName question;
  test::ExpectRetextedBothWays(question);
  test::ExpectUniqueMnemonicsBothWays(question);
  const struct {
    Language language;
    QString dialogTitle, questionTitle;
  } cases[] = {{Language::Japanese, "鍵セットの生成", "PublicKey Filename"},
               {Language::English, "Create Key Set", "PublicKey Filename"}};
  for (const auto& c : cases) {
    test::SwitchLanguage(dialog, c.language);
    test::SwitchLanguage(question, c.language);
    EXPECT_EQ(dialog.windowTitle(), c.dialogTitle);
    EXPECT_EQ(question.windowTitle(), c.questionTitle);
  }
}

}  // namespace
}  // namespace sorvane::gui
