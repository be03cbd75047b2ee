/*
 * Tests how a key file is split into a maker half and a user half, and how it is rebuilt from
 * them. The file is read as a little-endian number M. Each half must equal R times its evaluation
 * point plus M, with one R shared by both halves; OpenSSL BIGNUM checks this arithmetic on its
 * own. The maker point is a constant, and the user point comes from the SHA-1 of the installation
 * identifier. Round trips run both in memory (SplitKeyFile, RecoverKeyFileSecret,
 * KeyFileImageFromSecret) and through files (MakeHalfKeyFiles, RecoverPrivateKeyFile). Further
 * tests cover the half-file layout, its read-only mode, refused recoveries and cleanup after a
 * failed write.
 */
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backup/EvaluationPoints.h"
#include "backup/KeyHalves.h"
#include "platform/LittleEndian.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

using test::kTestInstallationId;
using test::RandomBytes;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// OpenSSL's BIGNUM as an independent check of the arithmetic.
using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
Bn NewBn() { return Bn(BN_new(), BN_free); }
// BN_lebin2bn takes the first byte as least significant, the same order in which the key file is
// read as a number.
Bn BnFromLittleEndian(const uint8_t* bytes, size_t size) {
  return Bn(BN_lebin2bn(bytes, static_cast<int>(size), nullptr), BN_free);
}
// The significant bytes are fed in as little-endian, so the OpenSSL number holds the same value as
// the CBigNum.
Bn BnFromBigNum(const CBigNum& value) {
  const SecureBuffer bytes = value.SignificantBytes();
  return BnFromLittleEndian(bytes.data(), bytes.size());
}

// EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; a failed
// user point is still recorded as a test failure.
CKeySplitter MakeSplitter(const std::string& installationId) {
  CBigNum userPoint;
  EXPECT_TRUE(UserEvaluationPoint(installationId, userPoint));
  return CKeySplitter(MakerEvaluationPoint(), userPoint);
}

std::vector<uint8_t> Bytes(const SecureBuffer& buffer) {
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// On a bad status the failure is recorded with the file name, and the half is returned as it
// stands.
CBigNum ReadHalf(const std::filesystem::path& file) {
  CBigNum half;
  EXPECT_EQ(ReadHalfKeyFile(file, half), HalfKeyStatus::Ok) << file;
  return half;
}

TEST(EvaluationPoints, MakerPointIsTheConstant) {
  EXPECT_EQ(MakerEvaluationPoint().ToHex(), "9999999999999999");
  // Sixteen hex digits with a leading 9 (binary 1001) set the top bit, so the maker point has
  // exactly 64 bits.
  EXPECT_EQ(MakerEvaluationPoint().BitLength(), 64);
}

TEST(EvaluationPoints, UserPointIsTheFirst14DigitsOfTheSha1OfTheIdentifier) {
  for (const std::string& id : {std::string(kTestInstallationId), std::string("A"),
                                std::string("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF")}) {
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(id.data()), id.size(), digest);
    uint64_t expected = 0;
    // Seven digest bytes are shifted in most significant first, which gives at most 56 bits.
    for (int i = 0; i < 7; ++i) expected = (expected << 8) | digest[i];  // 14 hex digits

    CBigNum point;
    ASSERT_TRUE(UserEvaluationPoint(id, point)) << id;
    uint8_t bytes[8] = {};
    StoreU64(bytes, expected);
    // StoreU64 and FromBytes turn the expected integer into a CBigNum for comparison.
    EXPECT_EQ(point, CBigNum::FromBytes(bytes, sizeof bytes)) << id;
    EXPECT_LE(point.BitLength(), 56);
  }
}

TEST(KeyHalves, HalvesAreRTimesPointPlusSecretWithROneBitShorter) {
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  // Covers even and odd sizes down to the smallest, one and two bytes.
  for (size_t size : {648u, 647u, 2u, 1u}) {
    std::vector<uint8_t> file = RandomBytes(size);
    // The last byte is the most significant, so setting its top bit makes the bit length exactly 8
    // * size; for 648 bytes that is 5184.
    file.back() |= 0x80;  // a known bit length: 8 * size
    const KeyHalves halves = SplitKeyFile(file.data(), file.size(), splitter);

    // M, A, B, both halves as OpenSSL numbers; R = (H - M) / point must be exact and the same
    // for both halves, with exactly bitlength(M) - 1 bits.
    std::vector<uint8_t> padded = file;
    // A trailing zero byte leaves the little-endian value unchanged; it mirrors the padding given
    // to odd-length files.
    if (padded.size() % 2 != 0) padded.push_back(0);
    const Bn m = BnFromLittleEndian(padded.data(), padded.size());
    const Bn a = BnFromBigNum(MakerEvaluationPoint());
    const Bn b = BnFromBigNum(splitter.X2());
    const Bn hm = BnFromBigNum(halves.maker);
    const Bn hu = BnFromBigNum(halves.user);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    Bn rm = NewBn(), rm_rest = NewBn(), ru = NewBn(), ru_rest = NewBn(), diff = NewBn();
    ASSERT_TRUE(BN_sub(diff.get(), hm.get(), m.get()));
    // Dividing H - M by the maker point must leave no remainder if the maker half is R·A + M.
    ASSERT_TRUE(BN_div(rm.get(), rm_rest.get(), diff.get(), a.get(), ctx.get()));
    ASSERT_TRUE(BN_sub(diff.get(), hu.get(), m.get()));
    ASSERT_TRUE(BN_div(ru.get(), ru_rest.get(), diff.get(), b.get(), ctx.get()));
    EXPECT_TRUE(BN_is_zero(rm_rest.get())) << size;
    EXPECT_TRUE(BN_is_zero(ru_rest.get())) << size;
    // Both halves must carry the same multiplier, or recovery from the two points could not agree.
    EXPECT_EQ(BN_cmp(rm.get(), ru.get()), 0) << size;
    // For 648 bytes: M has 5184 bits, so R must have 5183.
    EXPECT_EQ(BN_num_bits(rm.get()), BN_num_bits(m.get()) - 1) << size;
    EXPECT_EQ(BN_num_bits(m.get()), static_cast<int>(8 * size));
  }
}

TEST(KeyHalves, GeneratedKeyFilesComeBackExactlyFromBothHalves) {
  TempDir dir;
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir.path(), kTestInstallationId);
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto key = dir / "own.vpri";
    // Cleared so that each round generates and splits a new key file.
    std::filesystem::remove(key);
    test::WriteGeneratedPrivateKey(key);
    const std::vector<uint8_t> original = ReadAll(key);
    ASSERT_EQ(original.size(), 648u);

    ASSERT_EQ(MakeHalfKeyFiles(key, paths, splitter), MakeHalvesStatus::Ok);
    // Without a length: it comes from the key file's own layout.
    const RecoverResult result =
        RecoverPrivateKeyFile(paths.makerHalf, paths.userHalf, splitter, dir / "back.vpri");
    ASSERT_EQ(result.status, RecoverStatus::Ok);
    EXPECT_EQ(ReadAll(dir / "back.vpri"), original);
    // Removed so the next round's recovery writes a new file instead of finding this one.
    std::filesystem::remove(dir / "back.vpri");
  }
}

TEST(KeyHalves, KeyFileEndingInZeroBytesComesBackWithItsFullLength) {
  // A creation stamp may end in zero bytes; the number forgets them, the layout does not.
  TempDir dir;
  test::WriteGeneratedPrivateKey(dir / "own.vpri");
  std::vector<uint8_t> original = ReadAll(dir / "own.vpri");
  // Zeroing the last five bytes drops them from the number M, since they are its most significant
  // bytes.
  for (size_t i = original.size() - 5; i < original.size(); ++i) original[i] = 0;
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const KeyHalves halves = SplitKeyFile(original.data(), original.size(), splitter);

  CBigNum secret;
  ASSERT_TRUE(RecoverKeyFileSecret(halves.maker, halves.user, splitter, secret));
  SecureBuffer image;
  // Length 0: the image length is taken from the key file's own layout, which restores all 648
  // bytes, including the zeroed tail.
  ASSERT_TRUE(KeyFileImageFromSecret(secret, 0, image));
  EXPECT_EQ(Bytes(image), original);
}

TEST(KeyHalves, RandomFilesComeBackExactlyGivenTheirLength) {
  const CKeySplitter splitter = MakeSplitter("SOMEOTHERINSTALLATION");
  // Round 0 and 3 are random, round 1 ends in a zero byte, and round 2 is the value 1 in size
  // bytes; with the length given, every byte must come back.
  for (size_t size : {648u, 647u, 100u, 33u, 1u}) {
    for (int round = 0; round < 4; ++round) {
      std::vector<uint8_t> original = RandomBytes(size);
      if (round == 1) original.back() = 0;  // ends in a zero byte
      if (round == 2) original.assign(size, 0), original[0] = 1;
      const KeyHalves halves = SplitKeyFile(original.data(), original.size(), splitter);
      CBigNum secret;
      ASSERT_TRUE(RecoverKeyFileSecret(halves.maker, halves.user, splitter, secret)) << size;
      SecureBuffer image;
      ASSERT_TRUE(KeyFileImageFromSecret(secret, size, image)) << size;
      EXPECT_EQ(Bytes(image), original) << size << " round " << round;
    }
  }
}

TEST(KeyHalves, OddLengthFileIsPaddedWithOneZeroByte) {
  TempDir dir;
  const std::vector<uint8_t> odd = {0x11, 0x22, 0x33};
  WriteAll(dir / "odd.vpri", odd);
  const CBigNum secret = KeyFileSecret(odd.data(), odd.size());
  // Bytes 11 22 33 read little-endian give 0x332211; the zero pad byte lands at the top and leaves
  // the value unchanged.
  EXPECT_EQ(secret, CBigNum(0x00332211u));
  EXPECT_EQ(secret, CBigNum::FromHex("332211"));

  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir.path(), kTestInstallationId);
  ASSERT_EQ(MakeHalfKeyFiles(dir / "odd.vpri", paths, splitter), MakeHalvesStatus::Ok);
  CBigNum recovered;
  ASSERT_TRUE(RecoverKeyFileSecret(ReadHalf(paths.makerHalf), ReadHalf(paths.userHalf), splitter,
                                   recovered));
  EXPECT_EQ(recovered, CBigNum(0x00332211u));
  SecureBuffer image;
  // Length 3 drops the pad byte again.
  ASSERT_TRUE(KeyFileImageFromSecret(recovered, 3, image));
  EXPECT_EQ(Bytes(image), odd);
}

TEST(KeyHalves, HalfFilesHaveTheCountFieldAndAreReadOnly) {
  TempDir dir;
  const std::vector<uint8_t> key = RandomBytes(648);
  WriteAll(dir / "own.vpri", key);
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir.path(), kTestInstallationId);
  ASSERT_EQ(MakeHalfKeyFiles(dir / "own.vpri", paths, splitter), MakeHalvesStatus::Ok);
  EXPECT_EQ(paths.userHalf.filename(), std::string(kTestInstallationId) + "_user.vbky");
  EXPECT_EQ(paths.makerHalf.filename(), std::string(kTestInstallationId) + "_qm.vbky");

  const CBigNum secret = KeyFileSecret(key.data(), key.size());
  for (const auto& file : {paths.makerHalf, paths.userHalf}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = ReadAll(file);
    // At least the 8-byte count plus one two-byte digit.
    ASSERT_GE(bytes.size(), 10u);
    const uint64_t n = LoadU64(bytes.data());
    // Layout: a 64-bit count n, then exactly n bytes of digits; n is always even.
    EXPECT_EQ(bytes.size(), 8 + n);
    EXPECT_EQ(n % 2, 0u);
    // The highest stored digit is non-zero.
    EXPECT_TRUE(bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0);
    // About 64 bits (A) or 56 bits (B) longer than M, never shorter.
    const int32_t bits = ReadHalf(file).BitLength();
    // R has one bit fewer than M, so multiplying by a point of up to 64 (maker) or 56 (user) bits
    // adds up to about that many bits; the lower bound of 40 leaves room for a user point shorter
    // than 56 bits.
    EXPECT_GT(bits, secret.BitLength() + 40);
    EXPECT_LE(bits, secret.BitLength() + 64);
    // 648 key bytes plus at most 8 bytes of growth from the 64-bit maker point.
    EXPECT_LE(n, 648u + 8u);

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // 0222 are the write bits for owner, group and others; all must be cleared.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "half-key file is writable";
  }
  // No staging files are left in the folder.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  // Only own.vpri and the two halves.
  EXPECT_EQ(entries, 3u);
}

TEST(KeyHalves, EachBackupDrawsANewMultiplier) {
  TempDir dir;
  WriteAll(dir / "own.vpri", RandomBytes(648));
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir.path(), kTestInstallationId);
  ASSERT_EQ(MakeHalfKeyFiles(dir / "own.vpri", paths, splitter), MakeHalvesStatus::Ok);
  const auto firstMaker = ReadAll(paths.makerHalf);
  const auto firstUser = ReadAll(paths.userHalf);
  ASSERT_EQ(MakeHalfKeyFiles(dir / "own.vpri", paths, splitter), MakeHalvesStatus::Ok);
  // A fresh multiplier R makes both files differ, even from the same key file.
  EXPECT_NE(ReadAll(paths.makerHalf), firstMaker);
  EXPECT_NE(ReadAll(paths.userHalf), firstUser);

  // Halves of different backups do not belong together.
  CBigNum oldMaker;
  ASSERT_EQ(DecodeHalfKey(firstMaker.data(), firstMaker.size(), oldMaker), HalfKeyStatus::Ok);
  CBigNum secret(7u);
  // An old maker half with a new user half gives no exact common R, so recovery is refused.
  EXPECT_FALSE(RecoverKeyFileSecret(oldMaker, ReadHalf(paths.userHalf), splitter, secret));
  // A refused recovery leaves the output as it was.
  EXPECT_EQ(secret, CBigNum(7u));
}

TEST(KeyHalves, WrongHalvesOrPointsAreRefused) {
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const std::vector<uint8_t> key = RandomBytes(648);
  const KeyHalves halves = SplitKeyFile(key.data(), key.size(), splitter);
  CBigNum secret;
  // Swapped halves.
  EXPECT_FALSE(RecoverKeyFileSecret(halves.user, halves.maker, splitter, secret));
  // The user's point of another installation.
  EXPECT_FALSE(RecoverKeyFileSecret(halves.maker, halves.user, MakeSplitter("ANOTHER"), secret));
  // A half that was changed by one.
  CBigNum changed = halves.user + CBigNum(1u);
  changed.Normalize();
  EXPECT_FALSE(RecoverKeyFileSecret(halves.maker, changed, splitter, secret));
  // None of the three refused calls gives the secret a value.
  EXPECT_TRUE(secret.IsZero());
}

TEST(KeyHalves, RecoveryRefusesBadHalfFilesAndWritesNothing) {
  TempDir dir;
  WriteAll(dir / "own.vpri", RandomBytes(648));
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir.path(), kTestInstallationId);
  ASSERT_EQ(MakeHalfKeyFiles(dir / "own.vpri", paths, splitter), MakeHalvesStatus::Ok);

  // Truncate the user's half by one byte.
  std::vector<uint8_t> user = ReadAll(paths.userHalf);
  // One byte short, so the stored count points past the end of the file.
  user.pop_back();
  WriteAll(dir / "cut.vbky", user);
  RecoverResult result =
      RecoverPrivateKeyFile(paths.makerHalf, dir / "cut.vbky", splitter, dir / "out.vpri");
  EXPECT_EQ(result.status, RecoverStatus::UserHalfUnusable);
  EXPECT_EQ(result.halfStatus, HalfKeyStatus::CountBeyondFile);
  result = RecoverPrivateKeyFile(dir / "none.vbky", paths.userHalf, splitter, dir / "out.vpri");
  EXPECT_EQ(result.status, RecoverStatus::MakerHalfUnusable);
  EXPECT_EQ(result.halfStatus, HalfKeyStatus::Missing);
  // Random data has no key-file length word: without a length it cannot be rebuilt.
  result = RecoverPrivateKeyFile(paths.makerHalf, paths.userHalf, splitter, dir / "out.vpri");
  // The 648 random bytes have no length word, so without a length the result is refused and no
  // output file is written.
  EXPECT_EQ(result.status, RecoverStatus::HalvesDoNotMatch);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.vpri"));
  // With its length it can.
  result = RecoverPrivateKeyFile(paths.makerHalf, paths.userHalf, splitter, dir / "out.vpri", 648);
  EXPECT_EQ(result.status, RecoverStatus::Ok);
  EXPECT_EQ(ReadAll(dir / "out.vpri"), ReadAll(dir / "own.vpri"));
}

TEST(KeyHalves, MissingOrEmptyKeyFileMakesNoHalves) {
  TempDir dir;
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir.path(), kTestInstallationId);
  EXPECT_EQ(MakeHalfKeyFiles(dir / "absent.vpri", paths, splitter),
            MakeHalvesStatus::KeyFileMissing);
  WriteAll(dir / "empty.vpri", {});
  // An empty file and a directory both count as unreadable, unlike a missing path.
  EXPECT_EQ(MakeHalfKeyFiles(dir / "empty.vpri", paths, splitter),
            MakeHalvesStatus::KeyFileUnreadable);
  std::filesystem::create_directory(dir / "folder.vpri");
  EXPECT_EQ(MakeHalfKeyFiles(dir / "folder.vpri", paths, splitter),
            MakeHalvesStatus::KeyFileUnreadable);
  EXPECT_FALSE(std::filesystem::exists(paths.userHalf));
  EXPECT_FALSE(std::filesystem::exists(paths.makerHalf));
}

TEST(KeyHalves, FailedSecondWriteLeavesNoHalfOfAPair) {
  // A folder where the user's half should go: the maker's half is put in place first and must
  // be taken away again when the user's half cannot follow it.
  TempDir dir;
  WriteAll(dir / "own.vpri", RandomBytes(648));
  const CKeySplitter splitter = MakeSplitter(kTestInstallationId);
  const HalfKeyPaths paths = MakeHalfKeyPaths(dir.path(), kTestInstallationId);
  // A directory at the user half's path makes its write fail after the maker half is in place.
  std::filesystem::create_directory(paths.userHalf);
  std::string error;
  EXPECT_EQ(MakeHalfKeyFiles(dir / "own.vpri", paths, splitter, &error),
            MakeHalvesStatus::WriteFailed);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(paths.makerHalf));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Only the blocking folder and the key file remain: no maker half and no staging files.
  EXPECT_EQ(names, (std::vector<std::string>{paths.userHalf.filename().string(), "own.vpri"}));
}

}  // namespace
}  // namespace sorvane
