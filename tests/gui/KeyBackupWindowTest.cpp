// The key backup window and the repair window driven as a user drives them: the halves are
// made, an older backup is replaced or kept, the maker's half and the user's half go to the
// mail program (a recorder script standing in for it), the repair window mails the
// key-fragment file, and every window re-texts itself on a language switch.
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "backup/HalfKeyFile.h"
#include "backup/HalfKeyPaths.h"
#include "backup/MakerHandOff.h"
#include "core/keystore/BuiltInKeys.h"
#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/KeyBackupDlg.h"
#include "gui/dialogs/KeyRepairDlg.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDlg.h"
#include "net/MailSettings.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/MailRecording.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::FromUtf8;
using gui::Text;

// SetUp loads this key as the override for the maker's support key, so the containers in these
// tests are made for it.
const fs::path kTestMakerKey = fs::path(SORVANE_TESTS_ROOT) / "core" / "keystore" / "data" /
                               "test_only_maker_key_DO_NOT_SHIP.vpub";

// A missing file gives an empty vector, because the unopened stream yields no characters.
std::vector<uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating makes a shorter text fully replace a longer half file.
void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Builds the label text the window should show for a file. Whether the file exists is checked when
// this is called, so call it only after the file state under test is reached.
QString FileText(const fs::path& file) {
  const std::string name = file.string();
  return FromUtf8(TrFormat(
      fs::exists(file) ? TextId::KeyBackupFilePresent : TextId::KeyBackupFileAbsent, name.c_str()));
}

class KeyBackupWindowTest : public DesktopTest {
 protected:
  // The override and the recorder are set up before any window is built. The current mail settings
  // are saved and then replaced: the mail command becomes the recorder script run by /bin/sh,
  // which writes its arguments to recorded_, and drafts go under work.
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(LoadBuiltInKeyOverride(kMakerSupportKeyId, kTestMakerKey));
    WriteMailRecorder(recorder_, recorded_);
    savedMail_ = CurrentMailSettings();
    MailSettings mail = savedMail_;
    mail.command = {"/bin/sh", recorder_.string()};
    mail.draftFolder = work / "drafts";
    SetCurrentMailSettings(mail);
  }
  // Restores in reverse order, so later tests get the real mail settings and built-in keys back.
  void TearDown() override {
    SetCurrentMailSettings(savedMail_);
    ClearBuiltInKeyOverrides();
    DesktopTest::TearDown();
  }

  // The installation's half-key files (the window makes the identifier on first use).
  HalfKeyPaths Paths() const {
    // Reads the settings from disk. The installation identifier exists only after a window has
    // been built, so call this after constructing the dialog.
    SettingsStore store;
    EXPECT_TRUE(store.Load(SettingsFilePath(alice.path())));
    EXPECT_FALSE(store.Values().installationId.empty());
    return MakeHalfKeyPaths(alice.path(), store.Values().installationId);
  }
  std::string InstallationId() const {
    SettingsStore store;
    store.Load(SettingsFilePath(alice.path()));
    return store.Values().installationId;
  }
  // The first container goes in outbox subfolder "1" and takes the half's file name plus ".zqf": a
  // half named h becomes <outbox>/1/h.zqf.
  fs::path FirstContainer(const fs::path& half) const {
    return BackupOutboxFolder(alice.path()) / "1" / (half.filename().string() + ".zqf");
  }
  fs::path OwnPrivateKey() const {
    const fs::path key = usecases::KeyFilesFromSettings(alice.path()).privateKey;
    EXPECT_TRUE(fs::is_regular_file(key));
    return key;
  }
  std::vector<std::string> MailArgs() const { return RecordedMailArgs(recorded_); }

  // A missing label gives a placeholder, so the comparison fails instead of dereferencing null.
  static QString Shown(QDialog& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    return label == nullptr ? QStringLiteral("<no label>") : label->text();
  }
  static QPushButton* Button(QDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
  }
  // Clicks a button of the window and waits for the job it starts.
  static void ClickAndWait(gui::CKeyBackupDlg& dialog, const char* name) {
    // Enabled is asserted first because a click on a disabled button starts no job, and the wait
    // would only time out. The spy is attached before the click, and the count check catches a
    // Finished signal that arrived before wait().
    QPushButton* button = Button(dialog, name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QSignalSpy finished(&dialog.Jobs(), &gui::CJobRunner::Finished);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000)) << name;
  }

  // These rely on the base fixture's work folder, which is built before these members.
  fs::path recorder_ = work / "record-mail.sh";
  fs::path recorded_ = work / "mail-args";
  MailSettings savedMail_;
};

TEST_F(KeyBackupWindowTest, MakingTheBackupShowsTheFilesAndMailsTheMakersHalfEncrypted) {
  gui::CKeyBackupDlg dialog(alice.path());
  dialog.show();
  const HalfKeyPaths paths = Paths();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("鍵のバックアップ"));
  EXPECT_EQ(Shown(dialog, "programFolder"), gui::PathText(alice.path()));
  EXPECT_EQ(Shown(dialog, "privateKeyFile"), FileText(OwnPrivateKey()));
  EXPECT_EQ(Shown(dialog, "userHalfFile"), FileText(paths.userHalf));
  EXPECT_EQ(Shown(dialog, "makerHalfFile"), FileText(paths.makerHalf));
  EXPECT_EQ(Shown(dialog, "recoveryMailbox"), FromUtf8(CurrentMailSettings().keyRecoveryMailbox));
  // No maker half exists yet, so there is nothing to send.
  EXPECT_FALSE(Button(dialog, "sendMakerHalf")->isEnabled()) << "no kept half to send";

  const fs::path container = FirstContainer(paths.makerHalf);
  ModalScript answers;
  // Answers in order: Yes to sending the new backup, then Ok to the notice that the container is
  // kept.
  answers.Press("ButtonYes").Press("ButtonOk");
  ClickAndWait(dialog, "createBackup");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(), (QStringList{Text(TextId::AskSendNewKeyBackup),
                                          FromUtf8(TrFormat(TextId::KeyBackupContainerKept,
                                                            container.string().c_str()))}));

  // The recorder saves the mail program's arguments. Each switch is followed by its value, and the
  // recipient mailbox comes last.
  const std::vector<std::string> args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{"鍵のバックアップを送信します"});
  EXPECT_EQ(ValuesAfter(args, "--body"),
            std::vector<std::string>{"バックアップ用の半鍵を送信します。\nインストールID: " +
                                     InstallationId()});
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{container.string()});
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back(), CurrentMailSettings().keyRecoveryMailbox);

  // The user's half stays; the maker's half left with the mail. The window shows it so.
  CBigNum half;
  // The user's half must still read back as a valid half after the mail.
  EXPECT_EQ(ReadHalfKeyFile(paths.userHalf, half), HalfKeyStatus::Ok);
  EXPECT_FALSE(fs::exists(paths.makerHalf));
  EXPECT_EQ(Shown(dialog, "userHalfFile"), FileText(paths.userHalf));
  EXPECT_TRUE(Shown(dialog, "userHalfFile").endsWith(QStringLiteral("（あり）")));
  EXPECT_TRUE(Shown(dialog, "makerHalfFile").endsWith(QStringLiteral("（なし）")));
}

TEST_F(KeyBackupWindowTest, AKeptMakersHalfIsSentLaterFromTheWindowOrFromTheNextBackup) {
  gui::CKeyBackupDlg dialog(alice.path());
  dialog.show();
  const HalfKeyPaths paths = Paths();
  {
    ModalScript answers;
    // Declining keeps the maker's half on disk and enables its send button, and no mail goes out.
    answers.Press("ButtonNo");  // not now
    ClickAndWait(dialog, "createBackup");
    EXPECT_TRUE(answers.Done());
  }
  ASSERT_TRUE(fs::exists(paths.makerHalf));
  EXPECT_TRUE(Button(dialog, "sendMakerHalf")->isEnabled());
  EXPECT_TRUE(MailArgs().empty());

  // The next backup offers the kept half instead of making new ones.
  const std::vector<uint8_t> user = Bytes(paths.userHalf);
  const std::vector<uint8_t> maker = Bytes(paths.makerHalf);
  {
    ModalScript answers;
    answers.Press("ButtonNo");
    ClickAndWait(dialog, "createBackup");
    // With a kept maker's half, only the pending-send question comes, and declining it must leave
    // both halves byte for byte unchanged, so no new halves are made.
    EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::AskSendPendingKeyBackup)});
  }
  EXPECT_EQ(Bytes(paths.userHalf), user);
  EXPECT_EQ(Bytes(paths.makerHalf), maker);

  // The window's own button sends it.
  ModalScript answers;
  // Sending from the button needs no Yes, only the Ok on the kept-container notice.
  answers.Press("ButtonOk");  // the container is kept for the mail program
  ClickAndWait(dialog, "sendMakerHalf");
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(ValuesAfter(MailArgs(), "--attach"),
            std::vector<std::string>{FirstContainer(paths.makerHalf).string()});
  EXPECT_FALSE(fs::exists(paths.makerHalf));
  EXPECT_EQ(Bytes(paths.userHalf), user);
  EXPECT_FALSE(Button(dialog, "sendMakerHalf")->isEnabled());
}

TEST_F(KeyBackupWindowTest, AnOlderBackupIsReplacedOnlyWhenTheUserSaysSo) {
  gui::CKeyBackupDlg dialog(alice.path());
  dialog.show();
  const HalfKeyPaths paths = Paths();
  const std::vector<uint8_t> privateKey = Bytes(OwnPrivateKey());
  struct Case {
    const char* name;
    std::string oldUserHalf;  // empty: a sound half made by an earlier backup
  };
  for (const Case& c : {Case{"sound older backup", ""},
                        Case{"damaged older backup", std::string("\x08\0\0\0\0\0\0\0\x01", 9)}}) {
    SCOPED_TRACE(c.name);
    fs::remove(paths.userHalf);
    fs::remove(paths.makerHalf);
    if (c.oldUserHalf.empty()) {
      ModalScript answers;
      answers.Press("ButtonNo");
      ClickAndWait(dialog, "createBackup");
      // Removing the maker's half leaves the state after a send, so only the user's half marks the
      // older backup.
      fs::remove(paths.makerHalf);  // as after sending it
    } else {
      Write(paths.userHalf, c.oldUserHalf);
    }
    const std::vector<uint8_t> old = Bytes(paths.userHalf);

    {
      ModalScript answers;
      answers.Press("ButtonNo");  // keep the older backup
      ClickAndWait(dialog, "createBackup");
      // Both cases get the overwrite question, so even a damaged older half is kept unless the
      // user agrees.
      EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::AskOverwriteKeyBackup)});
    }
    EXPECT_EQ(Bytes(paths.userHalf), old);
    EXPECT_FALSE(fs::exists(paths.makerHalf));

    ModalScript answers;
    // Yes replaces both halves. No then keeps the new maker's half unsent, which is why it is read
    // back below.
    answers.Press("ButtonYes").Press("ButtonNo");  // replace it; do not send yet
    ClickAndWait(dialog, "createBackup");
    EXPECT_EQ(answers.Texts(), (QStringList{Text(TextId::AskOverwriteKeyBackup),
                                            Text(TextId::AskSendNewKeyBackup)}));
    EXPECT_NE(Bytes(paths.userHalf), old);
    CBigNum half;
    EXPECT_EQ(ReadHalfKeyFile(paths.userHalf, half), HalfKeyStatus::Ok);
    EXPECT_EQ(ReadHalfKeyFile(paths.makerHalf, half), HalfKeyStatus::Ok);
    EXPECT_EQ(Bytes(OwnPrivateKey()), privateKey) << "the key itself is never touched";
  }
}

TEST_F(KeyBackupWindowTest, ADamagedKeptHalfIsNamedNotSentAndNoHalfFileIsLeftHalfWritten) {
  gui::CKeyBackupDlg dialog(alice.path());
  dialog.show();
  const HalfKeyPaths paths = Paths();
  {
    ModalScript answers;
    answers.Press("ButtonNo");
    ClickAndWait(dialog, "createBackup");
  }
  // The kept maker's half is overwritten with damaged bytes. The message expected for it is the
  // status text for CountBeyondFile on that path.
  Write(paths.makerHalf, std::string("\x08\0\0\0\0\0\0\0\x01", 9));
  const std::vector<uint8_t> user = Bytes(paths.userHalf);
  const std::vector<uint8_t> privateKey = Bytes(OwnPrivateKey());
  const std::string damaged = HalfKeyStatusText(HalfKeyStatus::CountBeyondFile, paths.makerHalf);

  // Sending it from the window is refused with the reason.
  {
    ModalScript answers;
    answers.Press("ButtonOk");
    ClickAndWait(dialog, "sendMakerHalf");
    EXPECT_EQ(answers.Texts(), QStringList{FromUtf8(damaged)});
  }
  // The backup names it and offers to replace the backup; declined, nothing changes.
  {
    ModalScript answers;
    // Ok dismisses the damage message, and No declines the overwrite.
    answers.Press("ButtonOk").Press("ButtonNo");
    ClickAndWait(dialog, "createBackup");
    EXPECT_EQ(answers.Texts(),
              (QStringList{FromUtf8(damaged), Text(TextId::AskOverwriteKeyBackup)}));
  }
  EXPECT_TRUE(MailArgs().empty()) << "a damaged half never goes out";
  EXPECT_EQ(Bytes(paths.userHalf), user);
  EXPECT_EQ(Bytes(OwnPrivateKey()), privateKey);
  // No staged half was left behind in the folder.
  for (const auto& entry : fs::directory_iterator(alice.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find(".vbky") == std::string::npos || entry.path() == paths.userHalf ||
                entry.path() == paths.makerHalf)
        << name;
  }
}

TEST_F(KeyBackupWindowTest, ARepairRequestMailsTheUsersHalfWhichStays) {
  gui::CKeyBackupDlg dialog(alice.path());
  dialog.show();
  const HalfKeyPaths paths = Paths();
  {
    ModalScript answers;
    // No backup has been made yet, so no user half exists: the window only reports this and mails
    // nothing.
    answers.Press("ButtonOk");
    ClickAndWait(dialog, "requestRepair");
    EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::UserHalfKeyMissing)});
    EXPECT_TRUE(MailArgs().empty());
  }
  {
    ModalScript answers;
    answers.Press("ButtonNo");
    ClickAndWait(dialog, "createBackup");
  }
  const std::vector<uint8_t> user = Bytes(paths.userHalf);
  {
    ModalScript answers;
    // Declining the request question stops the request before anything is mailed.
    answers.Press("ButtonNo");  // the fee notice, declined
    ClickAndWait(dialog, "requestRepair");
    EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::AskRequestKeyRecovery)});
    EXPECT_TRUE(MailArgs().empty());
  }
  ModalScript answers;
  answers.Press("ButtonYes").Press("ButtonOk");
  ClickAndWait(dialog, "requestRepair");
  EXPECT_TRUE(answers.Done());
  const std::vector<std::string> args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--subject"), std::vector<std::string>{"鍵の修復依頼です"});
  EXPECT_EQ(
      ValuesAfter(args, "--body"),
      std::vector<std::string>{"修復用の半鍵を送信します。\nインストールID: " + InstallationId()});
  // The user's half goes as a container in the same numbered outbox folder, and the half file
  // itself is kept unchanged.
  EXPECT_EQ(ValuesAfter(args, "--attach"),
            std::vector<std::string>{FirstContainer(paths.userHalf).string()});
  EXPECT_EQ(Bytes(paths.userHalf), user);
}

TEST_F(KeyBackupWindowTest, TheRepairWindowOfTheRSwitchMailsTheKeyFragment) {
  gui::CHalvernDlg main(alice.path());
  QSignalSpy help(&main, &gui::CHalvernDlg::HelpRequested);
  const fs::path fragment = alice / "keyFragment.vbky";
  Write(fragment, "fragment");
  bool done = false;
  ModalScript answers;
  // ShowKeyRepair runs modally, and each step answers the next modal in order. On the repair
  // window the test checks its texts and clicks ReadMe. The message box that follows gets Ok,
  // which counts as one help request. Back on the repair window the test clicks Yes.
  answers
      .Then([&](QWidget* modal) {
        auto* window = qobject_cast<gui::CKeyRepairDlg*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("鍵の修復依頼"));
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("repairText"))->text(),
                  QStringLiteral(
                      "鍵の修復依頼をして公開鍵と秘密鍵の復元を行いますか(メールソフト起動)？"));
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("fragmentFile"))->text(),
                  FileText(fragment));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("repairReadMe")),
                          Qt::LeftButton);
      })
      .Press("ButtonOk")  // "Read meを表示します"
      .Then([](QWidget* modal) {
        // Back on the repair window: Yes.
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("repairYes")),
                          Qt::LeftButton);
      });
  // The callback must have run by the time ShowKeyRepair returns, because done is checked right
  // after it.
  main.ShowKeyRepair([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(help.count(), 1);
  EXPECT_EQ(answers.Texts().value(0), Text(TextId::ShowReadMe));
  const std::vector<std::string> args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--subject"), std::vector<std::string>{"[鍵の修復依頼]"});
  EXPECT_EQ(
      ValuesAfter(args, "--body"),
      std::vector<std::string>{"鍵の修復依頼です。\n公開鍵と秘密鍵の復元用ファイルを送信します。"});
  // Unlike the backup halves, the fragment file is attached itself, not wrapped in a container.
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{fragment.string()});
  EXPECT_TRUE(fs::exists(fragment)) << "the fragment goes as it is and stays";
}

TEST_F(KeyBackupWindowTest, TheWindowsReTextAtOnceOnALanguageSwitch) {
  gui::CKeyBackupDlg backup(alice.path());
  backup.show();
  gui::CKeyRepairDlg repair(alice.path());
  repair.show();
  // Switching the language retexts the open windows at once, including the labels' accessible
  // names, without reopening them.
  gui::ApplyUiLanguage(Language::English);
  EXPECT_EQ(backup.windowTitle(), QStringLiteral("Key backup"));
  EXPECT_EQ(Button(backup, "createBackup")->text(), QStringLiteral("Make &backup"));
  // No backup was made in this test, so the user's half is shown as absent.
  EXPECT_TRUE(Shown(backup, "userHalfFile").endsWith(QStringLiteral("(none)")));
  EXPECT_EQ(backup.findChild<QLabel*>(QStringLiteral("userHalfFile"))->accessibleName(),
            QStringLiteral("Your half key:"));
  EXPECT_EQ(repair.windowTitle(), QStringLiteral("Key repair request"));
  EXPECT_EQ(Button(repair, "repairReadMe")->text(),
            QStringLiteral("If the &mail program does not start"));
  gui::ApplyUiLanguage(Language::Japanese);
  EXPECT_EQ(Button(backup, "createBackup")->text(), QStringLiteral("バックアップを作成(&B)"));
  EXPECT_EQ(Button(repair, "repairYes")->text(), QStringLiteral("はい(&Y)"));
}

}  // namespace
}  // namespace sorvane::test
