// The key-store commands of sorvane-cli run as a program: two users make key sets, exchange
// and authenticate their public keys and register the auth keys; selection, the sweep, wipe
// and the questions that need --yes or --no. Standard input is /dev/null: no terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/keystore/KeyManager.h"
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

// symlink_status looks at a link itself rather than its target, so a dangling link still counts as
// present, and the error_code overload keeps a missing path from throwing.
bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Reads a recipient list through the program's own loader, so tests can check the stored entries
// themselves rather than the printed list.
std::vector<UserData> ListOf(const fs::path& file) {
  std::vector<UserData> table;
  CKeyManager::LoadListFile(file, table);
  return table;
}

// Two users, each with an application folder of his own, and a folder they exchange keys in.
class KeystoreCommandsTest : public ::testing::Test {
 protected:
  // Puts --home in front of the command so each run works in that user's application folder, while
  // every run shares the same scratch folder.
  CliRun As(const fs::path& home, std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home.string()});
    return RunCli(args, scratch);
  }

  void MakeKeySet(const fs::path& home, const std::string& name, const std::string& owner) {
    const CliRun run =
        As(home, {"keygen", name, "--owner", owner, "--email", name + "@example.org"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }

  // Handed to every RunCli call, whichever user runs.
  TempDir scratch;
  // Passed as --home for Alice; keygen writes alice.vpub and alicePrivate.vpri here.
  TempDir aliceHome;
  TempDir bobHome;
  // Public keys and auth keys pass between the users through this folder, as they would on a
  // shared medium.
  TempDir exchange;
};

TEST_F(KeystoreCommandsTest, TwoUsersExchangeAuthenticateAndRegisterKeys) {
  MakeKeySet(aliceHome.path(), "alice", "Alice Liddell");
  MakeKeySet(bobHome.path(), "bob", "Bob Marley");
  // Only the public halves leave the home folders; the private keys stay where keygen wrote them.
  fs::copy_file(aliceHome / "alice.vpub", exchange / "alice.vpub");
  fs::copy_file(bobHome / "bob.vpub", exchange / "bob.vpub");

  // Each authenticates the other's public key; the auth key appears beside it.
  CliRun run = As(aliceHome.path(), {"auth", (exchange / "bob.vpub").string(), "--expiry", "none"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // An auth key is named "<public key's owner>))<authenticator>-auth.vpub" and is written beside
  // the public key. Alice authenticating bob.vpub therefore yields bob))alice-auth.vpub in the
  // exchange folder.
  const fs::path forBob = exchange / "bob))alice-auth.vpub";
  EXPECT_EQ(run.out, forBob.string() + "\n");
  EXPECT_EQ(ReadAll(forBob).size(), 284u);
  run = As(bobHome.path(), {"auth", (exchange / "alice.vpub").string(), "--expiry", "1y"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const fs::path forAlice = exchange / "alice))bob-auth.vpub";
  EXPECT_EQ(run.out, forAlice.string() + "\n");

  // An auth key that Carol made for Alice cannot go into Bob's list: Bob cannot open it.
  TempDir carolHome;
  MakeKeySet(carolHome.path(), "carol", "Carol");
  ASSERT_EQ(As(carolHome.path(), {"auth", (exchange / "alice.vpub").string(), "--expiry", "none"})
                .exitCode,
            0);
  // Carol's auth key for Alice names Alice, so only Alice can open it. Bob registering it fails
  // with exit code 1 rather than as a usage error.
  run = As(bobHome.path(), {"recipients", "add", (exchange / "alice))carol-auth.vpub").string(),
                            "--name", "Carol", "--email", "carol@example.org"});
  EXPECT_EQ(run.exitCode, 1);
  // No --lang is given, so the message is matched in the default language.
  EXPECT_TRUE(Contains(run.err, "この認証鍵は宛先リストには登録できません。")) << run.err;
  EXPECT_TRUE(Exists(exchange / "alice))carol-auth.vpub"))
      << "a refused key file stays where it was";

  // Each registers the auth key the other made for him; the file moves into his list folder.
  run = As(bobHome.path(), {"recipients", "add", forBob.string(), "--name", "Alice", "--email",
                            "alice@example.org"});
  // Bob registers the auth key Alice made for him, under the name and e-mail he supplies.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = As(aliceHome.path(),
           {"recipients", "add", forAlice.string(), "--name", "Bob", "--email", "bob@example.org"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Registering moves the file rather than copying it, so it is gone from the exchange folder.
  EXPECT_FALSE(Exists(forAlice));
  EXPECT_TRUE(Exists(aliceHome / "KeyList_alice" / "alice))bob-auth.vpub"));

  // Entry 0 is the self auth key that keygen registers; the added recipient is appended after it
  // as entry 1.
  const std::vector<UserData> aliceMembers = ListOf(aliceHome / "KeyList_alice" / "member.dat");
  ASSERT_EQ(aliceMembers.size(), 2u);
  EXPECT_EQ(aliceMembers[0].keyFileName, "alice))alice-auth.vpub");
  EXPECT_EQ(aliceMembers[1].name, "Bob");
  EXPECT_EQ(aliceMembers[1].keyFileName, "alice))bob-auth.vpub");
  EXPECT_FALSE(aliceMembers[1].expiry.IsZero()) << "Bob gave Alice's auth key a year";
  const std::vector<UserData> bobMembers = ListOf(bobHome / "KeyList_bob" / "member.dat");
  ASSERT_EQ(bobMembers.size(), 2u);
  EXPECT_EQ(bobMembers[1].keyFileName, "bob))alice-auth.vpub");
  // A zero expiry is how "--expiry none" is stored.
  EXPECT_TRUE(bobMembers[1].expiry.IsZero());

  // List rows are tab-separated: number, name, e-mail, key file, then further columns. The self
  // entry has an empty e-mail, which gives the double tab in the next check.
  run = As(aliceHome.path(), {"recipients", "list"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "Alice Liddellさんの宛先リスト")) << run.out;
  EXPECT_TRUE(Contains(run.out, "1\t自身のファイル暗号化用 (自分用)\t\talice))alice-auth.vpub\t"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "2\tBob\tbob@example.org\talice))bob-auth.vpub\t")) << run.out;
  // With --lang en, the missing expiry prints as "No expiry" and an unused key as "Never used".
  run = As(bobHome.path(), {"--lang", "en", "recipients", "list"});
  EXPECT_TRUE(Contains(run.out, "2\tAlice\talice@example.org\tbob))alice-auth.vpub\t")) << run.out;
  EXPECT_TRUE(Contains(run.out, "\tNo expiry\tNever used")) << run.out;

  // status counts both entries as auth keys and none as plain public keys.
  run = As(aliceHome.path(), {"status"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "鍵の持ち主: Alice Liddell")) << run.out;
  EXPECT_TRUE(Contains(run.out, "宛先: 2件（認証鍵 2件、公開鍵 0件）")) << run.out;

  // Alice's history: Bob's key, then (older) her own.
  run = As(aliceHome.path(), {"authhistory"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Comparing the offsets of the two file names checks the order of the history without depending
  // on its other columns.
  const size_t bobLine = run.out.find("\tbob))alice-auth.vpub\t");
  const size_t selfLine = run.out.find("\talice))alice-auth.vpub\t");
  ASSERT_NE(bobLine, std::string::npos) << run.out;
  ASSERT_NE(selfLine, std::string::npos) << run.out;
  EXPECT_LT(bobLine, selfLine) << "newest first";
}

// Standard input is /dev/null, so nobody can answer a question. The program then stops with usage
// code 2 and points to --yes and --no.
TEST_F(KeystoreCommandsTest, AQuestionOffATerminalNeedsYesOrNo) {
  MakeKeySet(aliceHome.path(), "alice", "Alice");
  MakeKeySet(bobHome.path(), "bob", "Bob");
  fs::copy_file(bobHome / "bob.vpub", exchange / "bob.vpub");

  // The expiry is a question when --expiry is not given.
  CliRun run = As(aliceHome.path(), {"auth", (exchange / "bob.vpub").string()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "--yes")) << run.err;
  EXPECT_TRUE(Contains(run.err, "--no")) << run.err;
  EXPECT_FALSE(Exists(exchange / "bob))alice-auth.vpub"));

  // --no is a global option, so it goes before the command; the question is answered "no" and the
  // run ends with code 1.
  run = RunCli(
      {"--home", aliceHome.path().string(), "--no", "auth", (exchange / "bob.vpub").string()},
      scratch);
  EXPECT_EQ(run.exitCode, 1) << "dismissed: nothing made";
  EXPECT_FALSE(Exists(exchange / "bob))alice-auth.vpub"));

  // --yes answers the expiry question and the auth key is made.
  run = RunCli(
      {"--home", aliceHome.path().string(), "--yes", "auth", (exchange / "bob.vpub").string()},
      scratch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Exists(exchange / "bob))alice-auth.vpub"));

  // Authenticating again asks whether to repeat it (the history knows the key).
  run = As(aliceHome.path(), {"auth", (exchange / "bob.vpub").string(), "--expiry", "none"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "この公開鍵は過去に既に認証を行っています。")) << run.err;

  // Removing a recipient is confirmed.
  run = As(aliceHome.path(), {"recipients", "remove", "1"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(ListOf(aliceHome / "KeyList_alice" / "member.dat").size(), 1u) << "nothing removed";
}

TEST_F(KeystoreCommandsTest, BadArgumentsAreUsageErrors) {
  MakeKeySet(aliceHome.path(), "alice", "Alice");
  // Each case must be refused with usage code 2. The auth cases use x.vpub, which does not exist,
  // so only the argument check can produce that code. The checks cover a missing option, a name
  // with a full stop, a 58-character name, an impossible or past date, unknown words, list numbers
  // 7 and 0 when only entry 1 exists, and commands given no path.
  const std::vector<std::vector<std::string>> cases = {
      {"keygen", "carol", "--email", "c@example.org"},         // no owner
      {"keygen", "ca.rol", "--owner", "C", "--email", "c@x"},  // full stop
      {"keygen", std::string(58, 'c'), "--owner", "C", "--email", "c@x"},
      {"auth", "x.vpub", "--expiry", "2026-02-30"},
      {"auth", "x.vpub", "--expiry", "2001-01-01"},  // in the past
      {"auth", "x.vpub", "--expiry", "soon"},
      {"recipients", "remove", "7"},
      {"recipients", "remove", "0"},
      {"recipients", "frobnicate"},
      {"recipients", "add", "x.vpub", "--name", "X"},  // no e-mail
      {"select"},
      {"wipe"},
  };
  for (const std::vector<std::string>& args : cases) {
    const CliRun run = As(aliceHome.path(), args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1] << "\n" << run.err;
  }
  // The refused keygen calls must not have written Carol's public key.
  EXPECT_FALSE(Exists(aliceHome / "carol.vpub"));
}

TEST_F(KeystoreCommandsTest, SelectingADamagedPairKeepsThePreviousOne) {
  MakeKeySet(aliceHome.path(), "alice", "Alice");
  // The settings file is kept byte for byte, so a refused selection can be shown to leave it
  // untouched.
  const std::vector<uint8_t> settingsBefore = ReadAll(aliceHome / "Values.dat");
  // Bob's public key with Alice's private key under the name "eve".
  MakeKeySet(bobHome.path(), "bob", "Bob");
  // Under the name eve, the public key is Bob's while the private key is Alice's, so the pair does
  // not match.
  fs::copy_file(bobHome / "bob.vpub", exchange / "eve.vpub");
  fs::copy_file(aliceHome / "alicePrivate.vpri", exchange / "evePrivate.vpri");
  CliRun run = As(aliceHome.path(), {"select", (exchange / "evePrivate.vpri").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.err, "現在選択されている鍵ペアの内容が異常です。")) << run.err;
  // The refused selection must neither rewrite the settings nor create a key list folder beside
  // the pair.
  EXPECT_EQ(ReadAll(aliceHome / "Values.dat"), settingsBefore);
  EXPECT_FALSE(Exists(exchange / "KeyList_eve"));

  // Bob's own pair from another folder, with a lower-case "private": selected, and a key list
  // folder made for it there.
  fs::copy_file(bobHome / "bob.vpub", exchange / "bob.vpub");
  // The private file is spelled "bobprivate" in lower case, yet the pair is still found and
  // selected.
  fs::copy_file(bobHome / "bobPrivate.vpri", exchange / "bobprivate.vpri");
  run = As(aliceHome.path(),
           {"select", (exchange / "bobprivate.vpri").string(), "--owner", "Bob", "--email", "b@x"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Selecting a pair creates its key list folder beside it, holding the self auth key
  // bob))bob-auth.vpub.
  EXPECT_TRUE(Exists(exchange / "KeyList_bob" / "bob))bob-auth.vpub"));
  run = As(aliceHome.path(), {"status"});
  EXPECT_TRUE(Contains(run.out, (exchange / "bob.vpub").string())) << run.out;
  EXPECT_TRUE(Contains(run.out, "鍵の持ち主: Bob")) << run.out;

  // Back to Alice by her folder.
  run = As(aliceHome.path(), {"select", aliceHome.path().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  run = As(aliceHome.path(), {"status"});
  EXPECT_TRUE(Contains(run.out, (aliceHome / "alice.vpub").string())) << run.out;
}

TEST_F(KeystoreCommandsTest, SweepRemovesAndWipesExpiredAuthKeys) {
  MakeKeySet(aliceHome.path(), "alice", "Alice");
  MakeKeySet(bobHome.path(), "bob", "Bob");
  fs::copy_file(aliceHome / "alice.vpub", exchange / "alice.vpub");
  ASSERT_EQ(
      As(bobHome.path(), {"auth", (exchange / "alice.vpub").string(), "--expiry", "1m"}).exitCode,
      0);
  ASSERT_EQ(As(aliceHome.path(), {"recipients", "add", (exchange / "alice))bob-auth.vpub").string(),
                                  "--name", "Bob", "--email", "bob@example.org"})
                .exitCode,
            0);
  // Let the entry's expiry lie in the past.
  const fs::path members = aliceHome / "KeyList_alice" / "member.dat";
  // The table is edited and written back so the expiry lies in the past without any waiting. Only
  // the year changes; month and day stay from the one-month expiry.
  std::vector<UserData> table = ListOf(members);
  ASSERT_EQ(table.size(), 2u);
  table[1].expiry.wYear = 2001;
  ASSERT_TRUE(CKeyManager::SaveListFile(members, table));

  // sweep prints each entry it drops as name, key file and expiry, which here begins "2001/".
  CliRun run = As(aliceHome.path(), {"sweep"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "Bob\talice))bob-auth.vpub\t2001/")) << run.out;
  // The expired auth key file is deleted as well as its entry, leaving only the self entry.
  EXPECT_FALSE(Exists(aliceHome / "KeyList_alice" / "alice))bob-auth.vpub"));
  ASSERT_EQ(ListOf(members).size(), 1u);
  // A second sweep finds nothing left and reports that.
  run = As(aliceHome.path(), {"sweep"});
  EXPECT_TRUE(Contains(run.out, "期限の切れた認証鍵はありません。")) << run.out;
}

TEST_F(KeystoreCommandsTest, WipeAsksAndRemovesFilesAndEmptiedFolders) {
  const fs::path folder = exchange / "secret";
  fs::create_directories(folder / "inner");
  // 3000 bytes gives the wiped file more than a trivial length.
  WriteAll(folder / "a.txt", std::vector<uint8_t>(3000, 'a'));
  WriteAll(folder / "inner" / "b.txt", {1, 2, 3});
  WriteAll(exchange / "c.txt", {4});

  // wipe needs no --home. Without --yes the confirmation cannot be answered, so the run ends with
  // code 2 and the file stays.
  CliRun run = RunCli({"wipe", (exchange / "c.txt").string()}, scratch);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Exists(exchange / "c.txt"));

  // A missing path among existing ones makes the run end with code 1, yet the other paths are
  // still wiped.
  run = RunCli({"--yes", "wipe", folder.string(), (exchange / "c.txt").string(),
                (exchange / "missing").string()},
               scratch);
  EXPECT_EQ(run.exitCode, 1) << "one path was missing";
  // The emptied folder and its emptied subfolder are removed as well.
  EXPECT_FALSE(Exists(folder));
  EXPECT_FALSE(Exists(exchange / "c.txt"));
  // Wiped files are listed, including those found inside folders.
  EXPECT_TRUE(Contains(run.out, (folder / "inner" / "b.txt").string())) << run.out;
}

}  // namespace
}  // namespace sorvane
