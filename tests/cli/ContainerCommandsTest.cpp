// The container commands of sorvane-cli run as a program, end to end: Alice and Bob make key
// sets, exchange and authenticate their keys; Alice encrypts for Bob with a limit and a
// history, Bob decrypts and looks at the history and the addressees, and Carol, who is no
// addressee, is refused. Standard input is /dev/null: no terminal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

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

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Alice and Bob with authenticated keys registered in each other's lists; Carol with a key set
// of her own and nothing else.
class ContainerCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new Shared;
    Shared& s = *shared_;
    ASSERT_EQ(s.As(s.alice.path(),
                   {"keygen", "alice", "--owner", "Alice Liddell", "--email", "alice@example.org"})
                  .exitCode,
              0);
    ASSERT_EQ(
        s.As(s.bob.path(), {"keygen", "bob", "--owner", "Bob Marley", "--email", "bob@example.org"})
            .exitCode,
        0);
    ASSERT_EQ(s.As(s.carol.path(),
                   {"keygen", "carol", "--owner", "Carol", "--email", "carol@example.org"})
                  .exitCode,
              0);
    fs::copy_file(s.alice / "alice.vpub", s.exchange / "alice.vpub");
    fs::copy_file(s.bob / "bob.vpub", s.exchange / "bob.vpub");
    ASSERT_EQ(s.As(s.alice.path(), {"auth", (s.exchange / "bob.vpub").string(), "--expiry", "none"})
                  .exitCode,
              0);
    ASSERT_EQ(s.As(s.bob.path(), {"auth", (s.exchange / "alice.vpub").string(), "--expiry", "none"})
                  .exitCode,
              0);
    // Bob made "alice))bob-auth.vpub" for Alice: with it she encrypts for him, and back.
    ASSERT_EQ(
        s.As(s.alice.path(), {"recipients", "add", (s.exchange / "alice))bob-auth.vpub").string(),
                              "--name", "Bob", "--email", "bob@example.org"})
            .exitCode,
        0);
    ASSERT_EQ(
        s.As(s.bob.path(), {"recipients", "add", (s.exchange / "bob))alice-auth.vpub").string(),
                            "--name", "Alice", "--email", "alice@example.org"})
            .exitCode,
        0);
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  struct Shared {
    TempDir scratch, alice, bob, carol, exchange;
    CliRun As(const fs::path& home, std::vector<std::string> args, const CliLaunch& launch = {}) {
      args.insert(args.begin(), {"--home", home.string()});
      return RunCli(args, scratch, launch);
    }
  };

  CliRun Alice(const std::vector<std::string>& args, const CliLaunch& launch = {}) {
    return shared_->As(shared_->alice.path(), args, launch);
  }
  CliRun Bob(const std::vector<std::string>& args, const CliLaunch& launch = {}) {
    return shared_->As(shared_->bob.path(), args, launch);
  }
  CliRun Carol(const std::vector<std::string>& args) {
    return shared_->As(shared_->carol.path(), args);
  }

  fs::path Folder(const std::string& name) {
    const fs::path folder = work_ / name;
    fs::create_directories(folder);
    return folder;
  }

  static Shared* shared_;
  TempDir work_;
};

ContainerCommandsTest::Shared* ContainerCommandsTest::shared_ = nullptr;

// text matches pattern, in which '#' stands for one ASCII digit and every other byte for itself.
bool MatchesDigits(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                          : text[i] != pattern[i])
      return false;
  }
  return true;
}

bool IsJapaneseExpiryLine(const std::string& line) {
  for (const char* day : {"日", "月", "火", "水", "木", "金", "土"}) {
    if (MatchesDigits(line, std::string("有効期限: ####年##月##日(") + day + "曜日)##時##分##秒"))
      return true;
  }
  return false;
}

bool IsEnglishExpiryLine(const std::string& line) {
  for (const char* day :
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
    if (MatchesDigits(line, std::string("Decryption limit: ####-##-## (") + day + ") ##:##:##"))
      return true;
  }
  return false;
}

// "%d/%d/%d %02d:%02d" of a year with four digits.
bool IsRowTime(const std::string& text) {
  for (const char* pattern :
       {"####/#/# ##:##", "####/##/# ##:##", "####/#/## ##:##", "####/##/## ##:##"}) {
    if (MatchesDigits(text, pattern)) return true;
  }
  return false;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

TEST_F(ContainerCommandsTest, AliceEncryptsForBobWhoDecryptsAndReadsTheHistoryWhileCarolIsRefused) {
  const std::string secret = "The meeting moves to Thursday.\n";
  const fs::path input = work_ / "plan.txt";
  WriteAll(input, Bytes(secret));
  const fs::path box = Folder("box");

  CliRun run = Alice({"encrypt", input.string(), "--to", "Bob", "--self", "--limit", "1h",
                      "--history", "--out", box.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path container = box / "plan.txt.zqf";
  EXPECT_TRUE(Contains(run.out, container.string() + "\n")) << run.out;
  EXPECT_TRUE(Exists(input));  // no --delete: the plaintext stays

  // Bob opens it directly: the plaintext comes back under its stored name, with its sender.
  const fs::path bobOut = Folder("bob-out");
  run = Bob({"decrypt", container.string(), "--direct", "--out", bobOut.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{(bobOut / "plan.txt").string(),
                                      "  差出人: Alice Liddell <alice@example.org>"}));
  EXPECT_EQ(ReadAll(bobOut / "plan.txt"), Bytes(secret));

  // The history: the limit counted from the encryption, "created" and Bob's "decrypted".
  run = Bob({"history", container.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_TRUE(IsJapaneseExpiryLine(lines[0])) << lines[0];
  EXPECT_EQ(lines[1], "日時\t操作\tユーザ名\tメールアドレス");
  // Entry 0 of a new history names addressee 0, the first recipient, as Alice's list names him.
  const std::vector<std::string> created = Fields(lines[2]);
  const std::vector<std::string> decrypted = Fields(lines[3]);
  ASSERT_EQ(created.size(), 4u) << lines[2];
  ASSERT_EQ(decrypted.size(), 4u) << lines[3];
  EXPECT_TRUE(IsRowTime(created[0])) << lines[2];
  EXPECT_EQ(std::vector<std::string>(created.begin() + 1, created.end()),
            (std::vector<std::string>{"新規作成", "Bob", "bob@example.org"}));
  EXPECT_TRUE(IsRowTime(decrypted[0])) << lines[3];
  EXPECT_EQ(std::vector<std::string>(decrypted.begin() + 1, decrypted.end()),
            (std::vector<std::string>{"復号", "Bob", "bob@example.org"}));

  // A decryption that is not a direct opening records nothing.
  run = Alice({"decrypt", container.string(), "--out", Folder("alice-out").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAll(work_ / "alice-out" / "plan.txt"), Bytes(secret));
  run = Alice({"--lang", "en", "history", container.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_TRUE(IsEnglishExpiryLine(lines[0])) << lines[0];
  EXPECT_TRUE(Contains(lines[2], "\tCreated\t"));
  EXPECT_TRUE(Contains(lines[3], "\tDecrypted\tBob\t"));

  run = Bob({"addressees", container.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"ユーザ名\tメールアドレス", "Bob\tbob@example.org",
                                      "Alice Liddell\talice@example.org"}));

  // Carol has no slot: refused with the exact message, nothing written.
  const std::vector<uint8_t> before = ReadAll(container);
  const fs::path carolOut = Folder("carol-out");
  run = Carol({"decrypt", container.string(), "--out", carolOut.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, container.string() + "を復号化する権限がありません。\n");
  EXPECT_TRUE(fs::is_empty(carolOut));
  run = Carol({"history", container.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "復号権限がないZQFファイルの為、履歴表示ができません。\n");
  run = Carol({"addressees", container.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadAll(container), before);
}

TEST_F(ContainerCommandsTest, LimitFromTheFirstDecryptionIsShownUntilItStarts) {
  const fs::path input = work_ / "note.txt";
  WriteAll(input, Bytes("x"));
  CliRun run = Alice({"encrypt", input.string(), "--to", "Bob", "--self", "--limit", "1d",
                      "--from-first-decryption", "--history"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path container = work_ / "note.txt.zqf";
  ASSERT_TRUE(Exists(container));

  const std::vector<uint8_t> before = ReadAll(container);
  run = Bob({"history", container.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out).at(0), "有効期限: 初回復号時から1日と00時間00分00秒後");
  EXPECT_EQ(ReadAll(container), before);  // viewing starts nothing

  // Declining to replace a file of the same name gives no plaintext, so it starts nothing either.
  const fs::path taken = Folder("taken");
  WriteAll(taken / "note.txt", Bytes("mine"));
  run = Bob({"--no", "decrypt", container.string(), "--keep-names", "--out", taken.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadAll(taken / "note.txt"), Bytes("mine"));
  EXPECT_EQ(ReadAll(container), before);

  const fs::path out = Folder("out");
  ASSERT_EQ(Bob({"decrypt", container.string(), "--out", out.string()}).exitCode, 0);
  struct stat st {};
  ASSERT_EQ(::stat((out / "note.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);  // the plaintext is Bob's alone
  run = Bob({"history", container.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(IsJapaneseExpiryLine(Lines(run.out).at(0))) << run.out;
}

TEST_F(ContainerCommandsTest, FoldersKeyFilesAndDeletion) {
  // A folder is walked recursively; hidden files are left out without failing the run.
  const fs::path tree = Folder("tree");
  WriteAll(tree / "a.txt", Bytes("alpha"));
  fs::create_directories(tree / "sub");
  WriteAll(tree / "sub" / "b.txt", Bytes("beta"));
  WriteAll(tree / ".hidden", Bytes("h"));
  // A key file path instead of a list name.
  const fs::path bobKey = shared_->alice / "KeyList_alice" / "alice))bob-auth.vpub";
  ASSERT_TRUE(Exists(bobKey));
  CliRun run = Alice({"--yes", "encrypt", tree.string(), "--to", bobKey.string(), "--delete"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, (tree / "a.txt.zqf").string() + "\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, (tree / "sub" / "b.txt.zqf").string() + "\n")) << run.out;
  EXPECT_TRUE(Exists(tree / "a.txt.zqf"));
  EXPECT_TRUE(Exists(tree / "sub" / "b.txt.zqf"));
  EXPECT_FALSE(Exists(tree / ".hidden.zqf"));
  // --delete with --yes wiped the encrypted inputs, and only them.
  EXPECT_FALSE(Exists(tree / "a.txt"));
  EXPECT_FALSE(Exists(tree / "sub" / "b.txt"));
  EXPECT_TRUE(Exists(tree / ".hidden"));

  // Bob decrypts the folder: every ".zqf" in it, stored names, beside the containers.
  run = Bob({"decrypt", tree.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadAll(tree / "a.txt"), Bytes("alpha"));
  EXPECT_EQ(ReadAll(tree / "sub" / "b.txt"), Bytes("beta"));

  // Existing outputs are overwritten only when told so.
  run = Bob({"--no", "decrypt", (tree / "a.txt.zqf").string()});
  EXPECT_EQ(run.exitCode, 1);
  run = Bob({"--yes", "decrypt", (tree / "a.txt.zqf").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Someone answers now, so the entry Bob keeps for Alice ("Alice") is offered the name the
  // container carries, and --yes takes it. Without an answer (the runs above) nothing is asked.
  EXPECT_TRUE(Contains(run.err, "現在登録している宛先リストの情報を更新しますか？")) << run.err;
  run = Bob({"recipients", "list"});
  EXPECT_TRUE(Contains(run.out, "Alice Liddell")) << run.out;
}

// A folder with equal names in two sub-folders, encrypted into one output folder: each file
// gets its own container below the sub-folder it had, so both plaintexts can be wiped.
TEST_F(ContainerCommandsTest, EqualNamesInSubFoldersKeepTheirSubFoldersUnderOut) {
  const fs::path col = Folder("col");
  fs::create_directories(col / "a");
  fs::create_directories(col / "b");
  WriteAll(col / "a" / "x.txt", Bytes("first"));
  WriteAll(col / "b" / "x.txt", Bytes("second"));
  const fs::path out = Folder("out");
  CliRun run =
      Alice({"--yes", "encrypt", col.string(), "--to", "Bob", "--out", out.string(), "--delete"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, (out / "a" / "x.txt.zqf").string() + "\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, (out / "b" / "x.txt.zqf").string() + "\n")) << run.out;
  EXPECT_FALSE(Exists(col / "a" / "x.txt"));
  EXPECT_FALSE(Exists(col / "b" / "x.txt"));
  // The help says so.
  EXPECT_TRUE(Contains(Alice({"encrypt", "--help"}).out, "（col/a/x.txt は DIR/a/x.txt.zqf）"));
  for (const auto& [sub, text] :
       {std::pair<const char*, const char*>{"a", "first"}, {"b", "second"}}) {
    const fs::path plain = Folder(std::string("plain-") + sub);
    run = Bob({"decrypt", (out / sub / "x.txt.zqf").string(), "--out", plain.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAll(plain / "x.txt"), Bytes(text));
  }
}

// The deletion question after the containers are made cannot be answered without a terminal:
// the containers are listed, the plaintext stays, and the run fails with its own code and text
// (not as a usage error).
TEST_F(ContainerCommandsTest, AnUnanswerableDeletionQuestionIsAFailureAfterTheWork) {
  TheCatalogue().SetLanguage(Language::Japanese);
  const fs::path input = work_ / "keep.txt";
  WriteAll(input, Bytes("keep"));
  const CliRun run = Alice({"encrypt", input.string(), "--to", "Bob", "--delete"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.out, (work_ / "keep.txt.zqf").string() + "\n")) << run.out;
  EXPECT_TRUE(Contains(run.err, Tr(TextId::CliEncryptWipeUnanswered))) << run.err;
  EXPECT_EQ(ReadAll(input), Bytes("keep"));
}

// A plaintext that could not be wiped after its encryption fails the run: a symbolic link is
// encrypted through, but never wiped through.
TEST_F(ContainerCommandsTest, APlaintextThatCouldNotBeWipedFailsTheRun) {
  TheCatalogue().SetLanguage(Language::Japanese);
  const fs::path real = work_ / "real.txt";
  const fs::path link = work_ / "link.txt";
  WriteAll(real, Bytes("real"));
  fs::create_symlink(real, link);
  const CliRun run = Alice({"--yes", "encrypt", link.string(), "--to", "Bob", "--delete"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.out, (work_ / "link.txt.zqf").string() + "\n")) << run.out;
  EXPECT_TRUE(
      Contains(run.err, TrFormat(TextId::WipeFailedCause, link.c_str(), std::strerror(EINVAL))))
      << run.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(real), Bytes("real"));
}

// A public-key file that only looks like one (an even modulus) is refused by "recipients add"
// and never reaches an encryption.
TEST_F(ContainerCommandsTest, ALookAlikePublicKeyIsRefusedWhenAdded) {
  TheCatalogue().SetLanguage(Language::Japanese);
  std::vector<uint8_t> key = ReadAll(shared_->exchange / "bob.vpub");
  key[4 + 8 + 12] &= 0xFE;  // the lowest byte of the modulus: length word, blob and RSA headers
  const fs::path fake = work_ / "fake.vpub";
  WriteAll(fake, key);
  const CliRun run =
      Alice({"recipients", "add", fake.string(), "--name", "Fake", "--email", "fake@example.org"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, TrFormat(TextId::NotUsableKeyFile, "fake.vpub"))) << run.err;
  EXPECT_FALSE(Contains(Alice({"recipients", "list"}).out, "Fake"));
}

// Encrypting with deletion and wiping a whole application folder leave its key store whole:
// the key pair, the key lists and the settings stay, one message says so, the rest goes.
TEST_F(ContainerCommandsTest, TheOwnKeyStoreIsNeverWiped) {
  TheCatalogue().SetLanguage(Language::Japanese);
  TempDir home;
  ASSERT_EQ(shared_->As(home.path(), {"keygen", "dora", "--owner", "Dora", "--email", "d@x.org"})
                .exitCode,
            0);
  std::vector<fs::path> store;
  for (const auto& entry : fs::recursive_directory_iterator(home.path()))
    if (entry.is_regular_file()) store.push_back(entry.path());
  ASSERT_TRUE(Exists(home / "Values.dat"));
  const std::vector<uint8_t> settings = ReadAll(home / "Values.dat");
  const std::vector<uint8_t> privateKey = ReadAll(home / "doraPrivate.vpri");
  WriteAll(home / "notes.txt", Bytes("notes"));
  const std::string alicePublic = (shared_->exchange / "alice.vpub").string();

  CliRun run = shared_->As(
      home.path(), {"--yes", "encrypt", home.path().string(), "--to", alicePublic, "--delete"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, (home / "notes.txt.zqf").string() + "\n")) << run.out;
  const std::string leftOut =
      TrFormat(TextId::KeyStoreFilesLeftOut, static_cast<int>(store.size()));
  EXPECT_TRUE(Contains(run.err, leftOut)) << run.err;
  EXPECT_FALSE(Exists(home / "notes.txt"));
  for (const fs::path& file : store) EXPECT_TRUE(Exists(file)) << file;
  EXPECT_EQ(ReadAll(home / "Values.dat"), settings);

  run = shared_->As(home.path(), {"--yes", "wipe", home.path().string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, leftOut)) << run.err;
  EXPECT_FALSE(Exists(home / "notes.txt.zqf"));
  for (const fs::path& file : store) EXPECT_TRUE(Exists(file)) << file;
  EXPECT_EQ(ReadAll(home / "Values.dat"), settings);
  EXPECT_EQ(ReadAll(home / "doraPrivate.vpri"), privateKey);
  // Both helps say so.
  const std::string never = "自分の鍵ペア、鍵リスト、設定ファイル";
  EXPECT_TRUE(Contains(shared_->As(home.path(), {"wipe", "--help"}).out, never));
  EXPECT_TRUE(
      Contains(shared_->As(home.path(), {"encrypt", "--help"}).out, "自分の鍵ペア・鍵リスト"));
}

TEST_F(ContainerCommandsTest, UsageErrorsAndRefusals) {
  const fs::path input = work_ / "p.txt";
  WriteAll(input, Bytes("p"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* errorPart;
  };
  const Case cases[] = {
      {{"encrypt", input.string()}, 2, "宛先を --to か --self で指定してください。"},
      {{"encrypt", "--to", "Bob"}, 2, "暗号化するファイルかフォルダを指定してください。"},
      {{"encrypt", input.string(), "--to", "Bob", "--limit", "100h"}, 2, "100h"},
      {{"encrypt", input.string(), "--to", "Bob", "--limit", "0d"}, 2, "0d"},
      {{"encrypt", input.string(), "--to", "Bob", "--limit", "5x"}, 2, "5x"},
      {{"encrypt", input.string(), "--to", "Bob", "--from-first-decryption"}, 2, "--limit"},
      {{"encrypt", input.string(), "--to", "Nobody"}, 1, "Nobody"},
      {{"encrypt", (work_ / "missing.txt").string(), "--to", "Bob"}, 1, "missing.txt"},
      {{"encrypt", input.string(), "--to", "Bob", "--out", (work_ / "no-such-folder").string()},
       1,
       "no-such-folder"},
      // History without the creator among the addressees needs an answer.
      {{"encrypt", input.string(), "--to", "Bob", "--history"}, 2, "--yes"},
      {{"--no", "encrypt", input.string(), "--to", "Bob", "--history"},
       1,
       "履歴は記録せずに暗号化しますか？"},
      {{"decrypt"}, 2, "復号する暗号化ファイルかフォルダを指定してください。"},
      {{"history"}, 2, "暗号化ファイルを指定してください。"},
      {{"history", input.string()}, 1, "には履歴が記録されていません。"},
      {{"addressees", (work_ / "gone.zqf").string()}, 1, "gone.zqf"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const CliRun run = Alice(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, c.errorPart)) << run.err;
  }
  EXPECT_FALSE(Exists(work_ / "p.txt.zqf"));

  // A container without history has neither history nor addressees to show.
  ASSERT_EQ(Alice({"encrypt", input.string(), "--to", "Bob"}).exitCode, 0);
  const std::string container = (work_ / "p.txt.zqf").string();
  CliRun run = Bob({"history", container});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, container + "には履歴が記録されていません。\n");
  EXPECT_EQ(Bob({"addressees", container}).exitCode, 1);
  // Encrypting the same file again asks before overwriting.
  EXPECT_EQ(Alice({"--no", "encrypt", input.string(), "--to", "Bob"}).exitCode, 1);
  EXPECT_EQ(Alice({"--yes", "encrypt", input.string(), "--to", "Bob"}).exitCode, 0);
}

TEST_F(ContainerCommandsTest, HelpIsListedAndEveryCommandExplainsItself) {
  CliRun run = Alice({"--help"});
  ASSERT_EQ(run.exitCode, 0);
  for (const char* name : {"encrypt", "decrypt", "history", "addressees"}) {
    EXPECT_TRUE(Contains(run.out, std::string("  ") + name + " ")) << name;
    const CliRun help = Alice({"--lang", "en", name, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: sorvane-cli ") + name, 0), 0u) << help.out;
  }
}

// Size of the file that process pid is writing in folder, whether it has a name there or not
// (a staged output without a name shows among the process's open files all the same); -1 while
// there is none.
int64_t StagedFileSize(int pid, const fs::path& folder) {
  std::error_code ec;
  const std::string prefix = fs::weakly_canonical(folder, ec).string() + "/";
  const fs::path descriptors = fs::path("/proc") / std::to_string(pid) / "fd";
  for (const auto& entry : fs::directory_iterator(descriptors, ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(entry.path(), linkError).string();
    if (linkError || target.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      return static_cast<int64_t>(st.st_size);
  }
  return -1;
}

// Runs a command and interrupts it (SIGINT, as Ctrl-C does) once it has written part of its
// temporary file; returns how the program ended.
CliRun InterruptWhileWriting(const std::vector<std::string>& args, const fs::path& outFolder,
                             const TempDir& scratch) {
  const int pid = test::StartCli(args, scratch);
  // The body is written chunk by chunk; wait (at most 60 s) for the first chunks to arrive.
  for (int i = 0; i < 60000 && StagedFileSize(pid, outFolder) < (int64_t{4} << 20); ++i)
    ::usleep(1000);
  EXPECT_GE(StagedFileSize(pid, outFolder), int64_t{4} << 20) << "no staged file was being written";
  ::kill(pid, SIGINT);
  return test::WaitCli(pid, scratch);
}

// Ctrl-C in the middle of a long encryption or decryption: the program ends as interrupted and
// leaves neither a half-written container or plaintext nor its hidden temporary file; inputs stay.
TEST_F(ContainerCommandsTest, InterruptedWorkLeavesNothingHalfWritten) {
  const fs::path in = Folder("in");
  const fs::path big = in / "big.bin";
  std::ofstream(big).close();
  fs::resize_file(big, uintmax_t{256} << 20);  // sparse: zeros without the disk space
  const std::string alice = shared_->alice.path().string();
  const std::string bob = shared_->bob.path().string();

  const fs::path stopped = Folder("stopped");
  CliRun run = InterruptWhileWriting(
      {"--home", alice, "encrypt", big.string(), "--to", "Bob", "--out", stopped.string()}, stopped,
      shared_->scratch);
  EXPECT_EQ(run.endedBySignal, SIGINT) << run.err;
  EXPECT_TRUE(fs::is_empty(stopped));
  EXPECT_EQ(fs::file_size(big), uintmax_t{256} << 20);

  const fs::path sealed = Folder("sealed");
  ASSERT_EQ(Alice({"encrypt", big.string(), "--to", "Bob", "--out", sealed.string()}).exitCode, 0);
  const fs::path container = sealed / "big.bin.zqf";
  const uintmax_t containerSize = fs::file_size(container);
  const fs::path opened = Folder("opened");
  WriteAll(opened / "big.bin", Bytes("older file of that name"));
  run = InterruptWhileWriting({"--home", bob, "--yes", "decrypt", container.string(),
                               "--keep-names", "--out", opened.string()},
                              opened, shared_->scratch);
  EXPECT_EQ(run.endedBySignal, SIGINT) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(opened))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
  EXPECT_EQ(ReadAll(opened / "big.bin"), Bytes("older file of that name"));
  EXPECT_EQ(fs::file_size(container), containerSize);
}

// An encryption interrupted in its second file has already listed the container of its first.
TEST_F(ContainerCommandsTest, AnInterruptedEncryptionHasListedTheContainersItCompleted) {
  const fs::path in = Folder("in2");
  WriteAll(in / "small.txt", Bytes("small"));
  const fs::path big = in / "big.bin";
  std::ofstream(big).close();
  fs::resize_file(big, uintmax_t{256} << 20);  // sparse: zeros without the disk space
  const fs::path stopped = Folder("stopped2");
  const CliRun run = InterruptWhileWriting(
      {"--home", shared_->alice.path().string(), "encrypt", (in / "small.txt").string(),
       big.string(), "--to", "Bob", "--out", stopped.string()},
      stopped, shared_->scratch);
  EXPECT_EQ(run.endedBySignal, SIGINT) << run.err;
  EXPECT_EQ(run.out, (stopped / "small.txt.zqf").string() + "\n");
  EXPECT_TRUE(Exists(stopped / "small.txt.zqf"));
  EXPECT_FALSE(Exists(stopped / "big.bin.zqf"));
}

// A small file system of its own (tmpfs of size bytes) mounted on a folder for as long as the
// object lives; Mounted() is false where the system does not allow it (not root, no tmpfs).
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& folder, size_t size) : folder_(folder) {
    const std::string options = "size=" + std::to_string(size);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(folder_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// A file system that fills up after a few bytes: neither the container nor the plaintext is
// left half-written, the input stays, and the run fails.
TEST_F(ContainerCommandsTest, FullFileSystemLeavesNothingHalfWritten) {
  const fs::path in = Folder("in-full");
  const fs::path input = in / "large.bin";
  std::vector<uint8_t> data(256 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  WriteAll(input, data);
  const fs::path full = Folder("full");
  SmallFileSystem small(full, 64 * 1024);
  if (!small.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";

  CliRun run = Alice({"encrypt", input.string(), "--to", "Bob", "--out", full.string()});
  EXPECT_NE(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_empty(full)) << "nothing half-written, no temporary file";
  EXPECT_EQ(ReadAll(input), data);

  const fs::path sealed = Folder("sealed-full");
  ASSERT_EQ(Alice({"encrypt", input.string(), "--to", "Bob", "--out", sealed.string()}).exitCode,
            0);
  const fs::path container = sealed / "large.bin.zqf";
  const std::vector<uint8_t> containerBytes = ReadAll(container);
  run = Bob({"--yes", "decrypt", container.string(), "--keep-names", "--out", full.string()});
  EXPECT_NE(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_empty(full)) << "no partial plaintext";
  EXPECT_EQ(ReadAll(container), containerBytes);
}

// The tool run under strace, which makes chosen system calls fail as a failing disk would
// (strace's fault injection): injection is "CALLS:error=ERRNO:when=N+" and applies to the calls
// on path only, or to every such call when path is empty.
CliLaunch FailingCalls(const fs::path& path, const std::string& injection) {
  CliLaunch launch;
  launch.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + injection};
  if (!path.empty()) launch.wrapper.insert(launch.wrapper.end(), {"-P", path.string()});
  // A sanitizer runtime in the tool must not insist on coming first in the tracer's process.
  launch.setVariables["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  return launch;
}

bool HaveStrace() { return std::system("strace -V > /dev/null 2>&1") == 0; }

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 4099);
  return data;
}

// A source that fails part-way (an I/O error after some reads) or cannot be opened: the run
// names the file and the system's cause, leaves no container or temporary behind, and does not
// wipe the source although --delete was given.
TEST_F(ContainerCommandsTest, SourceThatFailsPartWayLeavesNothingAndKeepsTheSource) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const struct {
    const char* injection;
    const char* cause;
  } cases[] = {
      {"read:error=EIO:when=3+", "Input/output error"},
      {"openat:error=EACCES", "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.injection);
    const fs::path in = Folder("in-failing");
    const fs::path source = in / "large.bin";
    const std::vector<uint8_t> data = Pattern(4 * 1024 * 1024);
    WriteAll(source, data);
    const fs::path out = Folder(std::string("out-failing-") + c.cause);
    const CliRun run = Alice({"--lang", "en", "encrypt", source.string(), "--to", "Bob", "--out",
                              out.string(), "--delete"},
                             FailingCalls(source, c.injection));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, source.string())) << run.err;
    EXPECT_TRUE(Contains(run.err, c.cause)) << run.err;
    EXPECT_TRUE(fs::is_empty(out)) << "no container, no temporary";
    EXPECT_EQ(ReadAll(source), data);
  }
}

// A container that fails part-way while it is read, and a disk whose flush reports an I/O
// error after the plaintext was written: no plaintext is left, the container is unchanged (its
// history records no opening), and the run fails naming the cause.
TEST_F(ContainerCommandsTest, DecryptionOnAFailingDiskLeavesNoPlaintextAndKeepsTheContainer) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const fs::path in = Folder("in-dec-failing");
  WriteAll(in / "large.bin", Pattern(4 * 1024 * 1024));
  const fs::path sealed = Folder("sealed-dec-failing");
  ASSERT_EQ(Alice({"encrypt", (in / "large.bin").string(), "--to", "Bob", "--out", sealed.string()})
                .exitCode,
            0);
  const fs::path container = sealed / "large.bin.zqf";
  const std::vector<uint8_t> containerBytes = ReadAll(container);
  // Reads of the container fail from the first, second, ... on: while its layout, its slots,
  // its history or its body is read.
  const struct {
    bool onContainer;
    const char* injection;
  } cases[] = {
      {true, "read:error=EIO:when=1+"},  {true, "read:error=EIO:when=2+"},
      {true, "read:error=EIO:when=3+"},  {true, "read:error=EIO:when=4+"},
      {true, "read:error=EIO:when=5+"},  {true, "read:error=EIO:when=6+"},
      {true, "read:error=EIO:when=8+"},  {true, "read:error=EIO:when=12+"},
      {true, "read:error=EIO:when=10+"}, {false, "fsync,fdatasync,syncfs:error=EIO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.injection);
    const fs::path out = Folder(std::string("plain-failing-") + c.injection);
    const CliRun run = Bob({"--lang", "en", "--yes", "decrypt", container.string(), "--keep-names",
                            "--out", out.string()},
                           FailingCalls(c.onContainer ? container : fs::path(), c.injection));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "Input/output error")) << run.err;
    EXPECT_TRUE(fs::is_empty(out)) << "no partial plaintext";
    EXPECT_EQ(ReadAll(container), containerBytes);
  }
}

// Many small files whose batched flush fails: no container is reported as made, no source is
// wiped, nothing unflushed is left in the output folder, and the run fails.
TEST_F(ContainerCommandsTest, FolderWhoseFlushFailsReportsNothingDoneAndWipesNothing) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  const fs::path in = Folder("in-many-failing");
  for (int i = 0; i < 20; ++i) WriteAll(in / ("f" + std::to_string(i) + ".txt"), Pattern(4096));
  const fs::path out = Folder("out-many-failing");
  const CliRun run = Alice(
      {"--lang", "en", "encrypt", in.string(), "--to", "Bob", "--out", out.string(), "--delete"},
      FailingCalls({}, "fsync,fdatasync,syncfs:error=EIO"));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "Input/output error")) << run.err;
  EXPECT_EQ(run.out, "") << "no container reported as made";
  EXPECT_TRUE(fs::is_empty(out));
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(ReadAll(in / ("f" + std::to_string(i) + ".txt")), Pattern(4096));
}

}  // namespace
}  // namespace sorvane
