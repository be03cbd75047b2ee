/*
 * Tests of the half-key file format and its reader. An encoded half is an 8-byte little-endian
 * byte count followed by that many bytes of 16-bit little-endian digits. The tests round-trip
 * values through memory and through files, read a good fixture, and feed damaged fixtures, every
 * truncation and oversized or missing files to the reader. For each refused input the status must
 * be exact, the output CBigNum must keep its earlier value, and damaged statuses must map to one
 * catalogue text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/HalfKeyFile.h"
#include "platform/LittleEndian.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(SORVANE_TEST_DATA) / name;
}

TEST(HalfKeyFile, LayoutIsCountThenSignificantDigitsOnly) {
  // 0x00000000_00000000_0003_BEEF: 8 limbs after rounding, only 2 significant digits.
  CBigNum value = CBigNum::FromHex("3BEEF");
  value.Resize(8);
  ASSERT_EQ(value.LimbCount(), 8);

  const SecureBuffer image = EncodeHalfKey(value);
  // The count 4 is in bytes: the two significant 16-bit digits 0xBEEF and 0x0003 take four bytes,
  // and the six zero limbs above them are dropped.
  const std::vector<uint8_t> expected = {4, 0, 0, 0, 0, 0, 0, 0, 0xEF, 0xBE, 0x03, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(image.data(), image.data() + image.size()), expected);

  CBigNum back;
  ASSERT_EQ(DecodeHalfKey(image.data(), image.size(), back), HalfKeyStatus::Ok);
  EXPECT_EQ(back, value);
}

TEST(HalfKeyFile, LargeValueRoundTripsThroughAFile) {
  TempDir dir;
  // 1320 'a' digits plus "0000" make 1324 hex digits, which is 662 bytes, so the image is the
  // 8-byte count plus 662 and the count field reads 662.
  const CBigNum value = CBigNum::FromHex(std::string(1320, 'a') + "0000");
  const SecureBuffer image = EncodeHalfKey(value);
  ASSERT_EQ(image.size(), 8u + 662u);
  EXPECT_EQ(LoadU64(image.data()), 662u);
  WriteAll(dir / "half.vbky", std::vector<uint8_t>(image.data(), image.data() + image.size()));

  CBigNum back;
  ASSERT_EQ(ReadHalfKeyFile(dir / "half.vbky", back), HalfKeyStatus::Ok);
  EXPECT_EQ(back, value);
}

TEST(HalfKeyFile, GoodFixtureReads) {
  CBigNum half;
  ASSERT_EQ(ReadHalfKeyFile(Fixture("Good.vbky"), half), HalfKeyStatus::Ok);
  EXPECT_EQ(half, CBigNum(0x56781234u));
}

struct BadFixture {
  const char* file;
  HalfKeyStatus status;
};

class HalfKeyFileRefuses : public ::testing::TestWithParam<BadFixture> {};

TEST_P(HalfKeyFileRefuses, DamagedFileWithoutTouchingTheOutput) {
  // The output is preset to a known value so the check below can show that a refused read leaves
  // it as it was.
  CBigNum half(0x1234u);
  EXPECT_EQ(ReadHalfKeyFile(Fixture(GetParam().file), half), GetParam().status);
  EXPECT_EQ(half, CBigNum(0x1234u)) << "output changed for a refused file";
  // Every damaged status here must produce the same HalfKeyFileDamaged text naming the file, not a
  // message per fault.
  EXPECT_EQ(HalfKeyStatusText(GetParam().status, Fixture(GetParam().file)),
            TrFormat(TextId::HalfKeyFileDamaged, Fixture(GetParam().file).string().c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HalfKeyFileRefuses,
    ::testing::Values(BadFixture{"TruncatedCount.vbky", HalfKeyStatus::TooShort},
                      BadFixture{"CountLargerThanFile.vbky", HalfKeyStatus::CountBeyondFile},
                      BadFixture{"HugeCount.vbky", HalfKeyStatus::CountBeyondFile},
                      BadFixture{"CountWrapsPastFileEnd.vbky", HalfKeyStatus::CountBeyondFile},
                      BadFixture{"TrailingBytes.vbky", HalfKeyStatus::TrailingBytes},
                      BadFixture{"OddCount.vbky", HalfKeyStatus::OddCount},
                      BadFixture{"ZeroCount.vbky", HalfKeyStatus::Empty},
                      BadFixture{"TopDigitZero.vbky", HalfKeyStatus::TopDigitZero}),
    [](const ::testing::TestParamInfo<BadFixture>& fixture) {
      std::string name = fixture.param.file;
      // Test names come from the fixture file name up to its first dot, so "TruncatedCount.vbky"
      // runs as TruncatedCount.
      return name.substr(0, name.find('.'));
    });

TEST(HalfKeyFile, EveryTruncationOfAGoodFileIsRefused) {
  const CBigNum value = CBigNum::FromHex("123456789abcdef0fedcba9876543210");
  const SecureBuffer image = EncodeHalfKey(value);
  // Sizes run from 0 up to one byte short of the full image, covering a cut inside the count field
  // as well as a cut inside the digits.
  for (size_t size = 0; size < image.size(); ++size) {
    CBigNum half;
    EXPECT_NE(DecodeHalfKey(image.data(), size, half), HalfKeyStatus::Ok) << size << " bytes";
  }
}

TEST(HalfKeyFile, MissingUnreadableAndOversizedFiles) {
  TempDir dir;
  CBigNum half;
  EXPECT_EQ(ReadHalfKeyFile(dir / "absent.vbky", half), HalfKeyStatus::Missing);
  EXPECT_EQ(HalfKeyStatusText(HalfKeyStatus::Missing, dir / "absent.vbky"),
            TrFormat(TextId::HalfKeyFileMissing, (dir / "absent.vbky").string().c_str()));
  // A folder in place of the file.
  std::filesystem::create_directory(dir / "folder.vbky");
  EXPECT_EQ(ReadHalfKeyFile(dir / "folder.vbky", half), HalfKeyStatus::Unreadable);
  // Larger than any half can be: refused before it is read.
  std::vector<uint8_t> big(static_cast<size_t>(halfkey::kMaxFileSize) + 2, 0);
  // The count matches the bytes that follow and the last byte is nonzero, so the header alone does
  // not condemn the file and the size limit has to refuse it.
  StoreU64(big.data(), big.size() - 8);
  big.back() = 1;
  WriteAll(dir / "big.vbky", big);
  EXPECT_EQ(ReadHalfKeyFile(dir / "big.vbky", half), HalfKeyStatus::TooLarge);
}

}  // namespace
}  // namespace sorvane
