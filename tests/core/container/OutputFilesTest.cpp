// The pieces the jobs write their outputs with: the pending output that is moved into place only
// when complete, and the session-key derivation.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "core/container/PendingOutput.h"
#include "core/container/SessionKey.h"
#include "core/crypto/StreamCipher.h"
#include "tests/core/container/JobsFixture.h"

namespace sorvane::test {
namespace {

// Switches staged files to short hidden names for the life of the object.
class NamedStagedFiles {
 public:
  NamedStagedFiles() : previous_(CPendingOutput::UseUnnamedFiles(false)) {}
  ~NamedStagedFiles() { CPendingOutput::UseUnnamedFiles(previous_); }

 private:
  bool previous_;
};

// Both ways of staging: unnamed (the file is not in the folder at all while it is written) and,
// where the file system cannot do that, under a short hidden name.
TEST(PendingOutput, NothingReachesTheTargetUntilCommit) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "short name");
    const bool previous = CPendingOutput::UseUnnamedFiles(unnamed);
    TempDir folder;
    const auto target = folder / "result.txt";
    WriteAll(target, {1, 2, 3});
    {
      CPendingOutput out;
      ASSERT_TRUE(out.Create(target));
      EXPECT_EQ(out.Unnamed(), unnamed);
      std::fputs("half", out.Stream());
      std::fflush(out.Stream());
      if (unnamed) {
        EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"result.txt"});
      } else {
        EXPECT_EQ(out.TemporaryPath().parent_path(), folder.path());
        EXPECT_EQ(out.TemporaryPath().filename().string().size(), 16u);
        EXPECT_EQ(out.TemporaryPath().filename().string().substr(0, 4), ".sv-");
      }
      EXPECT_EQ(ReadAll(out.TemporaryPath()), (std::vector<uint8_t>{'h', 'a', 'l', 'f'}));
      EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
    }  // abandoned: the staged file goes, the old file stays
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"result.txt"});
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));

    CPendingOutput out;
    ASSERT_TRUE(out.Create(target));
    std::fputs("whole", out.Stream());
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{'w', 'h', 'o', 'l', 'e'}));
    EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"result.txt"});
    CPendingOutput::UseUnnamedFiles(previous);
  }
}

// Permissions at commit, whatever the umask: shared files get what the folder gives, private
// ones the owner's alone, and a replaced file keeps its own.
TEST(PendingOutput, CommittedFilesGetTheirPermissions) {
  const mode_t umaskBefore = ::umask(027);
  TempDir folder;
  WriteAll(folder / "kept.txt", {1});
  ASSERT_EQ(::chmod((folder / "kept.txt").c_str(), 0604), 0);
  struct Case {
    const char* name;
    FileAccess access;
    unsigned mode;
  };
  const Case cases[] = {{"shared.zqf", FileAccess::Shared, 0640},
                        {"private.txt", FileAccess::Private, 0600},
                        {"new.txt", FileAccess::KeepExisting, 0600},
                        {"kept.txt", FileAccess::KeepExisting, 0604}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPendingOutput out;
    ASSERT_TRUE(out.Create(folder / c.name, c.access));
    ASSERT_TRUE(out.Commit());
    struct stat st {};
    ASSERT_EQ(::stat((folder / c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
  ::umask(umaskBefore);
}

// A run killed while it writes (SIGKILL: no clean-up runs) leaves no part of the file behind
// when the file was staged unnamed.
TEST(PendingOutput, AKilledWriterLeavesNothing) {
  TempDir folder;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CPendingOutput out;
    if (!out.Create(folder / "plain.txt") || !out.Unnamed()) ::_exit(1);
    const std::vector<uint8_t> data(1 << 20, 0x5A);
    std::fwrite(data.data(), 1, data.size(), out.Stream());
    std::fflush(out.Stream());
    ::kill(::getpid(), SIGKILL);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not stage an unnamed file";
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_TRUE(FolderNames(folder.path()).empty());
}

// Staged files a killed run left under short names are found by their names only: a file still
// locked by its writer, a file changed after the clean-up began and every other name stay.
TEST(PendingOutput, LeftoversAreRemovedOnlyWhenTheyAreOursAndDead) {
  const NamedStagedFiles named;
  TempDir folder;
  const std::time_t start = 2000000000;
  auto put = [&](const std::string& name, std::time_t when) {
    WriteAll(folder / name, {1});
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
  };
  put(".sv-00112233aabb", start - 10);
  put(".a.txt.sorvane-00112233aabb", start - 10);
  put(".sv-00112233aabb.txt", start - 10);
  put(".sv-00112233aab", start - 10);
  put("sv-00112233aabb", start - 10);
  put(".sv-99112233aabb", start + 10);
  CPendingOutput live;
  ASSERT_TRUE(live.Create(folder / "live.txt"));
  const std::string liveName = live.TemporaryPath().filename().string();
  const struct timespec old[2] = {{start - 10, 0}, {start - 10, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, live.TemporaryPath().c_str(), old, 0), 0);

  EXPECT_EQ(CPendingOutput::RemoveLeftovers(folder.path(), start), 2);
  std::vector<std::string> expected = {".sv-00112233aabb.txt", ".sv-00112233aab", "sv-00112233aabb",
                                       ".sv-99112233aabb", liveName};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(folder.path()), expected);
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ(ReadAll(folder / "live.txt"), std::vector<uint8_t>{});
}

// What an interrupted program calls: every temporary file still pending goes; committed files
// and the older files of the same names stay. Slots are given back, so this holds for many files.
TEST(PendingOutput, RemovingAllTemporaryFilesTakesOnlyThePendingOnes) {
  const NamedStagedFiles named;  // the signal-time clean-up is for named staged files
  TempDir folder;
  WriteAll(folder / "old.txt", {1});
  for (int round = 0; round < 40; ++round) {
    CPendingOutput committed, discarded;
    ASSERT_TRUE(committed.Create(folder / "done.txt"));
    ASSERT_TRUE(committed.Commit());
    ASSERT_TRUE(discarded.Create(folder / "gone.txt"));
    discarded.Discard();
  }
  CPendingOutput first, second;
  ASSERT_TRUE(first.Create(folder / "old.txt"));
  ASSERT_TRUE(second.Create(folder / "new.txt"));
  std::fputs("half", first.Stream());
  CPendingOutput::RemoveAllTemporaryFiles();
  EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"done.txt", "old.txt"}));
  EXPECT_EQ(ReadAll(folder / "old.txt"), std::vector<uint8_t>{1});
}

TEST(PendingOutput, MissingFolderFailsWithoutLeavingAnything) {
  TempDir folder;
  CPendingOutput out;
  EXPECT_FALSE(out.Create(folder / "no" / "such" / "file"));
  EXPECT_FALSE(out.Commit());
  EXPECT_TRUE(FolderNames(folder.path()).empty());
}

TEST(SessionKey, KeyTextAndTimeText) {
  std::vector<uint8_t> file(648, 0);
  for (size_t i = 104; i < 104 + 256; ++i)
    file[i] = static_cast<uint8_t>(i % 3);  // zeros among them
  const SecureBuffer text = PrivateKeyText(file.data(), file.size());
  ASSERT_EQ(text.size(), 255u);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t expected = static_cast<uint8_t>((104 + i) % 3);
    EXPECT_EQ(text[i], expected == 0 ? 1 : expected) << i;
  }
  EXPECT_TRUE(PrivateKeyText(file.data(), 359).empty());

  SYSTEMTIME t;
  t.wMinute = 5;
  t.wSecond = 42;
  t.wMilliseconds = 7;
  EXPECT_EQ(SessionKeyTimeText(t, 123456), " 542  7123456");
}

TEST(SessionKey, TheSessionKeyIsTheCipherInitialState) {
  const std::vector<uint8_t> file = PatternBytes(648, 50);
  CStreamCipher cipher;
  SecureBuffer key;
  ASSERT_TRUE(DeriveSessionKey(file.data(), file.size(), "/tmp/a.txt", cipher, key));
  ASSERT_EQ(key.size(), 32u);
  // Setting the stored key reproduces the keystream.
  CStreamCipher again;
  SetSessionKey(again, key.data());
  uint8_t a[40] = {}, b[40] = {};
  cipher.CryptBuffer(a, sizeof a, a);
  again.CryptBuffer(b, sizeof b, b);
  EXPECT_TRUE(std::equal(a, a + sizeof a, b));
  // Every state word has its two top bits clear after set-up.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(key[4 * static_cast<size_t>(i) + 3] & 0xC0, 0) << i;
}

}  // namespace
}  // namespace sorvane::test
