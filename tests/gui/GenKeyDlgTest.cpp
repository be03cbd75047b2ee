// The older single key-set dialog driven as a user drives it: the name question with its
// refusals, the key set made in the application folder, the summary of the three files and the
// offer to mail the new public key.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "gui/common/UiText.h"
#include "gui/dialogs/GenKeyDlg.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDlg.h"
#include "net/MailSettings.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/MailRecording.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::FromUtf8;
using gui::Text;

// Types name into the name question and presses OK.
void Answer(QWidget* question, const QString& name) {
  // The edit is cleared before typing so the text from a refused attempt is not kept.
  auto* edit = question->findChild<QLineEdit*>(QStringLiteral("keyFileName"));
  ASSERT_NE(edit, nullptr) << "expected the key-name question";
  edit->clear();
  QTest::keyClicks(edit, name);
  QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
}

class GenKeyDlgTest : public EmptyDesktopTest {
 protected:
  void SetUp() override {
    EmptyDesktopTest::SetUp();
    // Mail goes to a recorder script that writes its arguments to work/mail-args. The previous
    // settings are saved so TearDown can restore them for other tests.
    WriteMailRecorder(work / "mailer.sh", work / "mail-args");
    before_ = CurrentMailSettings();
    MailSettings mail;
    mail.command = {(work / "mailer.sh").string()};
    mail.draftFolder = work / "drafts";
    SetCurrentMailSettings(mail);
  }
  void TearDown() override { SetCurrentMailSettings(before_); }

  // Runs "生成..." with the script's answers and waits until it is over.
  void Generate(gui::CGenKeyDlg& dialog) {
    // The spy is created before the click, so the signal is caught even if it fires during the
    // click.
    QSignalSpy done(&dialog, &gui::CGenKeyDlg::GenerateDone);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("createButton")),
                      Qt::LeftButton);
    // The count check covers a signal already emitted inside the click's nested event loops;
    // otherwise the spy waits up to 30 seconds.
    ASSERT_TRUE(done.count() > 0 || done.wait(30000));
  }

  QWidget host;
  // host is declared first, so it exists before it is passed to the runner as parent.
  gui::CJobRunner jobs{&host};

 private:
  MailSettings before_;
};

TEST_F(GenKeyDlgTest, MakesTheKeySetInTheApplicationFolderShowsItAndMailsThePublicKey) {
  gui::CGenKeyDlg dialog(app.path(), jobs);
  dialog.show();
  QSignalSpy created(&dialog, &gui::CGenKeyDlg::KeySetCreated);
  ModalScript answers;
  // Each Then answers a name question and each Press answers the message box that follows. An
  // empty name and a 61-character name are refused and asked again; "Taro" is accepted, then Yes
  // mails the key.
  answers
      .Then([](QWidget* question) { Answer(question, QString()); })  // empty: asked again
      .Press("ButtonOk")
      .Then([](QWidget* question) { Answer(question, QString(61, QLatin1Char('a'))); })
      .Press("ButtonOk")  // too long: asked again
      .Then([](QWidget* question) { Answer(question, QStringLiteral("Taro")); })
      .Press("ButtonYes");  // send the key now
  Generate(dialog);
  EXPECT_TRUE(answers.Done());
  // Texts holds the message boxes' texts in the order they appeared.
  EXPECT_EQ(answers.Texts(), (QStringList{Text(TextId::KeyNameEmpty), Text(TextId::KeyNameTooLong),
                                          Text(TextId::GenKeySendNow)}));
  EXPECT_EQ(created.count(), 1);
  const std::string summary = std::string(Tr(TextId::GenKeySummaryHead)) +
                              TrFormat(TextId::GenKeySummaryPublic, "Taro.vpub") + "\n" +
                              TrFormat(TextId::GenKeySummaryPrivate, "TaroPrivate.vpri") + "\n" +
                              TrFormat(TextId::GenKeySummaryAuth, "Taro))Taro-auth.vpub");
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("genKeySummary"))->text(), FromUtf8(summary));
  EXPECT_TRUE(fs::is_regular_file(app / "Taro.vpub"));
  EXPECT_TRUE(fs::is_regular_file(app / "TaroPrivate.vpri"));
  EXPECT_TRUE(fs::is_regular_file(app / "KeyList_Taro" / "Taro))Taro-auth.vpub"));
  SettingsStore store;
  // The settings file written into the application folder records the new key and member file
  // names.
  ASSERT_TRUE(store.Load(SettingsFilePath(app.path())));
  EXPECT_EQ(store.Values().publicKeyName, "Taro.vpub");
  EXPECT_EQ(store.Values().privateKeyName, "TaroPrivate.vpri");
  EXPECT_EQ(store.Values().memberFileName, "member_Taro.dat");
  const std::vector<std::string> mail = RecordedMailArgs(work / "mail-args");
  EXPECT_EQ(ValuesAfter(mail, "--subject"),
            std::vector<std::string>{Tr(TextId::MailOwnPublicKeySubject)});
  // Only the new public key is attached to the recorded mail.
  EXPECT_EQ(ValuesAfter(mail, "--attach"), std::vector<std::string>{(app / "Taro.vpub").string()});

  // The summary follows a language switch.
  TheCatalogue().SetLanguage(Language::English);
  QEvent change(QEvent::LanguageChange);
  // The event is sent directly so the dialog retranslates at once; Japanese is restored afterwards
  // for the next test.
  QCoreApplication::sendEvent(&dialog, &change);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Key Set"));
  EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("genKeySummary"))
                  ->text()
                  .startsWith(QStringLiteral(" The new key set")));
  TheCatalogue().SetLanguage(Language::Japanese);
}

TEST_F(GenKeyDlgTest, AForbiddenCharacterOrExistingKeyFilesEndTheRunWithNothingMade) {
  // An existing private key named after Hana is enough for the name "Hana" to be refused.
  std::ofstream(app / "HanaPrivate.vpri") << "x";
  const struct {
    QString name;
    TextId message;
  } cases[] = {{QStringLiteral("a/b"), TextId::KeyNameBadCharacter},
               {QStringLiteral("Hana"), TextId::KeyFilesAlreadyExist}};
  // A fresh dialog per case; one OK press answers the refusal, which ends the run with nothing
  // made.
  for (const auto& c : cases) {
    gui::CGenKeyDlg dialog(app.path(), jobs);
    dialog.show();
    QSignalSpy created(&dialog, &gui::CGenKeyDlg::KeySetCreated);
    ModalScript answers;
    answers.Then([&c](QWidget* question) { Answer(question, c.name); }).Press("ButtonOk");
    Generate(dialog);
    EXPECT_TRUE(answers.Done()) << c.name.toStdString();
    EXPECT_EQ(answers.Texts(), QStringList{Text(c.message)}) << c.name.toStdString();
    EXPECT_EQ(created.count(), 0) << c.name.toStdString();
    EXPECT_FALSE(fs::exists(SettingsFilePath(app.path()))) << c.name.toStdString();
    EXPECT_TRUE(RecordedMailArgs(work / "mail-args").empty()) << c.name.toStdString();
  }
  // The slash did not create an "a" folder, and Hana's public key was not written.
  EXPECT_FALSE(fs::exists(app / "a"));
  EXPECT_FALSE(fs::exists(app / "Hana.vpub"));
}

// The main window's "鍵セットの生成（アプリケーションフォルダ）" opens the dialog, and the key set
// it makes becomes the window's key pair.
TEST_F(GenKeyDlgTest, TheMainWindowOpensItAndTakesTheNewKeyPair) {
  gui::CHalvernDlg window(app.path());
  ShowActive(window);
  ASSERT_FALSE(window.HasKeyPair());
  QString title;
  ModalScript answers;
  answers
      .Then([&](QWidget* dialog) {
        title = dialog->windowTitle();
        // The dialog shows its own questions; it closes once the creation is over.
        dialog->setProperty(ModalScript::kTakenOver, true);
        auto* genKey = qobject_cast<gui::CGenKeyDlg*>(dialog);
        ASSERT_NE(genKey, nullptr);
        // Rejecting on GenerateDone closes the modal dialog once creation is over, returning
        // control to the window.
        QObject::connect(genKey, &gui::CGenKeyDlg::GenerateDone, genKey, &QDialog::reject);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("createButton")),
                          Qt::LeftButton);
      })
      .Then([](QWidget* question) { Answer(question, QStringLiteral("Taro")); })
      .Press("ButtonNo");  // no mail now
  // The menu action is found by object name and triggered directly.
  window.findChild<QAction*>(QStringLiteral("command221"))->trigger();
  EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
  EXPECT_EQ(title, Text(TextId::GenKeyDlgTitle));
  // The window takes the new key pair; because No was pressed, no mail was recorded.
  EXPECT_TRUE(window.HasKeyPair());
  EXPECT_TRUE(fs::exists(app / "Taro.vpub"));
  EXPECT_TRUE(RecordedMailArgs(work / "mail-args").empty());
}

}  // namespace
}  // namespace sorvane::test
