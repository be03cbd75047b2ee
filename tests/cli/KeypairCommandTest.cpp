// sorvane-cli run as a program: keypair, help and exit codes. Standard input is /dev/null, so
// the program sees no terminal, as in a script.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/LittleEndian.h"
#include "settings/SettingsStore.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::CliLaunch;
using test::CliRun;
using test::Contains;
using test::Lines;
using test::ReadAll;
using test::RunCli;
using test::TempDir;

// EXPECT is used rather than ASSERT because gtest's ASSERT macros need a function returning void.
// If stat fails, the failure is recorded and the zero-initialised mode is returned.
mode_t ModeOf(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_mode;
}

TEST(CliKeypair, WritesTwoReadOnlyKeyFiles) {
  TempDir scratch;
  TempDir keys;
  // This first run passes no --lang and reads standard input from /dev/null. It must still finish
  // on its own with exit code 0.
  const CliRun run = RunCli({"keypair", "alice", "--dir", keys.path().string()}, scratch);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto pub = keys / "alice.vpub";
  const auto pri = keys / "alicePrivate.vpri";
  const std::vector<uint8_t> pubBytes = ReadAll(pub);
  const std::vector<uint8_t> priBytes = ReadAll(pri);
  ASSERT_EQ(pubBytes.size(), 152u);
  ASSERT_EQ(priBytes.size(), 648u);
  // LoadU32 reads the first four bytes of each file as a little-endian 32-bit value, which is
  // checked against a fixed number for each key file.
  EXPECT_EQ(LoadU32(pubBytes.data()), 148u);
  EXPECT_EQ(LoadU32(priBytes.data()), 596u);
  // Mask 0222 covers the write bits of owner, group and others, so the result is zero only when
  // nobody may write the file.
  EXPECT_EQ(ModeOf(pub) & 0222, 0u) << "no write bit on the public key";
  EXPECT_EQ(ModeOf(pri) & 0222, 0u) << "no write bit on the private key";
  // Mask 0077 covers every group and other permission bit, so only the owner may read the private
  // key.
  EXPECT_EQ(ModeOf(pri) & 0077, 0u) << "the private key is for its owner only";
  EXPECT_TRUE(Contains(run.out, pub.string())) << run.out;
  EXPECT_TRUE(Contains(run.out, pri.string())) << run.out;
  // Only the two key files: no temporary file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(keys.path()),
                          std::filesystem::directory_iterator()),
            2);

  // A second run refuses to replace either file and leaves them as they were.
  const CliRun again =
      RunCli({"--lang", "en", "keypair", "alice", "--dir", keys.path().string()}, scratch);
  // This run adds --lang en so that the English words "already exists" can be matched. A refusal
  // because of existing files exits 1, not 2 as for a bad command line.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_TRUE(Contains(again.err, "already exists")) << again.err;
  EXPECT_EQ(ReadAll(pub), pubBytes);
  EXPECT_EQ(ReadAll(pri), priBytes);
}

TEST(CliKeypair, ExistingPrivateFileAloneBlocksTheRun) {
  TempDir scratch;
  TempDir keys;
  // Only the private file exists beforehand, so the run must check both target names before it
  // writes either file.
  test::WriteAll(keys / "bobPrivate.vpri", {1, 2, 3});
  const CliRun run = RunCli({"keypair", "bob", "--dir", keys.path().string()}, scratch);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(keys / "bob.vpub")) << "nothing is written";
  EXPECT_EQ(ReadAll(keys / "bobPrivate.vpri"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(CliKeypair, DefaultFolderIsTheCurrentOne) {
  TempDir scratch;
  TempDir keys;
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder is process-wide. It is restored on the next line, before any ASSERT can
  // return early and leave later tests running inside this temporary folder.
  std::filesystem::current_path(keys.path());
  const CliRun run = RunCli({"keypair", "carol"}, scratch);
  std::filesystem::current_path(before);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::filesystem::file_size(keys / "carol.vpub"), 152u);
  EXPECT_EQ(std::filesystem::file_size(keys / "carolPrivate.vpri"), 648u);
}

TEST(CliExitCodes, BadCommandLines) {
  TempDir scratch;
  TempDir keys;
  const std::string dir = keys.path().string();
  // Exit code 2 marks a bad command line. The last case is well formed but names a folder that
  // does not exist, so it exits 1 instead.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* errorPart;  // in the English message
  } cases[] = {
      {{}, 2, "No command"},
      {{"bogus"}, 2, "Unknown command: bogus"},
      {{"--bogus", "keypair", "a"}, 2, "Unknown option: --bogus"},
      {{"--lang", "fr", "keypair", "a"}, 2, "--lang takes ja or en"},
      {{"--yes", "--no", "keypair", "a"}, 2, "--yes and --no"},
      {{"--home"}, 2, "--home needs a value"},
      {{"keypair"}, 2, "Give the key name"},
      {{"keypair", "a", "b", "--dir", dir}, 2, "Unexpected argument: b"},
      {{"keypair", "a", "--dir"}, 2, "--dir needs a value"},
      {{"keypair", "a", "--force", "--dir", dir}, 2, "Unknown option: --force"},
      {{"keypair", "a.b", "--dir", dir}, 2, "not allowed"},
      {{"keypair", "a/b", "--dir", dir}, 2, "not allowed"},
      {{"keypair", " a", "--dir", dir}, 2, "1 to 60 bytes"},
      {{"keypair", std::string(61, 'k'), "--dir", dir}, 2, "1 to 60 bytes"},
      {{"keypair", "a", "--dir", dir + "/missing"}, 1, "does not exist"},
  };
  // Each row is run through the helper with its expected exit code and message fragment, all
  // sharing the same empty keys folder.
  for (const auto& c : cases) test::ExpectRefusal(c.args, scratch, c.exitCode, c.errorPart);
  // A 60-character name is accepted; nothing was written by the refused runs.
  EXPECT_TRUE(std::filesystem::is_empty(keys.path()));
  // Sixty 'k' characters pass while sixty-one were refused above, which pins the upper bound of
  // the name length.
  EXPECT_EQ(RunCli({"keypair", std::string(60, 'k'), "--dir", dir}, scratch).exitCode, 0);
}

TEST(CliHelp, GeneralAndCommandUsage) {
  TempDir scratch;
  const CliRun general = RunCli({"--lang", "en", "--help"}, scratch);
  EXPECT_EQ(general.exitCode, 0);
  for (const char* part : {"Usage: sorvane-cli", "--home DIR", "--lang ja|en", "--yes", "--no",
                           "keypair", "make an RSA-1024 key pair", "Exit codes"}) {
    EXPECT_TRUE(Contains(general.out, part)) << part << "\n" << general.out;
  }
  // Without --lang, the general help comes out in Japanese.
  const CliRun japanese = RunCli({"--help"}, scratch);
  EXPECT_EQ(japanese.exitCode, 0);
  EXPECT_TRUE(Contains(japanese.out, "使い方: sorvane-cli")) << japanese.out;

  const CliRun keypair = RunCli({"--lang", "en", "keypair", "--help"}, scratch);
  EXPECT_EQ(keypair.exitCode, 0);
  EXPECT_TRUE(Contains(keypair.out, "Usage: sorvane-cli keypair NAME [--dir DIR]")) << keypair.out;
  // Help for a command writes only to standard output and leaves standard error empty.
  EXPECT_TRUE(keypair.err.empty());
}

// The language: "--lang" anywhere on the line and in either case; without it, the language saved
// in the application folder's settings; messages about the line itself come in that language.
TEST(CliLanguage, SavedLanguageUnlessTheLineSaysOtherwise) {
  TempDir scratch;
  TempDir home;
  SettingsStore store;
  // The saved value is upper-case "EN", so reading the settings must ignore case, as --lang does.
  store.Values().languageSel = "EN";
  ASSERT_TRUE(store.Save(home / "Values.dat"));
  CliLaunch launch;
  // Removing SORVANE_HOME leaves --home as the only way to choose the folder. The row without
  // --home then cannot pick up this folder's settings from the environment.
  launch.removedVariables = {"SORVANE_HOME"};
  // The lambda formats the expected message in the chosen language and then restores the
  // catalogue's previous language, so the shared catalogue is unchanged for later code.
  auto text = [](Language language, TextId id, const char* value) {
    const Language before = TheCatalogue().CurrentLanguage();
    TheCatalogue().SetLanguage(language);
    const std::string formatted = TrFormat(id, value);
    TheCatalogue().SetLanguage(before);
    return formatted;
  };
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string error;
  };
  const std::string h = home.path().string();
  // The rows cover, in order: the saved English; --lang ja placed after the command; the = forms
  // with upper-case JA; --lang EN with no home; a bad language reported in the saved English; and
  // --lang left without a value.
  const Case cases[] = {
      {{"--home", h, "nosuch"}, 2, text(Language::English, TextId::CliUnknownCommand, "nosuch")},
      {{"--home", h, "nosuch", "--lang", "ja"},
       2,
       text(Language::Japanese, TextId::CliUnknownCommand, "nosuch")},
      {{"--home=" + h, "--lang=JA", "nosuch"},
       2,
       text(Language::Japanese, TextId::CliUnknownCommand, "nosuch")},
      {{"--lang", "EN", "nosuch"}, 2, text(Language::English, TextId::CliUnknownCommand, "nosuch")},
      {{"--home", h, "--lang", "fr", "nosuch"},
       2,
       text(Language::English, TextId::CliBadLanguage, "fr")},
      {{"--home", h, "nosuch", "--lang"},
       2,
       text(Language::English, TextId::CliOptionNeedsValue, "--lang")},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, scratch, launch);
    // The last argument is printed so that a failure shows which row failed.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back();
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
  }
  // After the command, "--lang" is still the global option, not one of the command's.
  const CliRun status = RunCli({"--home", h, "status", "--lang", "en"}, scratch, launch);
  // The status error output must not mention --lang, and an exit code other than 2 shows the line
  // was accepted.
  EXPECT_FALSE(Contains(status.err, "--lang")) << status.err;
  EXPECT_NE(status.exitCode, 2) << status.err;
}

}  // namespace
}  // namespace sorvane
