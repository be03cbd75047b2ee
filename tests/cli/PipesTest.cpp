// sorvane-cli in pipelines, run as the built program: standard input encrypted and decrypted
// through real pipes, standard output refused on a terminal and failing on a closed pipe, the
// private scratch folder under $TMPDIR gone after every run, and result paths quoted when a
// name could break the one-path-per-line output.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/PathQuoting.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

using test::CliLaunch;
using test::CliRun;
using test::Contains;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PathQuoting, OnlyNamesThatCouldBreakALineAreQuoted) {
  struct Case {
    std::string name;
    std::string printed;
  };
  const Case cases[] = {
      {"/home/a/report.doc.zqf", "/home/a/report.doc.zqf"},
      {"/home/a/報告書 2026.txt", "/home/a/報告書 2026.txt"},
      {"back\\slash 'quote'", "back\\slash 'quote'"},
      {"a\nb.txt", "$'a\\nb.txt'"},
      {"a\tb.txt", "$'a\\tb.txt'"},
      {"it's\r", "$'it\\'s\\r'"},
      {"\x1b[31mred", "$'\\e[31mred'"},
      {"x\x01y\x7f", "$'x\\x01y\\x7F'"},
      {"caf\xe9.txt", "$'caf\\xE9.txt'"},          // Latin-1, not UTF-8
      {"\xc0\xaf", "$'\\xC0\\xAF'"},               // an overlong "/"
      {"cut\xe3\x81", "$'cut\\xE3\\x81'"},         // a sequence cut short
      {"\xed\xa0\x80", "$'\\xED\\xA0\\x80'"},      // a surrogate
      {"next\xc2\x85line", "$'next\\u0085line'"},  // C1 control NEL
      {"日本\n語\\", "$'日本\\n語\\\\'"},
      {"$'looks quoted'", "$'$\\'looks quoted\\''"},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::QuotedPath(c.name), c.printed) << c.printed;
}

// Alice with a key set of her own (she encrypts for her self auth key) and Carol, who holds
// no slot in Alice's containers.
class PipesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new Shared;
    ASSERT_EQ(RunIn(shared_->alice, {"keygen", "alice", "--owner", "Alice", "--email", "a@x.org"})
                  .exitCode,
              0);
    ASSERT_EQ(RunIn(shared_->carol, {"keygen", "carol", "--owner", "Carol", "--email", "c@x.org"})
                  .exitCode,
              0);
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override { TheCatalogue().SetLanguage(Language::English); }

  struct Shared {
    TempDir scratch, alice, carol;
  };
  static CliRun RunIn(const TempDir& home, std::vector<std::string> args,
                      const CliLaunch& launch = {}) {
    args.insert(args.begin(), {"--lang", "en", "--home", home.path().string()});
    return test::RunCli(args, shared_->scratch, launch);
  }

  // The launch of a run whose scratch folder goes to tmp_, reading stdin from the file.
  CliLaunch Launch(const fs::path& stdinFile = "/dev/null") const {
    CliLaunch launch;
    launch.stdinFile = stdinFile.string();
    launch.setVariables["TMPDIR"] = tmp_.path().string();
    return launch;
  }

  // A container of text made by Alice for herself.
  fs::path Container(const std::string& text, const std::string& name) {
    const fs::path plain = work_ / ("plain-" + name);
    WriteAll(plain, Bytes(text));
    const fs::path container = work_ / (name + ".zqf");
    const CliRun run = RunIn(
        shared_->alice, {"encrypt", "-", "--name", name, "--self", "--out", container.string()},
        Launch(plain));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::Lines(run.out).back(), container.string());
    return container;
  }

  // Runs a shell script with $CLI, $ALICE and $CAROL set, its scratch folders under tmp_.
  CliRun Shell(const std::string& script) {
    CliLaunch launch = Launch();
    launch.setVariables["CLI"] = SORVANE_CLI_BINARY;
    launch.setVariables["ALICE"] = shared_->alice.path().string();
    launch.setVariables["CAROL"] = shared_->carol.path().string();
    return Spawn({"/bin/sh", "-c", "set -e; " + script}, launch, -1);
  }

  // Runs argv with standard output on outFd when it is not -1 (a pipe, a terminal), else
  // collected as RunCli does.
  CliRun Spawn(const std::vector<std::string>& args, const CliLaunch& launch, int outFd) {
    std::vector<std::string> argvStrings = args;
    std::vector<char*> argv;
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = test::ChildEnvironment(launch);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string outPath = (shared_->scratch / "stdout.txt").string();
    const std::string errPath = (shared_->scratch / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, launch.stdinFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GE(pid, 0) << "cannot start " << args[0];
    return test::WaitCli(pid, shared_->scratch);
  }

  std::vector<std::string> AliceArgs(std::vector<std::string> args) const {
    args.insert(args.begin(),
                {SORVANE_CLI_BINARY, "--lang", "en", "--home", shared_->alice.path().string()});
    return args;
  }

  static Shared* shared_;
  TempDir work_, tmp_;
};

PipesTest::Shared* PipesTest::shared_ = nullptr;

TEST_F(PipesTest, StandardInputGoesThroughEncryptionAndDecryptionInAPipeline) {
  for (const std::string& data : {std::string("data\nmore data\n"), std::string()}) {
    SCOPED_TRACE(data.size());
    WriteAll(work_ / "input", Bytes(data));
    const CliRun run =
        Shell("\"$CLI\" --home \"$ALICE\" encrypt - --name x.txt --self < '" +
              (work_ / "input").string() + "' | \"$CLI\" --home \"$ALICE\" decrypt - --stdout > '" +
              (work_ / "output").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAll(work_ / "output"), Bytes(data));
    EXPECT_TRUE(fs::is_empty(tmp_.path()));
  }

  // The name given is the one stored: "decrypt -" without --stdout saves under it in --out,
  // and lists it.
  const fs::path container = Container("named", "報告.txt");
  const fs::path out = work_ / "out";
  fs::create_directory(out);
  const CliRun run =
      RunIn(shared_->alice, {"decrypt", "-", "--out", out.string()}, Launch(container));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::Lines(run.out).at(0), (out / "報告.txt").string());
  EXPECT_EQ(ReadAll(out / "報告.txt"), Bytes("named"));
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// --out FILE: an existing file is replaced only after the question; a folder gets NAME.zqf.
TEST_F(PipesTest, AnExistingOutFileIsReplacedOnlyWhenAllowed) {
  const fs::path input = work_ / "input";
  WriteAll(input, Bytes("new"));
  const fs::path target = work_ / "kept.zqf";
  WriteAll(target, Bytes("older"));
  std::vector<std::string> args{"encrypt", "-",     "--name",       "n.txt",
                                "--self",  "--out", target.string()};
  args.insert(args.begin(), "--no");
  CliRun run = RunIn(shared_->alice, args, Launch(input));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(ReadAll(target), Bytes("older"));
  args.front() = "--yes";
  run = RunIn(shared_->alice, args, Launch(input));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  run = RunIn(shared_->alice, {"decrypt", "-", "--stdout"}, Launch(target));
  EXPECT_EQ(run.out, "new");
  args.erase(args.begin());
  args.back() = work_.path().string();
  run = RunIn(shared_->alice, args, Launch(input));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::Lines(run.out).back(), (work_ / "n.txt.zqf").string());
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// A pipe named as the input is read like standard input: nothing is written beside it.
TEST_F(PipesTest, ANamedPipeIsReadLikeStandardInput) {
  const fs::path fifo = work_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path out = work_ / "out";
  fs::create_directory(out);
  const CliRun run =
      Shell("printf piped > '" + fifo.string() + "' & \"$CLI\" --home \"$ALICE\" encrypt '" +
            fifo.string() + "' --name p.txt --self --out '" + out.string() + "'; wait");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::Lines(run.out).back(), (out / "p.txt.zqf").string());
  EXPECT_EQ(Entries(work_.path()), (std::vector<std::string>{"fifo", "out"}));
  const CliRun opened =
      RunIn(shared_->alice, {"decrypt", (out / "p.txt.zqf").string(), "--stdout"}, Launch());
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  EXPECT_EQ(opened.out, "piped");
}

TEST_F(PipesTest, AFailedDecryptionWritesNothingAndLeavesNoTemporaryFile) {
  const fs::path container = Container("for alice only", "secret.txt");
  for (const bool fromStdin : {true, false}) {
    SCOPED_TRACE(fromStdin);
    const CliRun run =
        RunIn(shared_->carol, {"decrypt", fromStdin ? "-" : container.string(), "--stdout"},
              Launch(container));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    // Standard input is named by its copy in the scratch folder.
    const std::string named = fromStdin ? TrFormat(TextId::DecryptNoPermission, "")
                                        : TrFormat(TextId::DecryptNoPermission, container.c_str());
    EXPECT_TRUE(fromStdin ? Contains(run.err, "stdin.zqf.\n") : run.err == named + "\n") << run.err;
    if (fromStdin) {
      EXPECT_EQ(run.err.rfind(named.substr(0, named.size() - 1), 0), 0u) << run.err;
    }
    EXPECT_TRUE(fs::is_empty(tmp_.path()));
  }
}

TEST_F(PipesTest, CommandLinesThatCannotWorkAreRefusedBeforeAnythingIsRead) {
  const fs::path input = work_ / "in.txt";
  WriteAll(input, Bytes("in"));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"encrypt", "-", "--self"}, Tr(TextId::CliEncryptStreamNeedsName)},
      {{"encrypt", "-", "--self", "--name", ""}, TrFormat(TextId::CliEncryptBadName, "")},
      {{"encrypt", "-", "--self", "--name", "."}, TrFormat(TextId::CliEncryptBadName, ".")},
      {{"encrypt", "-", "--self", "--name", ".."}, TrFormat(TextId::CliEncryptBadName, "..")},
      {{"encrypt", "-", "--self", "--name", "a/b"}, TrFormat(TextId::CliEncryptBadName, "a/b")},
      {{"encrypt", "-", "--self", "--name", "a/\nb"},
       TrFormat(TextId::CliEncryptBadName, "$'a/\\nb'")},
      {{"encrypt", input.string(), "--self", "--name", "x"}, Tr(TextId::CliEncryptNameNeedsStream)},
      {{"encrypt", "-", input.string(), "--self", "--name", "x"}, Tr(TextId::CliStreamInputAlone)},
      {{"encrypt", "-", "--self", "--name", "x", "--delete"}, Tr(TextId::CliEncryptStreamOptions)},
      {{"decrypt", "-", "--stdout", "--out", work_.path().string()},
       Tr(TextId::CliDecryptStdoutWithOut)},
      {{"decrypt", input.string(), input.string(), "--stdout"}, Tr(TextId::CliDecryptStdoutOne)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args{"--home", shared_->alice.path().string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    test::ExpectRefusal(args, shared_->scratch, 2, c.error + "\n");
  }
  EXPECT_EQ(Entries(work_.path()), std::vector<std::string>{"in.txt"});
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// Binary data is not poured onto a terminal: refused with a usage error and nothing written,
// unless --allow-terminal says so.
TEST_F(PipesTest, StandardOutputOnATerminalIsRefusedUnlessAllowed) {
  const fs::path container = Container("on screen", "screen.txt");
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  auto drained = [&] {
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
      shown.append(buffer, static_cast<size_t>(n));
    return shown;
  };
  for (const auto& args : {std::vector<std::string>{"encrypt", "-", "--name", "t", "--self"},
                           std::vector<std::string>{"decrypt", container.string(), "--stdout"}}) {
    SCOPED_TRACE(args[0]);
    CliRun run = Spawn(AliceArgs(args), Launch(container), slave);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, Tr(TextId::CliStdoutIsTerminal))) << run.err;
    EXPECT_EQ(drained(), "");

    std::vector<std::string> allowed = args;
    allowed.push_back("--allow-terminal");
    run = Spawn(AliceArgs(allowed), Launch(container), slave);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(drained(), "");
  }
  ::close(slave);
  ::close(master);
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// A reader that has gone before the data comes: a message, exit code 1, no temporary file.
TEST_F(PipesTest, AClosedPipeEndsTheRunWithAMessage) {
  const fs::path container = Container("nobody reads this", "gone.txt");
  for (const auto& args : {std::vector<std::string>{"encrypt", "-", "--name", "gone.txt", "--self"},
                           std::vector<std::string>{"decrypt", "-", "--stdout"},
                           std::vector<std::string>{"--yes", "decrypt", container.string(), "--out",
                                                    work_.path().string()}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const CliRun run = Spawn(AliceArgs(args), Launch(container), ends[1]);
    ::close(ends[1]);
    EXPECT_EQ(run.endedBySignal, 0);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, TrFormat(TextId::CliStdoutFailed, std::strerror(EPIPE)) + "\n"))
        << run.err;
    EXPECT_TRUE(fs::is_empty(tmp_.path()));
  }
}

// Ctrl-C while standard input is still being read: the scratch folder goes with the program.
TEST_F(PipesTest, AnInterruptedSpoolLeavesNoTemporaryFile) {
  const int pid = test::StartCli(
      {"--home", shared_->alice.path().string(), "encrypt", "-", "--name", "endless", "--self"},
      shared_->scratch, Launch("/dev/zero"));
  ASSERT_GT(pid, 0);
  // Wait (at most 60 s) until the spooled file has grown.
  auto spooled = [&] {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(tmp_.path(), ec))
      if (entry.is_regular_file(ec) && entry.file_size(ec) > (1u << 20)) return true;
    return false;
  };
  for (int i = 0; i < 60000 && !spooled(); ++i) ::usleep(1000);
  EXPECT_TRUE(spooled());
  ::kill(pid, SIGINT);
  const CliRun run = test::WaitCli(pid, shared_->scratch);
  EXPECT_EQ(run.endedBySignal, SIGINT) << run.err;
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// A result line never carries a raw line break or a byte that is not UTF-8: such names are
// listed quoted, by encrypt and by decrypt.
TEST_F(PipesTest, ResultPathsWithOddNamesArePrintedQuoted) {
  const fs::path out = work_ / "out";
  fs::create_directory(out);
  for (const auto& [name, shown] : {std::pair<std::string, std::string>{"a\nb.txt", "a\\nb.txt"},
                                    {"caf\xe9.txt", "caf\\xE9.txt"}}) {
    WriteAll(work_ / name, Bytes("odd name"));
    const CliRun run = RunIn(shared_->alice,
                             {"encrypt", (work_ / name).string(), "--self", "--out", out.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::Lines(run.out).front(), "$'" + out.string() + "/" + shown + ".zqf'");
  }
  // The stored name comes back without its line break; the folder's tab is shown quoted.
  const fs::path back = work_ / "back\tfolder";
  fs::create_directory(back);
  const CliRun run =
      RunIn(shared_->alice, {"decrypt", (out / "a\nb.txt.zqf").string(), "--out", back.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::Lines(run.out).front(), "$'" + work_.path().string() + "/back\\tfolder/ab.txt'");
}

}  // namespace
}  // namespace sorvane
