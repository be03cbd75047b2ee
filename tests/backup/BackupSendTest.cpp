// Key backup with the real operations: the half is encrypted for the maker's key (the
// test-only maker key in place of the built-in one), handed to a recorder script standing in
// for the mail program or saved as a draft, and wiped by the rule of each outcome. What the
// maker receives must decrypt with the maker's private key to exactly the half-key file.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backup/EvaluationPoints.h"
#include "backup/KeyBackup.h"
#include "backup/KeyHalves.h"
#include "backup/MakerHandOff.h"
#include "core/container/DecryptionJob.h"
#include "core/crypto/KeyPairMaker.h"
#include "core/keystore/BuiltInKeys.h"
#include "core/keystore/KeyManager.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/MailRecording.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

using test::kTestInstallationId;
using test::kTestMailbox;
using test::ReadAll;
using test::RecordedMailArgs;
using test::RecordingUserInterface;
using test::TempDir;
using test::ValuesAfter;
using test::WriteAll;
using test::WriteMailRecorder;

// The test-only maker key pair of the key store tests.
fs::path KeystoreData() { return fs::path(SORVANE_TESTS_ROOT) / "core" / "keystore" / "data"; }

const fs::path kTestMakerPublic = KeystoreData() / "test_only_maker_key_DO_NOT_SHIP.vpub";
const fs::path kTestMakerPrivate = KeystoreData() / "test_only_maker_key_DO_NOT_SHIP.vpri";

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::vector<uint8_t> DecodeBase64(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n') clean += c;
  std::vector<uint8_t> out(clean.size());
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (n < 0) return {};
  size_t pad = 0;
  if (!clean.empty() && clean.back() == '=') ++pad;
  if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// The base64 content of the draft's attachment part (the part with a file name).
std::vector<uint8_t> DraftAttachment(const fs::path& draft, std::string* fileName) {
  const std::vector<uint8_t> bytes = ReadAll(draft);
  const std::string text(bytes.begin(), bytes.end());
  const size_t disposition = text.find("attachment");
  if (disposition == std::string::npos) return {};
  const size_t name = text.find("filename=\"", disposition);
  if (name != std::string::npos && fileName != nullptr) {
    const size_t end = text.find('"', name + 10);
    *fileName = text.substr(name + 10, end - name - 10);
  }
  size_t start = text.find("\r\n\r\n", disposition);
  size_t skip = 4;
  if (start == std::string::npos) {
    start = text.find("\n\n", disposition);
    skip = 2;
  }
  if (start == std::string::npos) return {};
  start += skip;
  const size_t end = text.find("--", start);
  return DecodeBase64(
      text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

class BackupSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadBuiltInKeyOverride(kMakerSupportKeyId, kTestMakerPublic));
    CKeyPairMaker maker;
    ASSERT_TRUE(maker.GenerateKeyPair());
    ASSERT_TRUE(maker.ExportPublicKey(ownPublic_));
    ASSERT_TRUE(maker.ExportPrivateKey(ownPrivate_));
    ownKey_ = ReadAll(ownPrivate_);

    WriteMailRecorder(script_, recorded_, captured_);
    handOff_.appFolder = app_.path();
    handOff_.ownPublicKey = ownPublic_;
    handOff_.ownPrivateKey = ownPrivate_;
    handOff_.ownName = "Alice";
    handOff_.ownMail = "alice@example.jp";
    handOff_.mail.command = {"/bin/sh", script_.string()};
    handOff_.mail.draftFolder = app_ / "drafts";
  }
  void TearDown() override { ClearBuiltInKeyOverrides(); }

  static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

  CKeyBackup Make() {
    KeyBackupSetup setup;
    setup.appFolder = app_.path();
    setup.installationId = kTestInstallationId;
    setup.privateKeyFile = ownPrivate_;
    setup.recoveryMailbox = kTestMailbox;
    return CKeyBackup(ui_, setup, MakeKeyBackupOperations(ui_, handOff_));
  }

  // Makes both halves without sending; returns the maker's half bytes.
  std::vector<uint8_t> MakeHalves(CKeyBackup& backup) {
    ui_.yesNoAnswers = {false};
    EXPECT_EQ(backup.CreateBackup(), CreateBackupOutcome::Created);
    ui_.questions.clear();
    return ReadAll(backup.Paths().makerHalf);
  }

  std::vector<std::string> RecordedArgs() const { return RecordedMailArgs(recorded_); }

  // Decrypts container as the maker (test-only private key); the plaintext, or empty.
  std::vector<uint8_t> OpenAsMaker(const fs::path& container, const std::string& expectedName) {
    const fs::path out = work_ / "opened";
    fs::create_directories(out);
    RecordingUserInterface makerUi;
    CDecryptionJob job(makerUi);
    DecryptionRequest request;
    request.containers = {container};
    request.publicKeyFile = kTestMakerPublic;
    request.privateKeyFile = kTestMakerPrivate;
    request.destinationFolder = out;
    request.keepStoredNames = true;
    const DecryptionResult result = job.Run(request);
    EXPECT_EQ(result.doneCount, 1u) << testing::PrintToString(makerUi.MessageTexts());
    if (result.doneCount != 1) return {};
    EXPECT_EQ(result.containers[0].output, out / expectedName);
    EXPECT_EQ(result.lastSenderName, "Alice");
    EXPECT_TRUE(result.containers[0].hasSender);
    EXPECT_EQ(result.containers[0].senderMail, "alice@example.jp");
    std::vector<uint8_t> plain = ReadAll(result.containers[0].output);
    fs::remove_all(out);
    return plain;
  }

  std::string MakerHalfName() const { return std::string(kTestInstallationId) + "_qm.vbky"; }
  fs::path OutboxSlot(int n) const { return BackupOutboxFolder(app_.path()) / std::to_string(n); }

  TempDir app_;
  TempDir work_;
  fs::path ownPublic_ = work_ / "alice.vpub";
  fs::path ownPrivate_ = work_ / "alicePrivate.vpri";
  std::vector<uint8_t> ownKey_;
  fs::path script_ = work_ / "record-mail.sh";
  fs::path recorded_ = work_ / "mail-args";
  fs::path captured_ = work_ / "captured";
  MakerHandOffSetup handOff_;
  RecordingUserInterface ui_;
};

TEST_F(BackupSendTest, MailProgramGetsTheEncryptedHalfWhichStaysUntilTheOutboxIsCleared) {
  CKeyBackup backup = Make();
  ui_.yesNoAnswers = {true};
  ASSERT_EQ(backup.CreateBackup(), CreateBackupOutcome::CreatedAndSent)
      << testing::PrintToString(ui_.MessageTexts());

  // The mail: the recovery mailbox, the backup subject, the body naming the installation,
  // and one attachment, the container in the first send folder of the outbox.
  const std::vector<std::string> args = RecordedArgs();
  const fs::path container = OutboxSlot(1) / (MakerHalfName() + ".zqf");
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{"鍵のバックアップを送信します"});
  EXPECT_EQ(
      ValuesAfter(args, "--body"),
      std::vector<std::string>{std::string("バックアップ用の半鍵を送信します。\nインストールID: ") +
                               kTestInstallationId});
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{container.string()});
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back(), kTestMailbox);

  // The maker's half is gone, the user's half stays; the container stays for the mail
  // program, and the user is told so.
  EXPECT_FALSE(Exists(backup.Paths().makerHalf));
  EXPECT_TRUE(Exists(backup.Paths().userHalf));
  EXPECT_EQ(backup.KeptContainer(), container);
  ASSERT_TRUE(Exists(container));
  EXPECT_EQ(ReadAll(container), ReadAll(captured_ / container.filename()));
  // The only message is where the container waits (no count of encrypted files).
  EXPECT_EQ(ui_.MessageTexts(),
            std::vector<std::string>{TrFormat(TextId::KeyBackupContainerKept, container.c_str())});

  // What the maker receives, decrypted, and the user's half give back the private key.
  const std::vector<uint8_t> makerHalf =
      OpenAsMaker(captured_ / container.filename(), MakerHalfName());
  ASSERT_FALSE(makerHalf.empty());
  WriteAll(work_ / "received_qm.vbky", makerHalf);
  CBigNum userPoint;
  ASSERT_TRUE(UserEvaluationPoint(kTestInstallationId, userPoint));
  const CKeySplitter splitter(MakerEvaluationPoint(), userPoint);
  const RecoverResult recovered =
      RecoverPrivateKeyFile(work_ / "received_qm.vbky", backup.Paths().userHalf, splitter,
                            work_ / "back.vpri", ownKey_.size());
  ASSERT_EQ(recovered.status, RecoverStatus::Ok);
  EXPECT_EQ(ReadAll(work_ / "back.vpri"), ownKey_);

  // A repair while the first container still waits goes into a folder of its own; the user's
  // half stays.
  ui_.yesNoAnswers = {true};
  const std::vector<uint8_t> userHalf = ReadAll(backup.Paths().userHalf);
  ASSERT_EQ(backup.RequestRepair(), RepairRequestOutcome::Sent);
  const fs::path repairContainer =
      OutboxSlot(2) / (std::string(kTestInstallationId) + "_user.vbky.zqf");
  EXPECT_EQ(ValuesAfter(RecordedArgs(), "--subject"), std::vector<std::string>{"鍵の修復依頼です"});
  EXPECT_EQ(ValuesAfter(RecordedArgs(), "--attach"),
            std::vector<std::string>{repairContainer.string()});
  EXPECT_EQ(ReadAll(backup.Paths().userHalf), userHalf);
  EXPECT_TRUE(Exists(container));
  EXPECT_EQ(OpenAsMaker(repairContainer, std::string(kTestInstallationId) + "_user.vbky"),
            userHalf);

  // Clearing the outbox wipes both containers and their folders.
  std::vector<fs::path> failed;
  const std::vector<fs::path> wiped = ClearBackupOutbox(app_.path(), failed);
  EXPECT_EQ(wiped, (std::vector<fs::path>{container, repairContainer}));
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(fs::is_empty(BackupOutboxFolder(app_.path())));
}

TEST_F(BackupSendTest, DraftHoldsTheEncryptedHalfAndEverythingElseIsWiped) {
  CKeyBackup backup = Make();
  const std::vector<uint8_t> half = MakeHalves(backup);
  WriteAll(script_, Bytes("exit 3\n"));  // no mail program, as xdg-email reports it

  EXPECT_EQ(backup.SendHalf(backup.Paths().makerHalf, HalfKeyKind::Backup), SendOutcome::Sent);
  EXPECT_FALSE(Exists(backup.Paths().makerHalf));
  EXPECT_TRUE(backup.KeptContainer().empty());
  EXPECT_FALSE(Exists(OutboxSlot(1)));  // container wiped, its folder removed

  std::vector<fs::path> drafts;
  for (const auto& entry : fs::directory_iterator(app_ / "drafts")) drafts.push_back(entry.path());
  ASSERT_EQ(drafts.size(), 1u);
  std::string attachedName;
  const std::vector<uint8_t> attached = DraftAttachment(drafts[0], &attachedName);
  EXPECT_EQ(attachedName, MakerHalfName() + ".zqf");
  ASSERT_FALSE(attached.empty());
  WriteAll(work_ / attachedName, attached);
  EXPECT_EQ(OpenAsMaker(work_ / attachedName, MakerHalfName()), half);
}

TEST_F(BackupSendTest, FailedMailKeepsTheHalfAndLeavesNoContainer) {
  CKeyBackup backup = Make();
  const std::vector<uint8_t> half = MakeHalves(backup);
  WriteAll(script_, Bytes("exit 3\n"));
  WriteAll(work_ / "not-a-folder", Bytes("x"));
  handOff_.mail.draftFolder = work_ / "not-a-folder" / "drafts";  // the draft cannot be written
  CKeyBackup failing = Make();

  EXPECT_EQ(failing.SendHalf(failing.Paths().makerHalf, HalfKeyKind::Backup),
            SendOutcome::MailFailed);
  EXPECT_EQ(ReadAll(failing.Paths().makerHalf), half);
  EXPECT_FALSE(Exists(OutboxSlot(1)));
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::MailNotSent)));

  // The next backup offers to send the pending half again.
  ui_.yesNoAnswers = {false};
  EXPECT_EQ(failing.CreateBackup(), CreateBackupOutcome::PendingKept);
  EXPECT_EQ(ui_.questions.back(), Tr(TextId::AskSendPendingKeyBackup));
}

TEST_F(BackupSendTest, WithoutOwnKeyPairNothingIsEncryptedOrMailed) {
  CKeyBackup backup = Make();
  const std::vector<uint8_t> half = MakeHalves(backup);
  handOff_.ownPublicKey = work_ / "missing.vpub";
  CKeyBackup noKeys = Make();

  EXPECT_EQ(noKeys.SendHalf(noKeys.Paths().makerHalf, HalfKeyKind::Backup),
            SendOutcome::EncryptFailed);
  EXPECT_EQ(ReadAll(noKeys.Paths().makerHalf), half);
  EXPECT_FALSE(Exists(recorded_));
  EXPECT_FALSE(Exists(BackupOutboxFolder(app_.path())));
  EXPECT_EQ(ui_.MessageTexts().back(), Tr(TextId::KeyBackupNoOwnKeyPair));
}

TEST_F(BackupSendTest, AttachmentThatVanishedFailsTheHandOff) {
  BackupMail mail =
      HalfKeyMail(HalfKeyKind::Backup, work_ / "gone.zqf", kTestMailbox, kTestInstallationId);
  EXPECT_EQ(HandOverBackupMail(ui_, handOff_.mail, mail), MailHandOff::Failed);
  EXPECT_FALSE(Exists(recorded_));
  EXPECT_EQ(ui_.MessageTexts().back(),
            TrFormat(TextId::KeyBackupAttachmentMissing, (work_ / "gone.zqf").c_str()));
}

// A key store configured from the settings holds no personal data until its folder is opened;
// the hand-off made from it still names the owner as the sender, like every other container.
TEST_F(BackupSendTest, HandOffFromTheKeyStoreNamesTheOwnerAsSender) {
  {
    CKeyManager writer(ui_);
    writer.SetApplicationFolder(app_.path());
    writer.SetOwnKeyFiles(ownPublic_, ownPrivate_);
    fs::create_directories(writer.KeyListFolder());
    writer.SetOwner("Alice", "alice@example.jp");
    ASSERT_EQ(writer.WritePersonalData(), 1);
  }
  CKeyManager keys(ui_);
  keys.SetApplicationFolder(app_.path());
  keys.SetOwnKeyFiles(ownPublic_, ownPrivate_);
  ASSERT_TRUE(keys.OwnerName().empty());

  const MakerHandOffSetup setup = MakerHandOffFor(keys, app_.path(), handOff_.mail);
  EXPECT_EQ(setup.ownPublicKey, ownPublic_);
  EXPECT_EQ(setup.ownPrivateKey, ownPrivate_);
  const fs::path half = work_ / "half.vbky";
  WriteAll(half, Bytes("half key"));
  const std::optional<fs::path> container = EncryptForMaker(ui_, setup, half);
  ASSERT_TRUE(container.has_value()) << testing::PrintToString(ui_.MessageTexts());
  EXPECT_EQ(OpenAsMaker(*container, "half.vbky"), Bytes("half key"));
}

}  // namespace
}  // namespace sorvane
