// Whole-file replacement through a staged file: old or complete new contents, never a half file,
// nothing left behind, and the permissions each kind of file is kept with.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/StagedFile.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// The contents every replacement writes, three bytes, distinct from the "old" contents of earlier
// files.
const std::vector<uint8_t> kNew = {'n', 'e', 'w'};

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits. The EXPECT records a failed stat but still returns the zero-filled mode.
mode_t ModeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// The names are sorted so comparisons do not depend on directory order. They are used to prove
// that no staged file is left beside the target.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs with a known umask and puts the old one back.
class StagedFileTest : public ::testing::Test {
 protected:
  // With umask 022, Shared comes out as 0666 & ~022 = 0644, whatever umask the runner had.
  void SetUp() override { oldMask_ = ::umask(022); }
  void TearDown() override { ::umask(oldMask_); }
  TempDir dir_;

 private:
  mode_t oldMask_ = 0;
};

TEST_F(StagedFileTest, EachAccessGivesItsPermissions) {
  struct Case {
    const char* name;
    FileAccess access;
    bool existing;  // an older file with mode 0640 is replaced
    mode_t expected;
  };
  // KeepExisting takes 0640 from the older file, but falls back to 0600 when there is no file to
  // take it from.
  const Case cases[] = {
      {"private, new", FileAccess::Private, false, 0600},
      {"private over an older file", FileAccess::Private, true, 0600},
      {"key file", FileAccess::PrivateReadOnly, true, 0400},
      {"kept from the older file", FileAccess::KeepExisting, true, 0640},
      {"kept, new file", FileAccess::KeepExisting, false, 0600},
      {"shared takes the umask", FileAccess::Shared, false, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_ / "file";
    // Each case starts from no target, so an earlier case's file or mode does not carry over.
    fs::remove(target);
    if (c.existing) {
      WriteAll(target, {'o', 'l', 'd'});
      ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    }
    std::string error;
    ASSERT_TRUE(ReplaceFileWhole(target, kNew.data(), kNew.size(), c.access, &error)) << error;
    EXPECT_EQ(ReadAll(target), kNew);
    EXPECT_EQ(ModeOf(target), c.expected);
    // Only the target remains, so the staged file has gone once the replacement is done.
    EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"file"});
  }
}

TEST_F(StagedFileTest, ReadOnlyTargetIsReplacedAndAFailureChangesNothing) {
  const fs::path target = dir_ / "key.vpub";
  WriteAll(target, {'o', 'l', 'd'});
  ASSERT_EQ(::chmod(target.c_str(), 0400), 0);
  // The replacement succeeds although the 0400 target grants no write permission.
  ASSERT_TRUE(ReplaceFileWhole(target, kNew.data(), kNew.size(), FileAccess::PrivateReadOnly));
  EXPECT_EQ(ReadAll(target), kNew);

  std::string error;
  // A missing parent folder fails, and the error text includes the path, so "missing" appears in
  // it.
  EXPECT_FALSE(ReplaceFileWhole(dir_ / "missing" / "file", kNew.data(), kNew.size(),
                                FileAccess::Private, &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  // A folder in the target's place cannot be replaced by a file.
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(ReplaceFileWhole(dir_ / "folder", kNew.data(), kNew.size(), FileAccess::Private));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  // Neither failure leaves a staged file behind.
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"folder", "key.vpub"}));
}

TEST_F(StagedFileTest, NothingReachesTheTargetBeforeCommit) {
  const fs::path target = dir_ / "half.dat";
  WriteAll(target, {'o', 'l', 'd'});
  {
    CStagedFile staged(FileAccess::PrivateReadOnly);
    // Stage writes the new contents beside the target and does not touch the target itself: the
    // folder holds two entries and the target still reads "old".
    ASSERT_TRUE(staged.Stage(target, kNew.data(), kNew.size()));
    EXPECT_TRUE(staged.IsStaged());
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Names(dir_.path()).size(), 2u);
  }  // never committed
  EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"half.dat"});
}

TEST_F(StagedFileTest, SecretStageIsOverwrittenBeforeItIsRemoved) {
  const std::vector<uint8_t> secret(300, 0xA5);
  CStagedFile staged(FileAccess::PrivateReadOnly, /*secret=*/true);
  ASSERT_TRUE(staged.Stage(dir_ / "half.vhk", secret.data(), secret.size()));
  // A second name for the staged file's contents shows what the discard did to them.
  std::vector<std::string> names = Names(dir_.path());
  ASSERT_EQ(names.size(), 1u);
  // The hard link keeps the staged file's data reachable after Discard removes its name, so the
  // test can read what Discard wrote there.
  ASSERT_EQ(::link((dir_ / names[0]).c_str(), (dir_ / "watch").c_str()), 0);
  staged.Discard();
  EXPECT_FALSE(staged.IsStaged());
  // 300 zero bytes show that Discard overwrote the data in place, at full length, before removing
  // the name.
  EXPECT_EQ(ReadAll(dir_ / "watch"), std::vector<uint8_t>(300, 0));
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"watch"});
}

}  // namespace
}  // namespace sorvane
