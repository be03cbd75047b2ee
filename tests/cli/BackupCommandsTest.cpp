// sorvane-cli backup run as a program: the halves are made, the maker's half is encrypted for
// the test-only maker key (SORVANE_MAKER_KEY) and handed to a recorder script standing in for
// the mail program (SORVANE_MAIL_COMMAND), the repair request carries the user's half, and
// the outbox is cleared. Standard input is /dev/null: questions need --yes or --no.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/container/DecryptionJob.h"
#include "tests/cli/CliRun.h"
#include "tests/support/MailRecording.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

using test::CliLaunch;
using test::CliRun;
using test::Contains;
using test::Lines;
using test::ReadAll;
using test::RecordedMailArgs;
using test::RecordingUserInterface;
using test::RunCli;
using test::TempDir;
using test::ValuesAfter;
using test::WriteAll;
using test::WriteMailRecorder;

// The test-only maker key pair of the key store tests.
fs::path KeystoreData() { return fs::path(SORVANE_TESTS_ROOT) / "core" / "keystore" / "data"; }

const fs::path kTestMakerPublic = KeystoreData() / "test_only_maker_key_DO_NOT_SHIP.vpub";
const fs::path kTestMakerPrivate = KeystoreData() / "test_only_maker_key_DO_NOT_SHIP.vpri";

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

class BackupCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteMailRecorder(recorder_, recorded_, captured_);
    environment_ = {{"SORVANE_MAIL_COMMAND", recorder_.string()},
                    {"SORVANE_MAKER_KEY", kTestMakerPublic.string()}};
  }

  CliRun Cli(std::vector<std::string> args) { return CliIn(home_.path(), std::move(args)); }
  CliRun CliIn(const fs::path& home, std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home.string()});
    CliLaunch launch;
    launch.setVariables = environment_;
    launch.removedVariables = {"SORVANE_HOME"};
    return RunCli(args, scratch_, launch);
  }

  // The arguments the recorder received at its last run.
  std::vector<std::string> MailArgs() const { return RecordedMailArgs(recorded_); }

  // The captured attachment decrypted with the maker's private key. Like every container, it
  // names its sender: the owner's name and e-mail address given at keygen.
  std::vector<uint8_t> OpenAsMaker(const fs::path& container) {
    const fs::path out = scratch_ / "opened";
    fs::create_directories(out);
    RecordingUserInterface ui;
    CDecryptionJob job(ui);
    DecryptionRequest request;
    request.containers = {container};
    request.publicKeyFile = kTestMakerPublic;
    request.privateKeyFile = kTestMakerPrivate;
    request.destinationFolder = out;
    request.keepStoredNames = true;
    const DecryptionResult result = job.Run(request);
    EXPECT_EQ(result.doneCount, 1u) << testing::PrintToString(ui.MessageTexts());
    if (result.doneCount != 1) return {};
    EXPECT_TRUE(result.containers[0].hasSender);
    EXPECT_EQ(result.containers[0].senderName, "Alice");
    EXPECT_EQ(result.containers[0].senderMail, "alice@example.jp");
    std::vector<uint8_t> plain = ReadAll(result.containers[0].output);
    fs::remove_all(out);
    return plain;
  }

  // The value after "label: " on the line that starts with label.
  static fs::path PathAfter(const std::string& out, const std::string& label) {
    for (const std::string& line : Lines(out))
      if (line.rfind(label, 0) == 0) return fs::path(line.substr(label.size()));
    return {};
  }

  TempDir home_;
  TempDir scratch_;
  fs::path recorder_ = scratch_ / "record-mail.sh";
  fs::path recorded_ = scratch_ / "mail-args";
  fs::path captured_ = scratch_ / "captured";
  std::map<std::string, std::string> environment_;
};

TEST_F(BackupCommandsTest, CreateSendRepairAndClean) {
  CliRun run = Cli({"keygen", "alice", "--owner", "Alice", "--email", "alice@example.jp"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The send question cannot be answered without --yes/--no: the halves are made, nothing
  // is sent.
  run = Cli({"backup", "create"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_FALSE(Exists(recorded_));

  // Both halves there: the question is now whether to send the pending maker's half. Declined:
  // both halves stay and are printed.
  run = Cli({"--no", "backup", "create"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path userHalf = PathAfter(run.out, "利用者の半鍵: ");
  const fs::path makerHalf = PathAfter(run.out, "クイルマーク宛ての半鍵: ");
  ASSERT_TRUE(Exists(userHalf)) << run.out;
  ASSERT_TRUE(Exists(makerHalf)) << run.out;
  EXPECT_EQ(makerHalf.parent_path(), userHalf.parent_path());
  const std::vector<uint8_t> makerBytes = ReadAll(makerHalf);
  const std::vector<uint8_t> userBytes = ReadAll(userHalf);
  fs::remove(recorded_);

  // The user's own half is never sent by send (it would be wiped).
  run = Cli({"backup", "send", userHalf.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, userHalf.string()));
  EXPECT_EQ(ReadAll(userHalf), userBytes);
  EXPECT_FALSE(Exists(recorded_));

  // send: the maker's half goes, encrypted, to the recovery mailbox; the half is wiped and the
  // container waits in the outbox for the mail program.
  run = Cli({"backup", "send"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{"鍵のバックアップを送信します"});
  const std::vector<std::string> bodies = ValuesAfter(args, "--body");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_TRUE(Contains(bodies[0], "インストールID: " + userHalf.filename().string().substr(0, 32)));
  const std::vector<std::string> attached = ValuesAfter(args, "--attach");
  ASSERT_EQ(attached.size(), 1u);
  const fs::path container = attached[0];
  EXPECT_EQ(container.filename(), makerHalf.filename().string() + ".zqf");
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), container.string()), lines.end()) << run.out;
  EXPECT_FALSE(Exists(makerHalf));
  EXPECT_TRUE(Exists(container));
  EXPECT_EQ(OpenAsMaker(captured_ / container.filename()), makerBytes);

  // repair: the user's half, encrypted; the half stays.
  run = Cli({"--yes", "backup", "repair"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  args = MailArgs();
  EXPECT_EQ(ValuesAfter(args, "--subject"), std::vector<std::string>{"鍵の修復依頼です"});
  const std::vector<std::string> repairAttached = ValuesAfter(args, "--attach");
  ASSERT_EQ(repairAttached.size(), 1u);
  EXPECT_EQ(OpenAsMaker(captured_ / fs::path(repairAttached[0]).filename()), userBytes);
  EXPECT_EQ(ReadAll(userHalf), userBytes);

  // clean wipes both waiting containers.
  run = Cli({"backup", "clean"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"削除しました: " + container.string(),
                                                      "削除しました: " + repairAttached[0]}));
  EXPECT_FALSE(Exists(container));
  EXPECT_FALSE(Exists(repairAttached[0]));
  run = Cli({"backup", "clean"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(Contains(run.out, "削除しました"));

  // With the maker's half gone, create --yes makes new halves after the overwrite question
  // and sends the new maker's half at once.
  run = Cli({"--yes", "backup", "create"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Exists(userHalf));
  EXPECT_FALSE(Exists(makerHalf));
  EXPECT_NE(ReadAll(userHalf), userBytes);
  EXPECT_EQ(ValuesAfter(MailArgs(), "--subject"),
            std::vector<std::string>{"鍵のバックアップを送信します"});
}

TEST_F(BackupCommandsTest, UnusableMakerKeyOrMissingKeyPairSendsNothing) {
  CliRun run = Cli({"keygen", "bob", "--owner", "Bob", "--email", "bob@example.jp"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::path privateKey;
  for (const auto& entry : fs::directory_iterator(home_.path()))
    if (entry.path().extension() == ".vpri") privateKey = entry.path();
  ASSERT_FALSE(privateKey.empty());

  // A maker key replacement that is not a public-key file stops the command before anything.
  environment_["SORVANE_MAKER_KEY"] = kTestMakerPrivate.string();
  run = Cli({"--yes", "backup", "create"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "SORVANE_MAKER_KEY"));
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(Exists(recorded_));

  // Another home with no key pair selected: the halves are made from --key, but sending needs
  // the own key pair, so the maker's half stays and the command fails.
  environment_["SORVANE_MAKER_KEY"] = kTestMakerPublic.string();
  TempDir bare;
  run = CliIn(bare.path(), {"--yes", "backup", "create", "--key", privateKey.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(Exists(recorded_));
  const fs::path makerHalf = PathAfter(run.out, "クイルマーク宛ての半鍵: ");
  EXPECT_TRUE(Exists(makerHalf)) << run.out;
  EXPECT_FALSE(Exists(bare / "outbox" / "1"));
}

}  // namespace
}  // namespace sorvane
