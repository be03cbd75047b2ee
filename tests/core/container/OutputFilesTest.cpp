// The pieces the jobs write their outputs with: the pending output that is moved into place only
// when complete, and the session-key derivation.

#include <gtest/gtest.h>

#include "core/container/PendingOutput.h"
#include "core/container/SessionKey.h"
#include "core/crypto/StreamCipher.h"
#include "tests/core/container/JobsFixture.h"

namespace sorvane::test {
namespace {

TEST(PendingOutput, NothingReachesTheTargetUntilCommit) {
  TempDir folder;
  const auto target = folder / "result.txt";
  WriteAll(target, {1, 2, 3});
  {
    CPendingOutput out;
    ASSERT_TRUE(out.Create(target));
    EXPECT_EQ(out.TemporaryPath().parent_path(), folder.path());
    EXPECT_EQ(out.TemporaryPath().filename().string()[0], '.');
    std::fputs("half", out.Stream());
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));
  }  // abandoned: the temporary file goes, the old file stays
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"result.txt"});
  EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{1, 2, 3}));

  CPendingOutput out;
  ASSERT_TRUE(out.Create(target));
  std::fputs("whole", out.Stream());
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{'w', 'h', 'o', 'l', 'e'}));
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"result.txt"});
}

// What an interrupted program calls: every temporary file still pending goes; committed files
// and the older files of the same names stay. Slots are given back, so this holds for many files.
TEST(PendingOutput, RemovingAllTemporaryFilesTakesOnlyThePendingOnes) {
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
