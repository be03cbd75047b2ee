// Secure deletion: ten passes that reach the disk, 64-bit sizes, and removal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "core/files/SecureDelete.h"
#include "platform/FileDescriptor.h"
#include "platform/RandomSource.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

using test::OtherUserId;
using test::ReadAll;
using test::RunAsOtherUser;
using test::TempDir;
using test::WriteAll;

// Counts what the pass loop writes without storing anything.
class CountingTarget : public IWipeTarget {
 public:
  // One recorded write: where it started and how long it was. The bytes themselves are not kept.
  struct Write {
    uint64_t offset;
    size_t size;
  };
  bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override {
    // The write at index failAtWrite fails before it is recorded, so writes.size() counts only the
    // writes that succeeded.
    if (failAtWrite >= 0 && static_cast<int>(writes.size()) == failAtWrite) return false;
    // Only the first and last byte of each chunk are compared. This is a cheap sign that a pass
    // writes one value throughout.
    if (size > 0 && data[0] != data[size - 1]) mixedValues = true;
    writes.push_back({offset, size});
    return true;
  }
  bool Sync() override {
    // Stores how many writes came before each sync, which shows where the syncs fall relative to
    // the passes.
    syncsAfterWrite.push_back(writes.size());
    return true;
  }
  std::vector<Write> writes;
  std::vector<size_t> syncsAfterWrite;
  int failAtWrite = -1;
  bool mixedValues = false;
};

// Hands out a scripted sequence of 32-bit values.
class ScriptedRandom : public IRandomSource {
 public:
  // Installs itself as the current random source for its lifetime, and the destructor puts the
  // previous one back. Nested instances must therefore end in reverse order of creation.
  explicit ScriptedRandom(std::deque<uint32_t> values) : values_(std::move(values)) {
    previous_ = SetCurrentRandom(this);
  }
  ~ScriptedRandom() override { SetCurrentRandom(previous_); }
  void Fill(uint8_t* out, size_t size) override {
    // Each Fill call uses up one scripted value, and zero once the script runs out. The bytes
    // repeat v in little-endian order, e.g. 1000 (0x3E8) gives E8 03 00 00 E8 03 …
    const uint32_t v = values_.empty() ? 0 : values_.front();
    if (!values_.empty()) values_.pop_front();
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(v >> (8 * (i % 4)));
  }

 private:
  std::deque<uint32_t> values_;
  IRandomSource* previous_;
};

TEST(Wipe, TwoAndAHalfMegabytesTakeTenPassesOfThreeWrites) {
  CountingTarget target;
  CFileWiper wiper;
  // 2,500,000 bytes in 1,024,000-byte chunks gives two full chunks and 2,500,000 − 2,048,000 =
  // 452,000 left over. Three writes per pass over ten passes makes 30.
  ASSERT_TRUE(wiper.OverwritePasses(target, 2500000));
  ASSERT_EQ(target.writes.size(), 30u);
  for (int pass = 0; pass < 10; ++pass) {
    const auto* w = &target.writes[static_cast<size_t>(3 * pass)];
    EXPECT_EQ(w[0].offset, 0u);
    EXPECT_EQ(w[0].size, 1024000u);
    EXPECT_EQ(w[1].offset, 1024000u);
    EXPECT_EQ(w[1].size, 1024000u);
    EXPECT_EQ(w[2].offset, 2048000u);
    EXPECT_EQ(w[2].size, 452000u);
  }
  // Each pass reaches the disk before the next one starts.
  EXPECT_EQ(target.syncsAfterWrite, (std::vector<size_t>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
  // Every chunk started and ended with the same byte, matching one value per pass.
  EXPECT_FALSE(target.mixedValues);
}

TEST(Wipe, SizesBeyond4GiBAreCoveredWhole) {
  // 5 GiB + 7 is 5,368,709,127 bytes. Modulo 2^32 that is only 1,073,741,831, so a 32-bit size
  // would stop each pass after about a fifth of the data.
  const uint64_t size = 5 * (1ull << 30) + 7;  // 5 GiB + 7: wraps in 32 bits
  CountingTarget target;
  CFileWiper wiper;
  ASSERT_TRUE(wiper.OverwritePasses(target, size));
  // The count per pass is derived rather than fixed, so the check does not depend on the chunk
  // size. Each pass must run without gaps from 0 up to the full size.
  const size_t perPass = target.writes.size() / 10;
  ASSERT_EQ(target.writes.size() % 10, 0u);
  for (int pass = 0; pass < 10; ++pass) {
    uint64_t next = 0;
    for (size_t i = 0; i < perPass; ++i) {
      const auto& w = target.writes[static_cast<size_t>(pass) * perPass + i];
      ASSERT_EQ(w.offset, next);
      next += w.size;
    }
    EXPECT_EQ(next, size) << "pass " << pass;
  }
}

TEST(Wipe, PassValuesComeFromTheRandomSourceBelow255) {
  // One scripted value per pass, reduced modulo 255 into 0–254. For example 255 → 0, 1000 → 235,
  // 509 → 254 and 0xFFFFFFFF → 0.
  ScriptedRandom random({255, 254, 1000, 0, 509, 1, 2, 3, 4, 0xFFFFFFFF});
  std::vector<uint8_t> values;
  CFileWiper wiper;
  wiper.SetPassObserver([&](int, uint8_t value) { values.push_back(value); });
  CountingTarget target;
  // Ten bytes need one write per pass. Only the values handed to the observer are checked here.
  ASSERT_TRUE(wiper.OverwritePasses(target, 10));
  EXPECT_EQ(values, (std::vector<uint8_t>{0, 254, 235, 0, 254, 1, 2, 3, 4, 0xFFFFFFFFu % 255}));
}

TEST(Wipe, AFailedWriteStopsThePasses) {
  CountingTarget target;
  target.failAtWrite = 4;
  CFileWiper wiper;
  // With 100-byte chunks, 250 bytes take writes of 100, 100 and 50. Failing write index 4 is the
  // second write of pass 2, so four writes are recorded. Only pass 1 was synced, and no later pass
  // runs.
  wiper.SetChunkSize(100);
  EXPECT_FALSE(wiper.OverwritePasses(target, 250));  // 3 writes per pass: fails in pass 2
  EXPECT_EQ(target.writes.size(), 4u);
  EXPECT_EQ(target.syncsAfterWrite, std::vector<size_t>{3});
}

TEST(Wipe, OverwritesEveryByteOnEachPassThenRemovesTheFile) {
  TempDir dir;
  const auto path = dir / "secret.txt";
  std::vector<uint8_t> content(10000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + 1);
  WriteAll(path, content);
  // A descriptor open on the same data outlives the removal and shows what was written (a
  // second hard link would make the wipe leave the data alone).
  FileDescriptor witness(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(witness.get(), 0);
  auto readWitness = [&] {
    // One byte more than the content is requested, so a file that had grown would show up as a
    // size mismatch.
    std::vector<uint8_t> now(content.size() + 1);
    const ssize_t n = ::pread(witness.get(), now.data(), now.size(), 0);
    // A pread error (-1) or end of file yields an empty vector rather than a bad resize.
    now.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return now;
  };

  CFileWiper wiper;
  // 10,000 bytes at 4096 per chunk gives 4096 + 4096 + 1808.
  wiper.SetChunkSize(4096);  // three chunks per pass
  int passes = 0;
  uint8_t last = 0;
  // The observer runs once each pass is complete. Every byte visible through the witness must
  // already equal that pass's value, and the pass indices must run 0, 1, 2… in order.
  wiper.SetPassObserver([&](int pass, uint8_t value) {
    EXPECT_EQ(pass, passes);
    const std::vector<uint8_t> now = readWitness();
    ASSERT_EQ(now.size(), content.size());
    for (size_t i = 0; i < now.size(); ++i)
      ASSERT_EQ(now[i], value) << "pass " << pass << " byte " << i;
    ++passes;
    last = value;
  });
  ASSERT_EQ(wiper.Wipe(path).kind, WipeOutcome::Kind::Wiped);
  EXPECT_EQ(passes, 10);
  EXPECT_FALSE(std::filesystem::exists(path));
  // After removal, the old inode holds the last pass's value. This shows the data was overwritten
  // in place and not replaced by a new file.
  EXPECT_EQ(readWitness(), std::vector<uint8_t>(content.size(), last));
}

TEST(Wipe, EmptyFileIsRemovedWithoutWriting) {
  TempDir dir;
  WriteAll(dir / "empty", {});
  CFileWiper wiper;
  int passes = 0;
  wiper.SetPassObserver([&](int, uint8_t) { ++passes; });
  // An empty file gets no passes at all, yet it is still removed and reported as Wiped.
  EXPECT_EQ(wiper.Wipe(dir / "empty").kind, WipeOutcome::Kind::Wiped);
  EXPECT_EQ(passes, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "empty"));
}

TEST(Wipe, ReadOnlyFileIsWipedToo) {
  TempDir dir;
  const auto key = dir / "old.vpri";
  WriteAll(key, std::vector<uint8_t>(648, 0x11));
  // Mode 0444 leaves no write bit, yet WipeFile still overwrites and removes the file.
  ASSERT_EQ(::chmod(key.c_str(), 0444), 0);
  EXPECT_TRUE(WipeFile(key));
  EXPECT_FALSE(std::filesystem::exists(key));
}

TEST(Wipe, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  const auto target = dir / "target.txt";
  const std::vector<uint8_t> content(100, 0x42);
  WriteAll(target, content);
  const auto link = dir / "link.txt";
  std::filesystem::create_symlink(target, link);
  // A symbolic link is refused and left in place, and its target's bytes are untouched.
  EXPECT_FALSE(WipeFile(link)) << "a link would overwrite a file it does not remove";
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(target), content);

  // A missing path fails without being created, and a directory and a FIFO are refused as well.
  EXPECT_FALSE(WipeFile(dir / "missing"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "nothing is created";
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(WipeFile(dir / "folder"));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(WipeFile(dir / "fifo"));
}

// A file with a second hard link elsewhere is only unlinked: its data stays whole under the
// other name, and the caller is told so.
TEST(Wipe, HardLinkedFileIsUnlinkedNotOverwritten) {
  TempDir dir;
  std::filesystem::create_directory(dir / "wiped");
  const auto inside = dir / "wiped" / "notes.txt";
  const auto outside = dir / "kept.txt";
  const std::vector<uint8_t> content(5000, 0x37);
  WriteAll(inside, content);
  std::filesystem::create_hard_link(inside, outside);
  CFileWiper wiper;
  int passes = 0;
  wiper.SetPassObserver([&](int, uint8_t) { ++passes; });
  const WipeOutcome outcome = wiper.Wipe(inside);
  EXPECT_EQ(outcome.kind, WipeOutcome::Kind::Unlinked);
  // Removed() is true for an unlink as well as for a full wipe, while the pass count of 0 shows no
  // overwrite happened.
  EXPECT_TRUE(outcome.Removed());
  EXPECT_EQ(passes, 0);
  EXPECT_FALSE(std::filesystem::exists(inside));
  EXPECT_EQ(ReadAll(outside), content);
  // The last name left is wiped as usual.
  EXPECT_EQ(wiper.Wipe(outside).kind, WipeOutcome::Kind::Wiped);
  EXPECT_FALSE(std::filesystem::exists(outside));
}

// A file in a folder that does not let us remove it is refused before the first pass: it is
// never left in place half overwritten.
TEST(Wipe, FileThatCannotBeRemovedIsNotTouched) {
  TempDir dir;
  const auto locked = dir / "locked";
  std::filesystem::create_directory(locked);
  const auto file = locked / "a.txt";
  const std::vector<uint8_t> content(3000, 0x5A);
  WriteAll(file, content);
  const uid_t user = OtherUserId();
  // Mode 0711 lets the other user pass through the temporary directory. The folder they own is set
  // to 0500, so they cannot delete entries in it, though the 0600 file they own is writable. The
  // refusal must come before any pass: the errno is EACCES and the content stays whole.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(::chown(locked.c_str(), user, user), 0);
  ASSERT_EQ(::chown(file.c_str(), user, user), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
  // The child reports the errno of a refusal, or 99 when the wipe went through.
  const int error = RunAsOtherUser([&] {
    const WipeOutcome outcome = WipeFileReporting(file);
    return outcome.kind == WipeOutcome::Kind::Failed ? outcome.error : 99;
  });
  ::chmod(locked.c_str(), 0700);
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(ReadAll(file), content);
}

TEST(Wipe, FailureCarriesTheSystemCause) {
  TempDir dir;
  // The errno of the failing step travels in the outcome, here ENOENT for a path that does not
  // exist.
  const WipeOutcome missing = WipeFileReporting(dir / "missing");
  EXPECT_EQ(missing.kind, WipeOutcome::Kind::Failed);
  EXPECT_EQ(missing.error, ENOENT);
}

}  // namespace
}  // namespace sorvane
