// sorvane-cli workfolder run as a program: a key set made with keygen, a work folder encrypted
// and decrypted again, the question of the decryption answered by --yes / --no or left
// unanswered without a terminal, and the failures that end with exit code 1 or 2. Standard
// input is /dev/null: no terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/FileProbe.h"
#include "settings/SettingsStore.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

using test::CliLaunch;
using test::CliRun;
using test::Contains;
using test::Lines;
using test::ReadAll;
using test::RunCli;
using test::TempDir;
using test::WriteAll;

// Copies each char of text as one byte, so Bytes("alpha") gives five bytes that compare directly
// with what ReadAll returns.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Maps the path of each regular file, relative to folder (for example "sub/b.bin"), to its whole
// content. Folders are skipped, so an empty subfolder leaves no trace. Because std::map keeps its
// keys sorted, two snapshots compare equal whenever names and bytes match, whatever order the
// directory walk took.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
  }
  return files;
}

// Takes the keys of a Snapshot, so the names come out sorted; that is why the expected lists put
// "a.txt.zqf" before "sub/b.bin.zqf".
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : Snapshot(folder)) names.push_back(name);
  return names;
}

class WorkfolderCommandTest : public ::testing::Test {
 protected:
  // Each test starts from two files, a five-byte text and a 70000-byte file in a subfolder, so
  // encryption has to walk into subfolders. Byte i of the big file is (i*31+7) narrowed to 8 bits;
  // byte 1, for example, is 38.
  WorkfolderCommandTest() {
    fs::create_directories(Work() / "sub");
    WriteAll(Work() / "a.txt", Bytes("alpha"));
    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31 + 7);
    WriteAll(Work() / "sub" / "b.bin", big);
  }

  fs::path Work() const { return work_.path(); }

  // Every run gets "--home <home_>" in front, so a key set or settings written by one run are
  // found by the next run of the same test.
  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home_.path().string()});
    return RunCli(args, scratch_);
  }

  // Because ASSERT_EQ sits in a void helper, a failed keygen returns only from this helper and the
  // calling test goes on.
  void MakeKeySet() {
    const CliRun run =
        Cli({"keygen", "hana", "--owner", "Hana Sato", "--email", "hana@example.jp"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }

  // Changes settings of the application folder the way a user of the options would.
  template <typename Change>
  void ChangeSettings(Change change) {
    // If Load or Save fails, the ASSERT returns early and the change is never written, so the next
    // CLI run sees the old settings.
    SettingsStore store;
    ASSERT_TRUE(store.Load(SettingsFilePath(home_.path())));
    change(store.Values());
    ASSERT_TRUE(store.Save(SettingsFilePath(home_.path())));
  }

  TempDir scratch_;
  TempDir home_;
  TempDir work_;
};

TEST_F(WorkfolderCommandTest, EncryptThenDecryptRestoresTheFolder) {
  MakeKeySet();
  const auto original = Snapshot(Work());
  // Each file is replaced by its name plus ".zqf" and the original is deleted, which is why both
  // counts in the message are 2.
  CliRun run = Cli({"workfolder", "encrypt", "--folder", Work().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "2個のファイルを暗号化し、2個の元のファイルを完全に削除しました。\n");
  EXPECT_EQ(Names(Work()), (std::vector<std::string>{"a.txt.zqf", "sub/b.bin.zqf"}));
  const auto sealed = Snapshot(Work());

  // "InquireUSB" is 1 by default: without a terminal the question needs --yes or --no.
  run = Cli({"workfolder", "decrypt", "--folder", Work().string()});
  // Exit code 2 together with the unchanged snapshot below shows that the unanswered question
  // stops the run before any container is opened.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "--yes")) << run.err;
  EXPECT_TRUE(Contains(run.err, "USBメモリが接続されました。復号化しますか？")) << run.err;
  EXPECT_EQ(Snapshot(Work()), sealed);

  // With "no" as the answer the run still succeeds with exit 0, but every container stays as it
  // was.
  run = Cli({"--no", "workfolder", "decrypt", "--folder", Work().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Snapshot(Work()), sealed);

  // "--lang en" switches the messages to English; the containers are deleted and every original
  // name and byte comes back.
  run = Cli({"--yes", "--lang", "en", "workfolder", "decrypt", "--folder", Work().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "2 containers: 2 decrypted (containers deleted: 2).\n");
  EXPECT_EQ(Snapshot(Work()), original);
}

TEST_F(WorkfolderCommandTest, TheFolderAndTheKeepSettingComeFromTheSettings) {
  MakeKeySet();
  // These three settings let the command run with no --folder and no --yes: the work folder comes
  // from destPath2, inquireUSB 0 turns the question off and zqfKeep 1 keeps the containers after
  // decryption.
  ChangeSettings([this](Settings& s) {
    s.destPath2 = Work().string();
    s.inquireUSB = 0;
    s.zqfKeep = 1;
  });
  const auto original = Snapshot(Work());
  ASSERT_EQ(Cli({"workfolder", "encrypt"}).exitCode, 0);
  // zqfKeep leaves encryption alone: the plaintexts are still deleted and only the containers
  // remain.
  EXPECT_EQ(Names(Work()), (std::vector<std::string>{"a.txt.zqf", "sub/b.bin.zqf"}));
  const CliRun run = Cli({"workfolder", "decrypt"});  // no question: InquireUSB is 0
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "2個の暗号化ファイルのうち2個を復号化しました（削除した暗号化ファイル: 0個）。\n");
  auto now = Snapshot(Work());
  // Four files means the two restored plaintexts plus the two kept containers. A missing name in
  // now would be inserted as empty by operator[], so the byte check fails instead of crashing.
  EXPECT_EQ(now.size(), 4u);  // the containers are kept
  for (const auto& [name, bytes] : original) EXPECT_EQ(now[name], bytes) << name;
}

TEST_F(WorkfolderCommandTest, FilesLeftOutMakeTheRunFail) {
  MakeKeySet();
  // The read-only file is left out and named in stderr with exit 1, while the other file is still
  // encrypted; the counts in the output drop to 1.
  ASSERT_TRUE(SetReadOnlyAttribute(Work() / "a.txt"));
  const CliRun run = Cli({"workfolder", "encrypt", "--folder", Work().string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "指定されたフォルダの中に読み取り専用属性のファイルがあります。"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "暗号化しなかったファイル: " + (Work() / "a.txt").string()))
      << run.err;
  EXPECT_EQ(run.out, "1個のファイルを暗号化し、1個の元のファイルを完全に削除しました。\n");
  EXPECT_EQ(ReadAll(Work() / "a.txt"), Bytes("alpha"));
  EXPECT_EQ(Names(Work()), (std::vector<std::string>{"a.txt", "sub/b.bin.zqf"}));
}

TEST_F(WorkfolderCommandTest, MissingFoldersKeysAndArguments) {
  MakeKeySet();
  // Each case carries a label shown on failure, the expected exit code and a text that stderr must
  // contain. Argument and option errors give 2, while a folder that does not exist gives 1.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {"no action", {"workfolder"}, 2, "encrypt か decrypt を指定してください。"},
      {"unknown action", {"workfolder", "seal"}, 2, "余分な引数があります: seal"},
      {"no folder set", {"workfolder", "encrypt"}, 2, "作業フォルダが設定されていません。"},
      {"unknown option", {"workfolder", "encrypt", "--fast"}, 2, "--fast"},
      {"missing folder",
       {"workfolder", "encrypt", "--folder", (Work() / "nowhere").string()},
       1,
       "自動暗号化・復号化に指定されているフォルダが見つかりませんでした。"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    EXPECT_TRUE(Contains(run.err, c.message)) << c.what << "\n" << run.err;
  }

  // An empty folder is not an error and exits 0. The message is looked for in both streams
  // together, so the test does not depend on which one carries it.
  const fs::path empty = Work() / "empty";
  fs::create_directories(empty);
  CliRun run = Cli({"workfolder", "encrypt", "--folder", empty.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out + run.err, "工房内にファイルがありません。")) << run.out << run.err;

  // Decryption needs the key medium.
  fs::rename(home_.path() / "hanaPrivate.vpri", home_.path() / "elsewhere.vpri");
  // "--yes" answers the question up front, so the run gets as far as the key lookup; the missing
  // private key then gives exit 1 and stderr names the path that was expected.
  run = Cli({"--yes", "workfolder", "decrypt", "--folder", Work().string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "鍵ペアのファイルが見つかりません")) << run.err;
  EXPECT_TRUE(Contains(run.err, (home_.path() / "hanaPrivate.vpri").string())) << run.err;

  run = Cli({"workfolder", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.out, "sorvane-cli workfolder encrypt [--folder DIR]")) << run.out;
}

// No keygen has run here, so home_ holds no key set; the run fails with 1 and every file keeps its
// name and bytes.
TEST_F(WorkfolderCommandTest, WithoutAKeySetNothingIsTouched) {
  const auto before = Snapshot(Work());
  const CliRun run = Cli({"workfolder", "encrypt", "--folder", Work().string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(Snapshot(Work()), before);
}

}  // namespace
}  // namespace sorvane
