// Certification of public keys from the main window, as a user does it: "Create Authentication
// Data" with the expiry and completion dialogs and the mail hand-off of the auth key,
// "Authenticate request" mailing the own public key, a key file opened directly, and the
// report of the auth keys that expired, shown at start-up.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/AuthRecord.h"
#include "core/keystore/KeyManager.h"
#include "gui/app/DesktopApp.h"
#include "gui/common/UiText.h"
#include "gui/windows/HalvernDlg.h"
#include "net/MailSettings.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MailRecording.h"
#include "tests/support/RecordingUserInterface.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CHalvernDlg;
using gui::Command;
using gui::Text;

// A mail recorder stands in for the mail program.
class CertificationTest : public DesktopTest {
 protected:
  // Mail goes to a shell script that records its arguments, so tests can read what the mail
  // program would have received. The earlier settings are kept in before_ for TearDown to put
  // back.
  void SetUp() override {
    DesktopTest::SetUp();
    WriteMailRecorder(mail / "mailer", mail / "args");
    MailSettings settings;
    settings.command = {"/bin/sh", (mail / "mailer").string()};
    settings.draftFolder = mail / "drafts";
    before_ = CurrentMailSettings();
    SetCurrentMailSettings(settings);
  }
  // The settings are restored before the base tear-down, so later tests do not keep using this
  // fixture's recorder script.
  void TearDown() override {
    SetCurrentMailSettings(before_);
    DesktopTest::TearDown();
  }
  // The tests take an empty result to mean that nothing was handed to the mail program.
  std::vector<std::string> MailArgs() const { return RecordedMailArgs(mail / "args"); }
  // Bob's public key as Alice received it, saved beside her own keys.
  fs::path ReceivedKey() const {
    // The key is copied only when absent, so calling this twice in one test does not fail on an
    // existing file.
    const fs::path received = alice / "bob.vpub";
    if (!fs::exists(received)) fs::copy_file(bob / "bob.vpub", received);
    return received;
  }
  // The record of an auth key made for Bob, read with his private key.
  AuthRecord RecordForBob(const fs::path& authKey) const {
    RecordingUserInterface ui;
    AuthRecord record;
    // Reading needs the private key of the owner the auth key was made for. A failed read records
    // a test failure and returns the default record.
    EXPECT_EQ(ReadAuthRecord(ui, authKey, bob / "bobPrivate.vpri", record), kAuthRecordRead);
    return record;
  }
  // Each menu action carries the object name "command" followed by the command's number, so the
  // test reaches it without opening menus. A missing action would be dereferenced as null here.
  static void Trigger(CHalvernDlg& window, Command command) {
    window.findChild<QAction*>(QStringLiteral("command%1").arg(static_cast<int>(command)))
        ->trigger();
  }

  TempDir mail;
  MailSettings before_;
};

// Looks a child up by object name and records a failure naming it if absent. It still returns
// null, so callers must cope with that.
template <typename T>
T* Child(QWidget* root, const char* name) {
  T* widget = root->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// The choice of the key to authenticate: fileName selected, then OK.
ModalScript::Step ChooseKey(const QString& fileName) {
  // The step needs exactly one exact match of fileName in the public key list. Otherwise it
  // records the failure and closes the dialog instead of pressing OK.
  return [fileName](QWidget* dialog) {
    EXPECT_EQ(dialog->objectName(), QStringLiteral("keyChain"));
    auto* list = Child<QTreeWidget>(dialog, "publicKeyList");
    const QList<QTreeWidgetItem*> found = list->findItems(fileName, Qt::MatchExactly);
    if (found.size() != 1) {
      ADD_FAILURE() << "not offered: " << fileName.toStdString();
      dialog->close();
      return;
    }
    // Clearing first leaves the chosen item as the only selection, because the dialog refuses none
    // or several.
    list->clearSelection();
    list->setCurrentItem(found.front());
    QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
  };
}

// Expiry times are kept as the last second of a day, so each check also pins the time to 23:59:59.
void ExpectEndOfDay(const SYSTEMTIME& time, int year, int month, int day) {
  EXPECT_EQ(time.wYear, year);
  EXPECT_EQ(time.wMonth, month);
  EXPECT_EQ(time.wDay, day);
  EXPECT_EQ(time.wHour, 23);
  EXPECT_EQ(time.wMinute, 59);
  EXPECT_EQ(time.wSecond, 59);
}

TEST_F(CertificationTest, BobsKeyCertifiedUntilTheEndOfTheFiscalYearAndMailedBack) {
  // The clock is fixed, so the fiscal-year preset resolves to a known last day, which the record
  // check below expects.
  FakeClock clock(2026, 1, 15, 12, 0, 0);
  const fs::path received = ReceivedKey();
  CHalvernDlg window(alice.path());
  ShowActive(window);
  QStringList completion;
  QStringList offered;
  QString lastAuthentication;
  ModalScript answers;
  // The steps answer modal dialogs in the order they open: the key choice, the
  // already-authenticated question, the expiry dialog, then the completion dialog.
  answers
      .Then([&](QWidget* choice) {
        EXPECT_EQ(choice->windowTitle(), Text(TextId::KeyChainTitle));
        auto* list = Child<QTreeWidget>(choice, "publicKeyList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
          offered << list->topLevelItem(i)->text(0) + QLatin1Char(':') +
                         list->topLevelItem(i)->text(1);
        }
        auto* history = Child<QTreeWidget>(choice, "historyList");
        if (history->topLevelItemCount() > 0)
          lastAuthentication = history->topLevelItem(0)->text(1);
        ChooseKey(QStringLiteral("bob.vpub"))(choice);
      })
      .Press("ButtonYes")  // Alice authenticated this key before
      .Then([](QWidget* limit) {
        EXPECT_EQ(limit->objectName(), QStringLiteral("authKeyLimitSetDlg"));
        // The click lands near the top-left corner of the radio button rather than at the default
        // centre.
        QTest::mouseClick(Child<QRadioButton>(limit, "setLimit"), Qt::LeftButton,
                          Qt::KeyboardModifiers(), QPoint(6, 6));
        auto* presets = Child<QComboBox>(limit, "presets");
        presets->setFocus();
        // End selects the last preset, which the next line expects to be the end-of-fiscal-year
        // entry.
        QTest::keyClick(presets, Qt::Key_End);  // "今年度末まで有効"
        EXPECT_EQ(presets->currentText(), Text(TextId::AuthLimitEndOfFiscalYear));
        QTest::mouseClick(Child<QPushButton>(limit, "runButton"), Qt::LeftButton);
      })
      .Then([&](QWidget* done) {
        EXPECT_EQ(done->objectName(), QStringLiteral("authkeyCompleteDlg"));
        for (const char* name : {"receivedKeyName", "privateKeyName", "authKeyName"}) {
          completion << Child<QLabel>(done, name)->text();
        }
        QTest::mouseClick(Child<QPushButton>(done, "sendMailButton"), Qt::LeftButton);
      });
  // Triggering runs the whole sequence, with each step above answering a dialog as it opens. Done
  // then reports whether every step was used.
  Trigger(window, Command::CreateAuthenticationData);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::AlreadyAuthenticatedAsk)});
  // The completion dialog names the received key, the signing private key and the new auth key
  // file, which must then exist in the alice folder.
  EXPECT_EQ(completion,
            (QStringList{QStringLiteral("bob.vpub"), QStringLiteral("alicePrivate.vpri"),
                         QStringLiteral("bob))alice-auth.vpub")}));

  const fs::path authKey = alice / "bob))alice-auth.vpub";
  ASSERT_TRUE(fs::exists(authKey));
  // Read back with the recipient's private key, the record must carry the issuer's name and mail
  // and the chosen expiry.
  const AuthRecord record = RecordForBob(authKey);
  EXPECT_EQ(record.name, "Alice Liddell");
  EXPECT_EQ(record.mail, "alice@example.org");
  ExpectEndOfDay(record.expiry, 2026, 3, 31);

  // The recorder's arguments must show the auth key attached, with the auth-key subject and body
  // texts.
  const std::vector<std::string> args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{authKey.string()});
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{Tr(TextId::AuthKeyMailSubject)});
  EXPECT_EQ(ValuesAfter(args, "--body"), std::vector<std::string>{Tr(TextId::AuthKeyMailBody)});
}

TEST_F(CertificationTest,
       ADateBeforeTodayIsRefusedTheDateEnteredIsTheExpiryAndTheNextKeyIsOffered) {
  // The clock makes the first date entered lie before today, so it is refused; the second date
  // lies after it.
  FakeClock clock(2026, 4, 1, 9, 0, 0);
  const fs::path received = ReceivedKey();
  CHalvernDlg window(alice.path());
  ShowActive(window);
  ModalScript answers;
  auto enterDate = [](const QDate& date) {
    return [date](QWidget* limit) {
      QTest::mouseClick(Child<QRadioButton>(limit, "setLimit"), Qt::LeftButton,
                        Qt::KeyboardModifiers(), QPoint(6, 6));
      QTest::mouseClick(Child<QRadioButton>(limit, "direct"), Qt::LeftButton,
                        Qt::KeyboardModifiers(), QPoint(6, 6));
      Child<QDateEdit>(limit, "limitDate")->setDate(date);
      QTest::mouseClick(Child<QPushButton>(limit, "runButton"), Qt::LeftButton);
    };
  };
  // After the refusal box is closed, the expiry dialog opens again, so a second date step follows.
  answers.Then(ChooseKey(QStringLiteral("bob.vpub")))
      .Press("ButtonYes")
      .Then(enterDate(QDate(2026, 3, 31)))
      .Then([](QWidget* refusal) { refusal->close(); })
      .Then(enterDate(QDate(2026, 5, 20)))
      .Then([](QWidget* done) {
        // Ticking continue and then pressing Finish makes the key choice open again, which the
        // next step expects.
        QTest::mouseClick(Child<QCheckBox>(done, "continueAuthenticating"), Qt::LeftButton,
                          Qt::KeyboardModifiers(), QPoint(6, 6));
        QTest::mouseClick(Child<QPushButton>(done, "finishButton"), Qt::LeftButton);
      })
      .Then([](QWidget* nextChoice) {
        // The next public key is offered; the user stops here.
        EXPECT_EQ(nextChoice->objectName(), QStringLiteral("keyChain"));
        nextChoice->close();
      });
  Trigger(window, Command::CreateAuthenticationData);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            (QStringList{Text(TextId::AlreadyAuthenticatedAsk), Text(TextId::AuthLimitInPast)}));
  // The date typed in directly becomes the expiry, stored at the last second of that day.
  ExpectEndOfDay(RecordForBob(alice / "bob))alice-auth.vpub").expiry, 2026, 5, 20);
  // "Finish" sends nothing.
  EXPECT_TRUE(MailArgs().empty());
}

TEST_F(CertificationTest, CancellingTheExpiryMakesNoAuthKey) {
  const fs::path received = ReceivedKey();
  CHalvernDlg window(alice.path());
  ShowActive(window);
  ModalScript answers;
  // Cancel on the expiry dialog must leave no auth key file behind.
  answers.Then(ChooseKey(QStringLiteral("bob.vpub"))).Press("ButtonYes").Then([](QWidget* limit) {
    QTest::mouseClick(Child<QPushButton>(limit, "cancelButton"), Qt::LeftButton);
  });
  Trigger(window, Command::CreateAuthenticationData);
  EXPECT_TRUE(answers.Done());
  EXPECT_FALSE(fs::exists(alice / "bob))alice-auth.vpub"));
}

TEST_F(CertificationTest, TheKeyChoiceTakesExactlyOneKeyAndShowsAnotherFolder) {
  ReceivedKey();
  fs::copy_file(bob / "bob.vpub", work / "bob-at-work.vpub");
  // A file named like an auth key is placed among the files, so the key lists read later show
  // whether such files are left out.
  MakeFile("x))y-auth.vpub", "an auth key is never offered");
  CHalvernDlg window(alice.path());
  ShowActive(window);
  QStringList shownAtWork;
  ModalScript answers;
  answers
      .Then([](QWidget* choice) {
        // OK with nothing selected, then OK with every key selected, each bring a refusal box.
        // Their texts are compared after the run.
        Child<QTreeWidget>(choice, "publicKeyList")->clearSelection();
        QTest::mouseClick(Child<QPushButton>(choice, "okButton"), Qt::LeftButton);
      })
      .Then([](QWidget* refusal) { refusal->close(); })
      .Then([](QWidget* choice) {
        Child<QTreeWidget>(choice, "publicKeyList")->selectAll();
        QTest::mouseClick(Child<QPushButton>(choice, "okButton"), Qt::LeftButton);
      })
      .Then([](QWidget* refusal) { refusal->close(); })
      .Then([](QWidget* choice) {
        // Change folder opens a folder prompt, and the SaveAs step answers it with the work path.
        // The choice dialog then shows that folder and its keys.
        QTest::mouseClick(Child<QPushButton>(choice, "changeFolderButton"), Qt::LeftButton);
      })
      .SaveAs(gui::PathText(work.path()))
      .Then([&](QWidget* choice) {
        EXPECT_EQ(Child<QLabel>(choice, "keyChainFolder")->text(), gui::PathText(work.path()));
        auto* list = Child<QTreeWidget>(choice, "publicKeyList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
          shownAtWork << list->topLevelItem(i)->text(0);
        }
        QTest::mouseClick(Child<QPushButton>(choice, "cancelButton"), Qt::LeftButton);
      });
  Trigger(window, Command::CreateAuthenticationData);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), (QStringList{Text(TextId::KeyChainSelectPublicKey),
                                          Text(TextId::KeyChainSelectOnlyOne)}));
  // Only the public key copied into the work folder may be listed there.
  EXPECT_EQ(shownAtWork, QStringList{QStringLiteral("bob-at-work.vpub")});
}

TEST_F(EmptyDesktopTest, WithoutAKeyPairNothingIsCertified) {
  CHalvernDlg window(app.path());
  ShowActive(window);
  ModalScript answers;
  answers.Press("ButtonOk");
  // Without a key pair, the command ends after one box whose text says no key set exists yet.
  window.findChild<QAction*>(QStringLiteral("command177"))->trigger();
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::NoKeySetYet)});
}

TEST_F(CertificationTest, AuthenticateRequestMailsTheOwnPublicKeyOnlyWhenTheUserAgrees) {
  CHalvernDlg window(alice.path());
  ShowActive(window);
  const QString question =
      gui::FromUtf8(TrFormat(TextId::MailSendOwnPublicKeyAskFormat, "alice.vpub"));
  {
    ModalScript answers;
    answers.Press("ButtonNo");
    Trigger(window, Command::AuthenticateRequest);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), QStringList{question});
    EXPECT_TRUE(MailArgs().empty());
  }
  ModalScript answers;
  answers.Press("ButtonYes");
  Trigger(window, Command::AuthenticateRequest);
  EXPECT_TRUE(answers.Done());
  const std::vector<std::string> args = MailArgs();
  // After Yes, the own public key from the alice folder is attached with the public-key subject
  // and body texts.
  EXPECT_EQ(ValuesAfter(args, "--attach"),
            std::vector<std::string>{(alice / "alice.vpub").string()});
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{Tr(TextId::PublicKeyMailSubject)});
  EXPECT_EQ(ValuesAfter(args, "--body"), std::vector<std::string>{Tr(TextId::PublicKeyMailBody)});
}

TEST_F(CertificationTest, OpenedDirectlyTheOwnKeysGoToTheMailProgramAfterOneQuestion) {
  // An auth key this key pair made goes back to its owner; the own public key goes out for
  // certification, without a second question.
  const fs::path madeForBob = work / "bob))alice-auth.vpub";
  fs::copy_file(bob / "KeyList_bob" / "bob))alice-auth.vpub", madeForBob);
  const struct {
    fs::path file;
    TextId question;
    TextId subject;
  } cases[] = {
      {madeForBob, TextId::AskMailAuthenticatedKey, TextId::AuthKeyMailSubject},
      {alice / "alice.vpub", TextId::AskMailOwnPublicKeyForAuthentication,
       TextId::PublicKeyMailSubject},
  };
  CHalvernDlg window(alice.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    // The args file is removed each round, so MailArgs shows only this case's arguments.
    fs::remove(mail / "args");
    ModalScript answers;
    answers.Press("ButtonYes");
    // For the own public key the script also holds a No answer for a further box. Only the first
    // question is compared.
    if (c.question == TextId::AskMailOwnPublicKeyForAuthentication) answers.Press("ButtonNo");
    window.OpenPublicKeyDirectly(c.file);
    EXPECT_TRUE(answers.Done());
    ASSERT_FALSE(answers.Texts().isEmpty());
    EXPECT_EQ(answers.Texts().front(), Text(c.question));
    const std::vector<std::string> args = MailArgs();
    EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{c.file.string()});
    EXPECT_EQ(ValuesAfter(args, "--subject"), std::vector<std::string>{Tr(c.subject)});
  }
}

// Start-up as the program starts for Bob, with his own runtime and configuration folders.
class BobStartsTest : public DesktopTest {
 protected:
  // The environment points the program at temporary runtime, data and config folders and makes
  // bob's folder its home, so start-up reads his keys and list.
  void SetUp() override {
    DesktopTest::SetUp();
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("SORVANE_HOME", bob.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SORVANE_HOME");
    DesktopTest::TearDown();
  }
  TempDir runtime;
  TempDir home;
};

TEST_F(BobStartsTest, TheAuthKeysWhoseExpiryPassedAreRemovedAndListed) {
  // Bob holds Alice's auth key, which expires a year after it was made.
  const fs::path list = bob / "KeyList_bob";
  std::vector<UserData> members;
  // The member list is loaded to find the entry from alice, which holds an expiry. It is copied
  // into expired because start-up later rewrites the list.
  ASSERT_EQ(CKeyManager::LoadListFile(list / "member.dat", members), CKeyManager::kListLoaded);
  const UserData* fromAlice = nullptr;
  for (const UserData& entry : members) {
    if (entry.name == "Alice Liddell") fromAlice = &entry;
  }
  ASSERT_NE(fromAlice, nullptr);
  const UserData expired = *fromAlice;
  ASSERT_FALSE(expired.expiry.IsZero());
  // The expected text is year/month/day, zero-padded, as the report's third column shows it.
  const QString expiryText = QStringLiteral("%1/%2/%3")
                                 .arg(expired.expiry.wYear, 4, 10, QLatin1Char('0'))
                                 .arg(expired.expiry.wMonth, 2, 10, QLatin1Char('0'))
                                 .arg(expired.expiry.wDay, 2, 10, QLatin1Char('0'));
  FakeClock clock;
  // The clock is set two minutes past that expiry, so start-up finds the key expired.
  clock.Set(TimeTFromSystemTime(expired.expiry) + 120);

  QString title;
  QStringList row;
  gui::CDesktopApp app;
  ModalScript answers;
  answers.Then([&](QWidget* report) {
    EXPECT_EQ(report->objectName(), QStringLiteral("expiredKeysDlg"));
    title = report->windowTitle();
    auto* rows = Child<QTreeWidget>(report, "expiredList");
    if (rows != nullptr && rows->topLevelItemCount() == 1) {
      for (int c = 0; c < 3; ++c) row << rows->topLevelItem(0)->text(c);
    }
    QTest::mouseClick(Child<QPushButton>(report, "okButton"), Qt::LeftButton);
  });
  // Start is expected to return -1 while the report is still open. WaitUntil then polls until the
  // script has answered it.
  ASSERT_EQ(app.Start({}), -1);
  EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
  EXPECT_EQ(title, Text(TextId::ExpiredKeysTitle));
  EXPECT_EQ(row, (QStringList{QStringLiteral("Alice Liddell"), gui::FromUtf8(expired.keyFileName),
                              expiryText}));
  // The expired key file is deleted, and no member entry from alice remains in the list.
  EXPECT_FALSE(fs::exists(list / expired.keyFileName));
  std::vector<UserData> after;
  CKeyManager::LoadListFile(list / "member.dat", after);
  for (const UserData& entry : after) EXPECT_NE(entry.name, "Alice Liddell");
  app.MainWindow()->close();
}

// A key file put into the key list folder by hand (here the auth key Carol made for Bob) is
// offered at the next start (answered by keyboard): declined, it stays unregistered and is
// offered again; accepted, the entry dialog registers it and Bob can pick Carol as a recipient.
TEST_F(BobStartsTest, KeyFilesFoundUnregisteredAreOfferedAtStart) {
  TempDir carol;
  // A third key pair is made with the command-line tool and used to authenticate bob's public key.
  // This yields an auth key that no list registers.
  ASSERT_TRUE(RunCliTool(
      carol.path(), {"keygen", "carol", "--owner", "Carol King", "--email", "carol@example.org"}));
  const fs::path received = work / "bob.vpub";
  fs::copy_file(bob / "bob.vpub", received);
  ASSERT_TRUE(RunCliTool(carol.path(), {"auth", received.string(), "--expiry", "none"}));
  const fs::path list = bob / "KeyList_bob";
  const std::string authKey = "bob))carol-auth.vpub";
  // Copying the file straight into bob's key list folder leaves a key file with no member entry.
  fs::copy_file(work / authKey, list / authKey);
  const QString question = gui::FromUtf8(TrFormat(TextId::UnregisteredKeysFound, 1));
  auto members = [&] {
    std::vector<UserData> table;
    CKeyManager::LoadListFile(list / "member.dat", table);
    std::vector<std::string> names;
    for (const UserData& entry : table) names.push_back(entry.keyFileName);
    return names;
  };
  const std::vector<std::string> before = members();

  {
    gui::CDesktopApp app;
    ModalScript answers;
    // Escape answers no to the question about unregistered keys.
    answers.Then([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });  // no
    ASSERT_EQ(app.Start({}), -1);
    EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
    EXPECT_EQ(answers.Texts(), QStringList{question});
    EXPECT_FALSE(RecipientNames(*app.MainWindow()).contains(QStringLiteral("Carol King")));
    app.MainWindow()->close();
  }
  // Declining leaves the member list unchanged, and the second start offers the same file again.
  EXPECT_EQ(members(), before);

  gui::CDesktopApp app;
  ModalScript answers;
  // All by keyboard: Enter for yes; the name field has the focus, Tab to the address, Enter adds.
  answers.Then([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); })
      .Then([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("keyChainListAdd"));
        // Typing goes to whatever widget has focus, so this also checks that the name field starts
        // with focus and that Tab reaches the address field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Carol King"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("carol@example.org"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      });
  ASSERT_EQ(app.Start({}), -1);
  EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
  EXPECT_EQ(answers.Texts(), QStringList{question});
  EXPECT_TRUE(RecipientNames(*app.MainWindow()).contains(QStringLiteral("Carol King")));
  // The accepted file must appear as a new last entry after the earlier members.
  std::vector<std::string> expected = before;
  expected.push_back(authKey);
  EXPECT_EQ(members(), expected);
  app.MainWindow()->close();
}

}  // namespace
}  // namespace sorvane::test
