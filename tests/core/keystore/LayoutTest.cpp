// Record layouts of the key store against bytes built by hand at the documented offsets.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/AuthManager.h"
#include "core/keystore/AuthRecord.h"
#include "core/keystore/UserData.h"
#include "platform/CodePage932.h"
#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

// Builds a SYSTEMTIME from its calendar fields; hour, minute and second default to 0.
SYSTEMTIME Time(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0,
                uint16_t s = 0) {
  SYSTEMTIME st;
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  return st;
}

// Writes the eight 16-bit fields in SYSTEMTIME order, lowest byte first, 16 bytes in all; a time
// at offset 388 covers bytes 388 to 403.
void PutTime(std::vector<uint8_t>& bytes, size_t offset, const SYSTEMTIME& st) {
  const uint16_t fields[8] = {st.wYear, st.wMonth,  st.wDayOfWeek, st.wDay,
                              st.wHour, st.wMinute, st.wSecond,    st.wMilliseconds};
  for (int i = 0; i < 8; ++i) StoreU16(bytes.data() + offset + 2 * i, fields[i]);
}

// Copies the bytes without a terminator; the buffer is pre-zeroed, so the rest of the field stays
// zero.
void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& cp932) {
  std::memcpy(bytes.data() + offset, cp932.data(), cp932.size());
}

TEST(UserDataLayout, StoresEveryFieldAtItsOffset) {
  UserData entry;
  entry.name = "田中太郎";
  entry.mail = "taro@example.jp";
  entry.keyFileName = "Hana))Taro-auth.vpub";
  entry.expiry = Time(2026, 3, 31, 23, 59, 59);
  entry.updateTime = Time(2026, 1, 15, 12, 0, 0);
  entry.lastUse = Time(2026, 2, 1, 9, 30, 0);
  entry.issuerCode = 2;
  entry.keyTag = 0xA1B2C3D4E5F60718ull;

  // Expected map: name 0–127, mail 128–255, key file name 256–387, expiry 388, update time 404,
  // last use 420, issuer code 436, zero bytes 437–439, key tag 440–447.
  std::vector<uint8_t> expected(448, 0);
  PutText(expected, 0, Utf8ToCp932("田中太郎"));
  PutText(expected, 128, "taro@example.jp");
  PutText(expected, 256, "Hana))Taro-auth.vpub");
  PutTime(expected, 388, entry.expiry);
  PutTime(expected, 404, entry.updateTime);
  PutTime(expected, 420, entry.lastUse);
  expected[436] = 2;
  StoreU64(expected.data() + 440, 0xA1B2C3D4E5F60718ull);

  // Starting from 0xEE makes any byte that Store leaves unwritten show up as a mismatch, so Store
  // must also zero the unused tail of every field.
  std::vector<uint8_t> stored(448, 0xEE);
  entry.Store(stored.data());
  EXPECT_EQ(stored, expected);

  // Loads from the hand-built bytes and not from Store's output, so reading is checked on its own.
  const UserData back = UserData::Load(expected.data());
  EXPECT_EQ(back.name, entry.name);
  EXPECT_EQ(back.mail, entry.mail);
  EXPECT_EQ(back.keyFileName, entry.keyFileName);
  EXPECT_EQ(back.expiry, entry.expiry);
  EXPECT_EQ(back.updateTime, entry.updateTime);
  EXPECT_EQ(back.lastUse, entry.lastUse);
  EXPECT_EQ(back.issuerCode, 2);
  EXPECT_EQ(back.keyTag, 0xA1B2C3D4E5F60718ull);
}

TEST(UserDataLayout, StoredFormDropsTheTopByteOfTheKeyTag) {
  std::vector<uint8_t> record(448, 0);
  // Little-endian, so the 0xFF lands in byte 447, the last byte of the record.
  StoreU64(record.data() + 440, 0xFF00000012345678ull);
  const UserData back = UserData::LoadStored(record.data());  // reads 447 bytes
  // The eighth tag byte is never read, so 0xFF00000012345678 comes back as 0x12345678.
  EXPECT_EQ(back.keyTag, 0x0000000012345678ull);
  EXPECT_EQ(back.KeyTagLow(), 0x12345678u);
}

TEST(UserDataLayout, FullWidthNameHasNoTerminatorAndReadsBackBounded) {
  // 128 bytes fill the name field; the e-mail field follows without a zero between them.
  UserData entry;
  // Exactly 128 bytes, the full width of the name field.
  entry.name = std::string(128, 'N');
  entry.mail = "m@x";
  std::vector<uint8_t> stored(448, 0);
  entry.Store(stored.data());
  EXPECT_EQ(stored[127], 'N');
  EXPECT_EQ(stored[128], 'm');
  const UserData back = UserData::Load(stored.data());
  EXPECT_EQ(back.name, std::string(128, 'N'));
  EXPECT_EQ(back.mail, "m@x");
}

TEST(UserDataLayout, KindFollowsTheLowerCasedName) {
  UserData entry;
  // An upper-case suffix still counts as an auth key.
  entry.keyFileName = "Hana))Taro-AUTH.VPUB";
  EXPECT_TRUE(entry.IsAuthKey());
  entry.keyFileName = "Taro.vpub";
  EXPECT_FALSE(entry.IsAuthKey());
}

TEST(AuthRecordLayout, StoresEveryFieldAtItsOffset) {
  AuthRecord record;
  for (size_t i = 0; i < 32; ++i) record.digest[i] = static_cast<uint8_t>(0xA0 + i);
  record.name = "Hana";
  record.mail = "hana@example.jp";
  record.created = Time(2026, 1, 15, 12, 0, 0);
  record.issuerCode = 1;
  record.expiry = Time(2026, 3, 31, 23, 59, 59);

  // Expected map: digest 0–31, name 32–51 (20 bytes), mail 52–81 (30 bytes), created 82–97, issuer
  // code 98, expiry 99–114.
  std::vector<uint8_t> expected(115, 0);
  for (size_t i = 0; i < 32; ++i) expected[i] = static_cast<uint8_t>(0xA0 + i);
  PutText(expected, 32, "Hana");
  PutText(expected, 52, "hana@example.jp");
  PutTime(expected, 82, record.created);
  expected[98] = 1;
  PutTime(expected, 99, record.expiry);

  std::vector<uint8_t> stored(115, 0xEE);
  record.Store(stored.data());
  EXPECT_EQ(stored, expected);

  const AuthRecord back = AuthRecord::Load(expected.data());
  EXPECT_EQ(back.digest, record.digest);
  EXPECT_EQ(back.name, "Hana");
  EXPECT_EQ(back.mail, "hana@example.jp");
  EXPECT_EQ(back.created, record.created);
  EXPECT_EQ(back.issuerCode, 1);
  EXPECT_EQ(back.expiry, record.expiry);
}

TEST(AuthRecordLayout, LongTextsAreCutToTheFieldWithoutTerminator) {
  AuthRecord record;
  record.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";         // 26 bytes -> 20
  record.mail = "a-very-long-address@example.co.jp";  // 33 bytes -> 30
  std::vector<uint8_t> stored(115, 0);
  record.Store(stored.data());
  // Each field holds exactly its width, with no zero after it.
  EXPECT_EQ(std::string(stored.begin() + 32, stored.begin() + 52), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(std::string(stored.begin() + 52, stored.begin() + 82),
            "a-very-long-address@example.co");
  const AuthRecord back = AuthRecord::Load(stored.data());
  EXPECT_EQ(back.name, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(back.mail, "a-very-long-address@example.co");
}

TEST(AuthRecordLayout, CutNeverSplitsADoubleByteCharacter) {
  AuthRecord record;
  record.name = "a" + std::string("山田太郎山田太郎山田太郎");  // 1 + 24 bytes in code page 932
  std::vector<uint8_t> stored(115, 0);
  record.Store(stored.data());
  // 1 + 9 characters of 2 bytes = 19 bytes; the 20th would split the tenth character.
  EXPECT_EQ(stored[32 + 19], 0);
  // The name reads back as "a" and nine double-byte characters, which is 19 bytes.
  EXPECT_EQ(AuthRecord::Load(stored.data()).name, "a山田太郎山田太郎山");
}

TEST(AuthRecordLayout, IssuerCodesMapForReaders) {
  // Codes 0 to 2 map to themselves and any other code maps to -1.
  EXPECT_EQ(AuthRecord::MapIssuerCode(0), 0);
  EXPECT_EQ(AuthRecord::MapIssuerCode(1), 1);
  EXPECT_EQ(AuthRecord::MapIssuerCode(2), 2);
  EXPECT_EQ(AuthRecord::MapIssuerCode(3), -1);
  EXPECT_EQ(AuthRecord::MapIssuerCode(255), -1);
}

TEST(AuthHistoryLayout, StoresEveryFieldAtItsOffset) {
  CAuthManager::AuthHistoryData record;
  record.time = Time(2026, 1, 15, 12, 0, 0);
  record.fileName = "Taro))Hana-auth.vpub";
  record.fingerprint = 0x0102030405060708ull;
  record.expiry = Time(2027, 1, 15, 23, 59, 59);

  // Expected map: time 0–15, file name 16–279, fingerprint 280–287, expiry 288–303.
  std::vector<uint8_t> expected(304, 0);
  PutTime(expected, 0, record.time);
  PutText(expected, 16, "Taro))Hana-auth.vpub");
  StoreU64(expected.data() + 280, 0x0102030405060708ull);
  PutTime(expected, 288, record.expiry);

  std::vector<uint8_t> stored(304, 0xEE);
  record.Store(stored.data());
  EXPECT_EQ(stored, expected);
  const auto back = CAuthManager::AuthHistoryData::Load(expected.data());
  EXPECT_EQ(back.fileName, record.fileName);
  EXPECT_EQ(back.fingerprint, record.fingerprint);
  EXPECT_EQ(back.expiry, record.expiry);
}

TEST(AuthKeyFileLayout, FramesBlobAndRecord) {
  // A 148-byte blob and a 128-byte block frame to 4 + 148 + 4 + 128 = 284 bytes.
  std::vector<uint8_t> blob(148), block(128);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0xFF - i);
  const std::vector<uint8_t> image = AuthKeyFileImage(blob, block);
  ASSERT_EQ(image.size(), 284u);
  EXPECT_EQ(LoadU32(image.data()), 148u);
  EXPECT_TRUE(std::equal(blob.begin(), blob.end(), image.begin() + 4));
  EXPECT_EQ(LoadU32(image.data() + 152), 128u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), image.begin() + 156));
  // A blob or block of any other size, here 147 and 256 bytes, yields an empty image.
  EXPECT_TRUE(AuthKeyFileImage(std::vector<uint8_t>(147), block).empty());
  EXPECT_TRUE(AuthKeyFileImage(blob, std::vector<uint8_t>(256)).empty());
}

}  // namespace
}  // namespace sorvane
