/*
 * Tests of CKeyBackup: creating the two halves of a private-key file, offering to send the maker's
 * half, overwriting an earlier backup and sending the user's half for repair. Each test scripts
 * the user's yes/no answers on a RecordingUserInterface and drives FakeOperations, then checks the
 * returned outcome, the questions and messages shown, the exact order of recorded encrypt, mail
 * and wipe calls, and which files remain. ExpectHalvesGiveBackTheKey rebuilds the key from the
 * halves on disk with the same evaluation points to show a pair is sound. FileState snapshots show
 * that files meant to be left alone were not rewritten.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "backup/EvaluationPoints.h"
#include "backup/HalfKeyFile.h"
#include "backup/KeyBackup.h"
#include "backup/KeyHalves.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::CallFor;
using test::FakeOperations;
using test::kTestInstallationId;
using test::kTestMailbox;
using test::RandomBytes;
using test::ReadAll;
using test::RecordingUserInterface;
using test::TempDir;
using test::WriteAll;

// The bytes and modification time of a file, to show it was not touched.
struct FileState {
  std::vector<uint8_t> bytes;
  struct timespec modified {};
  ino_t inode = 0;
  // The inode is compared as well as bytes and modification time, so a file replaced by a new one
  // with the same content still counts as changed.
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && inode == o.inode;
  }
};

FileState StateOf(const std::filesystem::path& file) {
  FileState state;
  state.bytes = ReadAll(file);
  struct stat st {};
  // A missing file fails this expectation but still returns a state, with whatever ReadAll gave
  // back for the bytes.
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  state.modified = st.st_mtim;
  state.inode = st.st_ino;
  return state;
}

std::filesystem::path WithZqf(std::filesystem::path file) {
  file += ".zqf";
  return file;
}

class KeyBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyFile_ = dir_ / "own.vpri";
    // Random bytes of the 648-byte private-key size stand in for the key file; the backup only
    // splits and rebuilds bytes, so their content does not matter.
    key_ = RandomBytes(648);
    WriteAll(keyFile_, key_);
  }

  CKeyBackup Make(const std::string& id = kTestInstallationId) {
    KeyBackupSetup setup;
    setup.appFolder = dir_.path();
    setup.installationId = id;
    setup.privateKeyFile = keyFile_;
    setup.recoveryMailbox = kTestMailbox;
    // The watched half is always named from kTestInstallationId, even when the backup is made with
    // another identifier.
    ops_.watchedHalf = dir_ / (std::string(kTestInstallationId) + "_qm.vbky");
    // ops_.Make() is called here, so flags set on ops_ after Make() still count, because the
    // lambdas read them when they are called.
    return CKeyBackup(ui_, setup, ops_.Make());
  }

  // The halves on disk give back the key file.
  void ExpectHalvesGiveBackTheKey(const HalfKeyPaths& paths) {
    CBigNum userPoint;
    ASSERT_TRUE(UserEvaluationPoint(kTestInstallationId, userPoint));
    // The maker's point is fixed while the user's point comes from the installation identifier, so
    // the halves only recombine with the same identifier.
    const CKeySplitter splitter(MakerEvaluationPoint(), userPoint);
    const RecoverResult result =
        RecoverPrivateKeyFile(paths.makerHalf, paths.userHalf, splitter, dir_ / "back.vpri", 648);
    ASSERT_EQ(result.status, RecoverStatus::Ok);
    EXPECT_EQ(ReadAll(dir_ / "back.vpri"), key_);
    // The rebuilt file is removed so later checks on the folder's contents do not see it.
    std::filesystem::remove(dir_ / "back.vpri");
  }

  TempDir dir_;
  std::filesystem::path keyFile_;
  std::vector<uint8_t> key_;
  RecordingUserInterface ui_;
  FakeOperations ops_;
};

TEST_F(KeyBackupTest, NewBackupWithoutSending) {
  CKeyBackup backup = Make();
  // One answer: no to sending, so the only question asked is whether to send the new backup.
  ui_.yesNoAnswers = {false};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{Tr(TextId::AskSendNewKeyBackup)});
  EXPECT_TRUE(ui_.messages.empty());
  // Without sending, none of the operations is called, not even the encryption.
  EXPECT_TRUE(ops_.calls.empty());
  EXPECT_EQ(backup.Paths().userHalf, dir_ / (std::string(kTestInstallationId) + "_user.vbky"));
  EXPECT_EQ(backup.Paths().makerHalf, dir_ / (std::string(kTestInstallationId) + "_qm.vbky"));
  ExpectHalvesGiveBackTheKey(backup.Paths());
  EXPECT_EQ(ReadAll(keyFile_), key_) << "the private-key file was changed";
}

TEST_F(KeyBackupTest, NewBackupSentThenMakersHalfAndContainerAreWiped) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  ui_.yesNoAnswers = {true};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::CreatedAndSent);

  const auto container = WithZqf(paths.makerHalf);
  // The maker's half is wiped before the container, and both wipes come after the mail.
  EXPECT_EQ(ops_.calls, (std::vector<std::string>{CallFor("encrypt", paths.makerHalf), "mail",
                                                  CallFor("wipe", paths.makerHalf),
                                                  CallFor("wipe", container)}));
  ASSERT_EQ(ops_.mails.size(), 1u);
  const BackupMail& mail = ops_.mails[0];
  EXPECT_EQ(mail.recipient, kTestMailbox);
  EXPECT_EQ(mail.subject, Tr(TextId::MailSubjectKeyBackup));
  EXPECT_EQ(mail.subject, "鍵のバックアップを送信します");
  EXPECT_EQ(mail.body, std::string("バックアップ用の半鍵を送信します。\n") +
                           TrFormat(TextId::MailBodyInstallationId, kTestInstallationId));
  EXPECT_NE(mail.body.find(kTestInstallationId), std::string::npos);
  EXPECT_EQ(mail.attachments, std::vector<std::filesystem::path>{container});
  // The half was still there when the mail went out; only after that is it gone.
  EXPECT_EQ(ops_.halfExistedAtMail, std::vector<bool>{true});
  EXPECT_FALSE(std::filesystem::exists(paths.makerHalf));
  EXPECT_FALSE(std::filesystem::exists(container));
  EXPECT_TRUE(std::filesystem::exists(paths.userHalf));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(KeyBackupTest, FailedEncryptionWipesNothing) {
  CKeyBackup backup = Make();
  ops_.encryptSucceeds = false;
  ui_.yesNoAnswers = {true};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::CreatedSendFailed);
  // The encryption fails before any container exists, so the mail and both wipes are skipped and
  // both halves stay usable.
  EXPECT_EQ(ops_.calls, std::vector<std::string>{CallFor("encrypt", backup.Paths().makerHalf)});
  ExpectHalvesGiveBackTheKey(backup.Paths());
}

TEST_F(KeyBackupTest, FailedMailKeepsTheMakersHalfForTheNextAttempt) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  ops_.mailSucceeds = false;
  ui_.yesNoAnswers = {true};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::CreatedSendFailed);
  // Only the container made for the mail goes.
  EXPECT_EQ(ops_.calls, (std::vector<std::string>{CallFor("encrypt", paths.makerHalf), "mail",
                                                  CallFor("wipe", WithZqf(paths.makerHalf))}));
  ExpectHalvesGiveBackTheKey(paths);

  // The next backup offers to send the half that is still there, and sends it.
  ops_.mailSucceeds = true;
  ops_.calls.clear();
  const FileState userHalf = StateOf(paths.userHalf);
  ui_.questions.clear();
  ui_.yesNoAnswers = {true};
  // With the maker's half still present, CreateBackup offers to send that pending half instead of
  // making a new pair.
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::PendingSent);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{Tr(TextId::AskSendPendingKeyBackup)});
  EXPECT_EQ(ops_.calls, (std::vector<std::string>{CallFor("encrypt", paths.makerHalf), "mail",
                                                  CallFor("wipe", paths.makerHalf),
                                                  CallFor("wipe", WithZqf(paths.makerHalf))}));
  // The user's half keeps its bytes, modification time and inode, showing no new pair was written.
  EXPECT_TRUE(StateOf(paths.userHalf) == userHalf) << "no new halves were to be made";
}

TEST_F(KeyBackupTest, ContainerStaysWhileAMailProgramHoldsIt) {
  // The mail program reads the attachment when the user sends: the half goes, the container
  // must stay, and the user is told where it is. Repair sends keep the user's half as well.
  for (const HalfKeyKind kind : {HalfKeyKind::Backup, HalfKeyKind::Repair}) {
    SCOPED_TRACE(kind == HalfKeyKind::Backup ? "backup" : "repair");
    const std::filesystem::path half = dir_ / "half.vbky";
    WriteAll(half, {1, 2, 3, 4});
    // The fakes are reset by assignment, so the object keeps its address and the this captured by
    // the next Make() stays valid.
    ops_ = FakeOperations{};
    ops_.mailProgramTakesIt = true;
    ui_.messages.clear();
    CKeyBackup taking = Make();
    EXPECT_EQ(taking.SendHalf(half, kind), SendOutcome::SentContainerKept);
    std::vector<std::string> expected{CallFor("encrypt", half), "mail"};
    // Only a backup send wipes the half; a repair send keeps the user's half, and the container is
    // never wiped while a mail program holds it.
    if (kind == HalfKeyKind::Backup) expected.push_back(CallFor("wipe", half));
    EXPECT_EQ(ops_.calls, expected);
    EXPECT_EQ(std::filesystem::exists(half), kind == HalfKeyKind::Repair);
    EXPECT_EQ(taking.KeptContainer(), WithZqf(half));
    EXPECT_TRUE(std::filesystem::exists(WithZqf(half)));
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{TrFormat(TextId::KeyBackupContainerKept,
                                                                    WithZqf(half).c_str())});
    std::filesystem::remove(half);
    std::filesystem::remove(WithZqf(half));
  }
}

TEST_F(KeyBackupTest, PendingHalfKeptWhenTheUserDoesNotSend) {
  CKeyBackup backup = Make();
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  const FileState user = StateOf(backup.Paths().userHalf);
  const FileState maker = StateOf(backup.Paths().makerHalf);
  ui_.yesNoAnswers = {false};
  // Declining to send a pending half gives PendingKept and leaves both halves untouched.
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::PendingKept);
  EXPECT_TRUE(StateOf(backup.Paths().userHalf) == user);
  EXPECT_TRUE(StateOf(backup.Paths().makerHalf) == maker);
  EXPECT_TRUE(ops_.calls.empty());
}

TEST_F(KeyBackupTest, DecliningTheOverwriteLeavesBothPathsUntouched) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  // The maker's half went away (sent earlier); the user's half stays.
  std::filesystem::remove(paths.makerHalf);
  const FileState user = StateOf(paths.userHalf);

  ui_.questions.clear();
  ui_.yesNoAnswers = {false};
  // Only the user's half is left, so the backup asks about overwriting instead of offering to
  // send, and a no stops it.
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::OverwriteDeclined);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{Tr(TextId::AskOverwriteKeyBackup)});
  EXPECT_EQ(
      Tr(TextId::AskOverwriteKeyBackup),
      std::string("鍵のバックアップが既に存在します。鍵のバックアップファイルを上書きしますか？"));
  EXPECT_TRUE(StateOf(paths.userHalf) == user);
  EXPECT_FALSE(std::filesystem::exists(paths.makerHalf));
  EXPECT_TRUE(ops_.calls.empty());
  // Nothing else appeared in the folder either (no staged files).
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // own.vpri and the user's half
}

TEST_F(KeyBackupTest, AcceptingTheOverwriteWipesTheOldHalfAndMakesANewPair) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  std::filesystem::remove(paths.makerHalf);
  const std::vector<uint8_t> oldUser = ReadAll(paths.userHalf);

  // Answers in order: yes to overwriting, then no to sending the new pair.
  ui_.yesNoAnswers = {true, false};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  // The old user's half is wiped once before the new pair is written; the maker's half is already
  // gone, so it gets no wipe.
  EXPECT_EQ(ops_.calls, std::vector<std::string>{CallFor("wipe", paths.userHalf)});
  EXPECT_NE(ReadAll(paths.userHalf), oldUser);
  ExpectHalvesGiveBackTheKey(paths);
}

TEST_F(KeyBackupTest, ADamagedPendingHalfIsNamedAndNeverSentAndTheBackupMayBeReplaced) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  // The kept maker's half was damaged since (cut short).
  WriteAll(paths.makerHalf, {8, 0, 0, 0, 0, 0, 0, 0, 1, 2});
  const FileState user = StateOf(paths.userHalf);
  const FileState maker = StateOf(paths.makerHalf);
  const std::string damaged = HalfKeyStatusText(HalfKeyStatus::CountBeyondFile, paths.makerHalf);

  // Declined: both stay as they are, nothing goes out.
  ui_.messages.clear();
  ui_.questions.clear();
  ui_.yesNoAnswers = {false};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::OverwriteDeclined);
  // The damaged half is named to the user before the overwrite question, and it is not offered for
  // sending.
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{damaged});
  EXPECT_EQ(ui_.questions, std::vector<std::string>{Tr(TextId::AskOverwriteKeyBackup)});
  EXPECT_TRUE(StateOf(paths.userHalf) == user);
  EXPECT_TRUE(StateOf(paths.makerHalf) == maker);
  EXPECT_TRUE(ops_.calls.empty());

  // Accepted: both old halves are wiped and a sound pair replaces them.
  ui_.yesNoAnswers = {true, false};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  // Accepting wipes the user's half first, then the damaged maker's half, before the new pair is
  // written.
  EXPECT_EQ(ops_.calls, (std::vector<std::string>{CallFor("wipe", paths.userHalf),
                                                  CallFor("wipe", paths.makerHalf)}));
  ExpectHalvesGiveBackTheKey(paths);
}

TEST_F(KeyBackupTest, OverwriteThatCannotMakeNewHalvesKeepsTheOldOne) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  std::filesystem::remove(paths.makerHalf);
  const FileState user = StateOf(paths.userHalf);
  // Removing the key file makes new halves impossible, so the overwrite must fail without wiping
  // the old user's half.
  std::filesystem::remove(keyFile_);

  ui_.yesNoAnswers = {true};
  // One yes is enough: the backup fails before it would ask about sending.
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::Failed);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{Tr(TextId::KeyBackupCreateFailed)});
  EXPECT_TRUE(StateOf(paths.userHalf) == user);
  EXPECT_TRUE(ops_.calls.empty());
}

TEST_F(KeyBackupTest, MissingKeyFileOrUnusableIdentifierFails) {
  // The key file is removed before the backup is made, so the first CreateBackup fails and writes
  // neither half.
  std::filesystem::remove(keyFile_);
  CKeyBackup backup = Make();
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::Failed);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "鍵のバックアップファイルの生成に失敗しました。");
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Warning);
  EXPECT_FALSE(std::filesystem::exists(backup.Paths().userHalf));
  EXPECT_FALSE(std::filesystem::exists(backup.Paths().makerHalf));

  WriteAll(keyFile_, key_);
  ui_.messages.clear();
  CKeyBackup escaping = Make("../outside");
  // An identifier that leads out of the app folder yields empty half paths, and CreateBackup fails
  // without asking anything.
  EXPECT_TRUE(escaping.Paths().userHalf.empty());
  EXPECT_EQ(escaping.CreateBackup(), CreateBackupOutcome::Failed);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{Tr(TextId::KeyBackupCreateFailed)});
  EXPECT_TRUE(ui_.questions.empty());
}

TEST_F(KeyBackupTest, WipeFailureIsReportedButTheMailStillCounts) {
  CKeyBackup backup = Make();
  // Every wipe fails, yet the outcome is still CreatedAndSent because the mail was handed over.
  ops_.wipeSucceeds = false;
  ui_.yesNoAnswers = {true};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::CreatedAndSent);
  const std::string half = backup.Paths().makerHalf.string();
  const std::string container = WithZqf(backup.Paths().makerHalf).string();
  EXPECT_EQ(ui_.MessageTexts(),
            (std::vector<std::string>{TrFormat(TextId::WipeFailed, half.c_str()),
                                      TrFormat(TextId::WipeFailed, container.c_str())}));
}

TEST_F(KeyBackupTest, SendingWithoutTheOperationsIsRefusedAndKeepsTheHalf) {
  KeyBackupSetup setup{dir_.path(), kTestInstallationId, keyFile_, kTestMailbox};
  // Default-constructed operations have no encryption or mail to call, so the send is refused and
  // the maker's half stays on disk.
  CKeyBackup backup(ui_, setup, KeyBackupOperations{});
  ui_.yesNoAnswers = {true};
  EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::CreatedSendFailed);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{Tr(TextId::KeyBackupSendUnavailable)});
  EXPECT_TRUE(std::filesystem::exists(backup.Paths().makerHalf));
}

TEST_F(KeyBackupTest, RepairRequestSendsTheUsersHalfAndKeepsIt) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  const FileState user = StateOf(paths.userHalf);

  ui_.questions.clear();
  ui_.yesNoAnswers = {true};
  EXPECT_EQ(backup.RequestRepair(), RepairRequestOutcome::Sent);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{Tr(TextId::AskRequestKeyRecovery)});
  const auto container = WithZqf(paths.userHalf);
  // Only the container is wiped after a repair send; the user's half itself is encrypted and
  // mailed but kept.
  EXPECT_EQ(ops_.calls, (std::vector<std::string>{CallFor("encrypt", paths.userHalf), "mail",
                                                  CallFor("wipe", container)}));
  ASSERT_EQ(ops_.mails.size(), 1u);
  EXPECT_EQ(ops_.mails[0].subject, "鍵の修復依頼です");
  EXPECT_EQ(ops_.mails[0].body, std::string("修復用の半鍵を送信します。\n") +
                                    TrFormat(TextId::MailBodyInstallationId, kTestInstallationId));
  EXPECT_EQ(ops_.mails[0].recipient, kTestMailbox);
  EXPECT_EQ(ops_.mails[0].attachments, std::vector<std::filesystem::path>{container});
  EXPECT_TRUE(StateOf(paths.userHalf) == user);
}

TEST_F(KeyBackupTest, RepairRequestRefusalsAndDecline) {
  CKeyBackup backup = Make();
  const HalfKeyPaths paths = backup.Paths();
  // No user's half.
  EXPECT_EQ(backup.RequestRepair(), RepairRequestOutcome::HalfMissing);
  EXPECT_EQ(ui_.MessageTexts(),
            std::vector<std::string>{"秘密分散された自己鍵が所定の位置にありません"});

  // A damaged user's half: said so, nothing asked or sent.
  WriteAll(paths.userHalf, {200, 0, 0, 0, 0, 0, 0, 0, 1, 2});
  ui_.messages.clear();
  EXPECT_EQ(backup.RequestRepair(), RepairRequestOutcome::HalfDamaged);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{TrFormat(
                                    TextId::HalfKeyFileDamaged, paths.userHalf.string().c_str())});
  EXPECT_TRUE(ui_.questions.empty());

  // Declined.
  std::filesystem::remove(paths.userHalf);
  // The damaged half is removed first so CreateBackup makes a fresh pair instead of asking about
  // an overwrite.
  ui_.yesNoAnswers = {false};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
  ui_.yesNoAnswers = {false};
  EXPECT_EQ(backup.RequestRepair(), RepairRequestOutcome::Declined);
  EXPECT_TRUE(ops_.calls.empty());

  // Encryption fails: nothing mailed, nothing wiped.
  ops_.encryptSucceeds = false;
  ui_.yesNoAnswers = {true};
  // With encryption failing the repair request reports SendFailed, records only the encrypt call
  // and keeps the user's half.
  EXPECT_EQ(backup.RequestRepair(), RepairRequestOutcome::SendFailed);
  EXPECT_EQ(ops_.calls, std::vector<std::string>{CallFor("encrypt", paths.userHalf)});
  EXPECT_TRUE(std::filesystem::exists(paths.userHalf));
}

}  // namespace
}  // namespace sorvane
