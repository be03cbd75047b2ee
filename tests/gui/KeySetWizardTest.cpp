// The key-set windows driven as a user drives them: the folder for the keys, the choice of an
// existing key set there, the wizard's pages with their refusals, the key set made into a fresh
// application folder and shown by the main window, and the texts in both languages.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gui/app/DesktopApp.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/ExistKeySelectDlg.h"
#include "gui/dialogs/KeyGenDialog1.h"
#include "gui/dialogs/KeygenWizard.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDlg.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CHalvernDlg;
using gui::CKeygenWizard;
using gui::FromUtf8;
using gui::Text;

// Child records a non-fatal failure naming the missing widget and returns null, so a caller can
// skip its action and the test goes on.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

void ClickButton(QWidget* parent, const char* name) {
  // A missing button is skipped here, because Child has already reported it.
  if (auto* button = Child<QPushButton>(parent, name)) QTest::mouseClick(button, Qt::LeftButton);
}

// Type clears the field first so the text replaces whatever the field held.
void Type(QWidget* parent, const char* name, const QString& text) {
  if (auto* edit = Child<QLineEdit>(parent, name)) {
    edit->clear();
    // Key events carry Latin-1 letters only; other text goes in as an input method puts it.
    bool latin = true;
    // Only text whose every character is below 0x80 is sent as key clicks; a single other
    // character makes the whole text go in through insert.
    for (const QChar c : text) latin = latin && c.unicode() < 0x80;
    if (latin) {
      QTest::keyClicks(edit, text);
    } else {
      edit->insert(text);
    }
  }
}

// CreateKeySet opens the folder choice, then the wizard. Return takes the application folder, the
// pages are filled in, and Finish starts one job. Run's callback sets "over" once the command is
// done. For key name Taro the expected files are Taro.vpub, TaroPrivate.vpri and
// Taro))Taro-auth.vpub inside KeyList_Taro.
TEST_F(EmptyDesktopTest, TheWizardMakesAKeySetInAFreshFolderAndTheMainWindowShowsIt) {
  CHalvernDlg window(app.path());
  ShowActive(window);
  ASSERT_FALSE(window.HasKeyPair());
  QString summary;
  ModalScript answers;
  answers
      .Then([&](QWidget* folderChoice) {
        // The keys go to the application folder unless another folder is chosen.
        auto* folder = Child<QLineEdit>(folderChoice, "keyFolder");
        ASSERT_NE(folder, nullptr);
        // The folder field starts with the application folder.
        EXPECT_EQ(gui::PathOf(folder->text()), app.path());
        QTest::keyClick(folder, Qt::Key_Return);
      })
      .Then([&](QWidget* modal) {
        auto* wizard = qobject_cast<CKeygenWizard*>(modal);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("鍵セット生成ウィザード"));
        // The main window offers the service's key generation; left unticked, the key set is
        // made here.
        EXPECT_TRUE(Child<QCheckBox>(wizard, "serverKeygen")->isVisibleTo(wizard));
        EXPECT_FALSE(Child<QCheckBox>(wizard, "serverKeygen")->isChecked());
        ClickButton(wizard, "nextButton");
        Type(wizard, "keyName", QStringLiteral("Taro"));
        ClickButton(wizard, "nextButton");
        EXPECT_EQ(Child<QLabel>(wizard, "ownerPrompt")->text(),
                  FromUtf8(TrFormat(TextId::KeygenOwnerPrompt, "Taro")));
        Type(wizard, "ownerName", QStringLiteral("山田太郎"));
        Type(wizard, "ownerMail", QStringLiteral("taro@example.org"));
        ClickButton(wizard, "nextButton");
        // The summary text is copied before Finish, because the wizard closes when Finish is
        // clicked.
        summary = Child<QLabel>(wizard, "keySetSummary")->text();
        auto* finish = Child<QPushButton>(wizard, "finishButton");
        EXPECT_EQ(finish->text(), QStringLiteral("完了(&F)"));
        QTest::mouseClick(finish, Qt::LeftButton);
      });
  // The spy is set up before Run so the job runner's Finished signal cannot be missed; exactly one
  // finished job is expected.
  QSignalSpy finished(&window.Jobs(), &gui::CJobRunner::Finished);
  bool over = false;
  window.Run(gui::Command::CreateKeySet, [&over] { over = true; });
  ASSERT_TRUE(WaitUntil([&] { return over; }, 30000));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(answers.Done());

  // The expected summary is built in this order: the head, the public and private key lines with
  // newlines after them, the auth key line, then the folder line.
  const std::string expectedSummary =
      std::string(Tr(TextId::KeySetWizardSummaryHead)) +
      TrFormat(TextId::GenKeySummaryPublic, "Taro.vpub") + "\n" +
      TrFormat(TextId::GenKeySummaryPrivate, "TaroPrivate.vpri") + "\n" +
      TrFormat(TextId::GenKeySummaryAuth, "Taro))Taro-auth.vpub") +
      TrFormat(TextId::KeySetWizardSummaryFolder, app.path().string().c_str());
  EXPECT_EQ(summary, FromUtf8(expectedSummary));

  EXPECT_TRUE(fs::is_regular_file(app / "Taro.vpub"));
  EXPECT_TRUE(fs::is_regular_file(app / "TaroPrivate.vpri"));
  EXPECT_TRUE(fs::is_regular_file(app / "KeyList_Taro" / "Taro))Taro-auth.vpub"));
  const Settings settings = SettingsOf(app.path());
  EXPECT_EQ(settings.publicKeyName, "Taro.vpub");
  EXPECT_EQ(settings.privateKeyName, "TaroPrivate.vpri");
  EXPECT_TRUE(window.HasKeyPair());
  // The title shows the owner typed on the wizard, not the key name.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - 山田太郎"));
  EXPECT_EQ(RecipientNames(window), QStringList{Text(TextId::SelfEntryName)});
}

// Each bad name must bring its own message and keep the wizard on the name page, with focus back
// in the name field. A leading space counts as empty. A name of 61 letters is too long. A name of
// 58 letters passes that limit, but its self auth key name would not fit, and the message gives 57
// as the limit. A name of exactly 57 letters goes through.
TEST_F(EmptyDesktopTest, TheNamePageRefusesEachBadNameWithItsMessageAndStays) {
  // A key of that name in the application folder.
  std::ofstream(app / "Hanako.vpub") << "x";
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"", Tr(TextId::KeyNameEmpty)},
      {" Taro", Tr(TextId::KeyNameEmpty)},
      {std::string(61, 'a'), Tr(TextId::KeyNameTooLong)},
      // Its self auth key's name would not fit a recipient entry.
      {std::string(58, 'a'), TrFormat(TextId::KeySetNameTooLongForAuthKey, 57)},
      {"a.b", Tr(TextId::KeyNameBadCharacter)},
      {"a/b", Tr(TextId::KeyNameBadCharacter)},
      {"Hanako", Tr(TextId::KeyNameExists)},
  };
  // A fresh wizard per case keeps one refusal from affecting the next case.
  for (const auto& c : cases) {
    CKeygenWizard wizard(app.path(), work.path(), CKeygenWizard::Pages::All);
    wizard.show();
    ClickButton(&wizard, "nextButton");
    Type(&wizard, "keyName", FromUtf8(c.name));
    ModalScript answers;
    // The answer is queued before the click, because the click opens the modal message box.
    answers.Press("ButtonOk");
    ClickButton(&wizard, "nextButton");
    EXPECT_TRUE(answers.Done()) << c.name;
    EXPECT_EQ(answers.Texts(), QStringList{FromUtf8(c.message)}) << c.name;
    EXPECT_EQ(wizard.currentId(), CKeygenWizard::kNamePage) << c.name;
    EXPECT_EQ(wizard.focusWidget(), Child<QLineEdit>(&wizard, "keyName")) << c.name;
  }
  // The longest name that fits goes on to the owner page.
  CKeygenWizard wizard(app.path(), work.path(), CKeygenWizard::Pages::All);
  wizard.show();
  ClickButton(&wizard, "nextButton");
  Type(&wizard, "keyName", QString(57, QLatin1Char('a')));
  ClickButton(&wizard, "nextButton");
  EXPECT_EQ(wizard.currentId(), CKeygenWizard::kOwnerPage);
}

// Return on the welcome page moves to the name page, where focus lands in the name field. Tab
// moves from owner to mail. Alt+B and Alt+N go back and forward, Return moves on to the summary,
// and Alt+F finishes. The wizard's accessors must then return the entered values.
TEST_F(EmptyDesktopTest, TheWizardWorksFromTheKeyboardAlone) {
  CKeygenWizard wizard(app.path(), work.path(), CKeygenWizard::Pages::All);
  ShowActive(wizard);
  QTest::keyClick(&wizard, Qt::Key_Return);
  ASSERT_EQ(wizard.currentId(), CKeygenWizard::kNamePage);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Jiro"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(wizard.currentId(), CKeygenWizard::kOwnerPage);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Jiro Sato"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jiro@example.org"));
  // Back and forward with the buttons' mnemonics (a mnemonic clicks its button a moment later).
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
  // WaitUntil is needed because a mnemonic clicks its button only a moment after the key press.
  ASSERT_TRUE(WaitUntil([&] { return wizard.currentId() == CKeygenWizard::kNamePage; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([&] { return wizard.currentId() == CKeygenWizard::kOwnerPage; }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_EQ(wizard.currentId(), CKeygenWizard::kSummaryPage);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([&] { return wizard.result() == QDialog::Accepted; }));
  EXPECT_EQ(wizard.KeyName(), "Jiro");
  EXPECT_EQ(wizard.Owner(), "Jiro Sato");
  EXPECT_EQ(wizard.Mail(), "jiro@example.org");

  CKeygenWizard cancelled(app.path(), work.path(), CKeygenWizard::Pages::All);
  ShowActive(cancelled);
  // Escape on the welcome page is expected to reject the wizard.
  QTest::keyClick(&cancelled, Qt::Key_Escape);
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(EmptyDesktopTest,
       TheServerKeyGenerationIsOfferedOnlyWhenGivenAndEndsTheWizardWhenItMadeKeys) {
  // With "made" false, the wizard stays on its welcome page; with it true, the wizard is accepted
  // and hidden. In both cases the callback runs exactly once, with the wizard as its parent.
  for (const bool made : {false, true}) {
    CKeygenWizard wizard(app.path(), work.path(), CKeygenWizard::Pages::All);
    int runs = 0;
    QWidget* parentSeen = nullptr;
    wizard.SetServerKeygen([&](QWidget* parent) {
      ++runs;
      parentSeen = parent;
      return made;
    });
    wizard.show();
    auto* option = Child<QCheckBox>(&wizard, "serverKeygen");
    ASSERT_TRUE(option->isVisibleTo(&wizard));
    // The click lands 8 pixels from the left edge, at mid height, so it hits the box near the left
    // edge and not an empty stretch of the widget.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
    ASSERT_TRUE(option->isChecked());
    ClickButton(&wizard, "nextButton");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(parentSeen, &wizard);
    EXPECT_EQ(wizard.ServerKeysMade(), made);
    if (made) {
      EXPECT_EQ(wizard.result(), QDialog::Accepted);
      EXPECT_FALSE(wizard.isVisible());
    } else {
      // It stays on the welcome page.
      EXPECT_TRUE(wizard.isVisible());
      EXPECT_EQ(wizard.currentId(), CKeygenWizard::kWelcomePage);
    }
  }
}

// The main window asks for the service account before the service makes keys; without one
// the wizard stays on its welcome page, nothing is made and nothing is asked of the service.
TEST_F(EmptyDesktopTest, TheServiceKeyGenerationAsksForTheAccountFirst) {
  CHalvernDlg window(app.path());
  ShowActive(window);
  bool asked = false;
  bool stayed = false;
  ModalScript answers;
  answers
      .Then([](QWidget* folderChoice) {
        QTest::keyClick(Child<QLineEdit>(folderChoice, "keyFolder"), Qt::Key_Return);
      })
      .Then([&](QWidget* modal) {
        auto* wizard = qobject_cast<CKeygenWizard*>(modal);
        ASSERT_NE(wizard, nullptr);
        // This step drives the wizard itself. Clicking Next with the option ticked opens the
        // account window, which the next step answers while ClickButton is still running. So by
        // the time "stayed" is computed, the refusal has already happened. The step then rejects
        // the wizard to end it.
        wizard->setProperty(ModalScript::kTakenOver, true);
        auto* option = Child<QCheckBox>(wizard, "serverKeygen");
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
        ClickButton(wizard, "nextButton");
        stayed = wizard->isVisible() && wizard->currentId() == CKeygenWizard::kWelcomePage;
        wizard->reject();
      })
      .Then([&](QWidget* account) {
        // "asked" is true only if the window that opened is the one whose object name is
        // ownAccount.
        asked = account->objectName() == QStringLiteral("ownAccount");
        QTest::mouseClick(Child<QPushButton>(account, "haveNoAccount"), Qt::LeftButton);
      });
  bool over = false;
  window.Run(gui::Command::CreateKeySet, [&over] { over = true; });
  ASSERT_TRUE(WaitUntil([&] { return over; }, 30000));
  EXPECT_TRUE(answers.Done());
  EXPECT_TRUE(asked);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(window.HasKeyPair());
  // The check passes either when no settings file exists or when it names no public key.
  EXPECT_FALSE(fs::exists(SettingsFilePath(app.path())) &&
               !SettingsOf(app.path()).publicKeyName.empty());
}

// The terminal tool makes a whole key set in "keys", using another folder as its application
// folder, so the app folder stays empty. Typing the KeyList_hana folder opens the choice of
// existing sets in its parent. An OK without a selected row brings the not-selected message, which
// the first Press answers. Selecting "hana" then takes that set without making new files.
TEST_F(EmptyDesktopTest, AKeyListFolderStandsForItsParentAndItsKeySetCanBeTakenInstead) {
  // A complete key set made elsewhere with the terminal tool.
  TempDir other;
  const fs::path keys = work / "keys";
  fs::create_directories(keys);
  ASSERT_TRUE(RunCliTool(other.path(), {"keygen", "hana", "--owner", "Hana", "--email",
                                        "hana@example.org", "--root", keys.string()}));

  CHalvernDlg window(app.path());
  ShowActive(window);
  ModalScript answers;
  answers
      .Then([&](QWidget* folderChoice) {
        Type(folderChoice, "keyFolder", gui::PathText(keys / "KeyList_hana"));
        ClickButton(folderChoice, "okButton");
      })
      .Then([&](QWidget* existing) {
        EXPECT_EQ(existing->windowTitle(), Text(TextId::ExistKeySelectTitle));
        EXPECT_EQ(Child<QLabel>(existing, "existKeyText")->text(),
                  Text(TextId::ExistKeySelectText));
        auto* list = Child<QListWidget>(existing, "existKeyList");
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("hana"));
        // OK without a choice is refused.
        ClickButton(existing, "okButton");
        // The refused OK leaves the existing-key window open, so the same step can select a row
        // and press OK again.
        EXPECT_TRUE(existing->isVisible());
        list->setCurrentRow(0);
        ClickButton(existing, "okButton");
      })
      .Press("ButtonOk")   // no key chosen
      .Press("ButtonOk");  // the key pair changed
  bool over = false;
  window.Run(gui::Command::CreateKeySet, [&over] { over = true; });
  ASSERT_TRUE(WaitUntil([&] { return over; }));
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(
      answers.Texts(),
      (QStringList{Text(TextId::ExistKeyNotSelected),
                   FromUtf8(TrFormat(TextId::KeyPairChanged, "hana.vpub", "hanaPrivate.vpri"))}));
  const Settings settings = SettingsOf(app.path());
  EXPECT_EQ(settings.publicKeyName, "hana.vpub");
  // The root recorded is "keys", the parent of the typed KeyList_hana folder.
  EXPECT_EQ(fs::path(settings.keyPairRoot), keys);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Hana"));
  EXPECT_EQ(RecipientNames(window), QStringList{Text(TextId::SelfEntryName)});
  // Nothing new was made.
  EXPECT_FALSE(fs::exists(app / "hana.vpub"));
}

// A missing folder is refused with a message, and the dialog stays open. A KeyList_ folder,
// including one in lower case with a trailing slash, is replaced by its parent. A plain folder is
// taken as it is. No case here chooses an existing key set, so ChosenSet stays empty.
TEST_F(EmptyDesktopTest, TheFolderChoiceRefusesAMissingFolderAndTakesAKeyListFoldersParent) {
  fs::create_directories(work / "empty" / "KeyList_x");
  const struct {
    fs::path typed;
    bool accepted;
    fs::path root;
  } cases[] = {
      {work / "missing", false, fs::path()},
      {work / "empty" / "KeyList_x", true, work / "empty"},
      {work / "empty" / "keylist_x/", true, work / "empty"},
      {work / "empty", true, work / "empty"},
  };
  // This lower-case folder is created after the case table, so the "keylist_x/" case types a
  // folder that exists.
  fs::create_directories(work / "empty" / "keylist_x");
  for (const auto& c : cases) {
    gui::CKeyGenDialog1 dialog(app.path());
    dialog.show();
    Type(&dialog, "keyFolder", gui::PathText(c.typed));
    ModalScript answers;
    // Only a refusal shows a message, so OK is queued only then; an empty script counts as done.
    if (!c.accepted) answers.Press("ButtonOk");
    ClickButton(&dialog, "okButton");
    EXPECT_TRUE(answers.Done()) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
      EXPECT_EQ(dialog.RootFolder(), c.root) << c.typed;
      EXPECT_FALSE(dialog.ChosenSet().has_value()) << c.typed;
    } else {
      EXPECT_TRUE(dialog.isVisible()) << c.typed;
      EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::ServiceWizardFolderMissing)});
    }
  }
}

// The start-up without a key pair begins with the key set: the folder choice opens by itself.
TEST_F(EmptyDesktopTest, AStartWithoutAKeyPairOpensTheKeySetCreation) {
  TempDir runtime;
  TempDir home;
  // The runtime, home, data and config locations all point into empty temporary folders, so the
  // start finds no key pair.
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("SORVANE_HOME", app.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  {
    // The app lives in its own block so it is destroyed before SORVANE_HOME is removed; the other
    // variables stay set.
    gui::CDesktopApp desktop;
    ModalScript answers;
    QString opened;
    answers.Then([&opened](QWidget* modal) {
      opened = modal->objectName();
      modal->close();
    });
    // Start is expected to return -1 while the folder choice opens by itself; the step records
    // that window's object name and closes it.
    ASSERT_EQ(desktop.Start({}), -1);
    EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
    EXPECT_EQ(opened, QStringLiteral("keyGenDialog1"));
  }
  unsetenv("SORVANE_HOME");
}

}  // namespace
}  // namespace sorvane::test
