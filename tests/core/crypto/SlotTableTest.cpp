// CSlotTable: wrapping, finding and unwrapping slot records, checked against plain OpenSSL; the
// results shown as the container jobs show them (with the slot-record prefix).

#include <gtest/gtest.h>

#include <cstring>

#include "core/crypto/Fingerprint.h"
#include "core/crypto/SlotTable.h"
#include "core/keystore/CryptoReport.h"
#include "platform/LittleEndian.h"
#include "tests/core/crypto/ProviderTestSupport.h"
#include "tests/support/RecordingUserInterface.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::AliceKeys;
using test::BobKeys;
using test::RecordingUserInterface;
using Bytes = std::vector<uint8_t>;

const std::string kSlotPrefix = "CryptAPIエラー: ";

// A plain record: session key and the rest of the plain block at 16..127, a tail at 144..255.
Bytes PlainRecord(uint8_t seed) {
  Bytes record(CSlotTable::kRecordSize, 0);
  for (size_t i = 16; i < 128; ++i) record[i] = static_cast<uint8_t>(seed + 3 * i);
  for (size_t i = 144; i < 256; ++i) record[i] = static_cast<uint8_t>(seed ^ i);
  return record;
}

Bytes Slice(const uint8_t* record, size_t from, size_t to) {
  return Bytes(record + from, record + to);
}

class SlotTableTest : public ::testing::Test {
 protected:
  // Table of count records, record i holding PlainRecord(i + 1).
  void Fill(int32_t count) {
    ASSERT_EQ(table_.AllocateSlots(count), 1);
    for (int32_t i = 0; i < count; ++i) {
      ASSERT_EQ(table_.SetSlot(i, PlainRecord(static_cast<uint8_t>(i + 1)).data()), 1);
    }
  }

  // Shows a result the way the container jobs do and hands it back.
  CryptoResult Shown(CryptoResult result) {
    ReportCryptApiError(ui_, result);
    return result;
  }
  // The key pair made from two key files, the result shown the same way and kept in found_.
  COwnSlotKey Key(const std::filesystem::path& publicKeyFile,
                  const std::filesystem::path& privateKeyFile) {
    SecureBuffer publicBlob;
    SecureBuffer privateBlob;
    found_ = ReadKeyFileBlobResult(publicKeyFile, publicBlob);
    if (found_) found_ = ReadKeyFileBlobResult(privateKeyFile, privateBlob);
    COwnSlotKey key;
    if (found_) {
      found_ =
          key.Prepare(publicBlob.data(), publicBlob.size(), privateBlob.data(), privateBlob.size());
    }
    Shown(found_);
    return key;
  }
  // OpenOwnSlot on a copy of the table (the table itself stays as it is), shown the same way;
  // the index, with the result kept in found_ and the opened record in opened_.
  int32_t Find(const std::filesystem::path& publicKeyFile,
               const std::filesystem::path& privateKeyFile) {
    const COwnSlotKey key = Key(publicKeyFile, privateKeyFile);
    if (!found_) return CSlotTable::kNotFound;
    return Open(key);
  }
  int32_t Open(const COwnSlotKey& key) {
    Bytes records(static_cast<size_t>(table_.Count()) * CSlotTable::kRecordSize);
    table_.CopySlotsOut(records.data(), records.size());
    CSlotTable copy;
    EXPECT_EQ(copy.LoadSlots(table_.Count(), records.data(), records.size()), 1);
    int32_t index = 0;
    found_ = Shown(copy.OpenOwnSlot(key, index));
    opened_.clear();
    if (index >= 0) opened_ = Slice(copy.GetSlot(index), 0, 256);
    return index;
  }

  RecordingUserInterface ui_;
  CSlotTable table_;
  CryptoResult found_;
  Bytes opened_;
};

TEST_F(SlotTableTest, WrappedSlotOpensWithPlainOpenSsl) {
  Fill(1);
  const Bytes before = Slice(table_.GetSlot(0), 0, 256);
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(0, AliceKeys().publicFile)));
  const uint8_t* record = table_.GetSlot(0);

  const Bytes pubBlob = test::BlobOf(AliceKeys().publicFile);
  EXPECT_EQ(LoadU64(record + 0), Fingerprint(pubBlob.data(), pubBlob.size()));
  EXPECT_EQ(LoadU64(record + 8), Fingerprint(before.data() + 16, 112));
  EXPECT_EQ(Slice(record, 144, 256), Slice(before.data(), 144, 256)) << "the tail is not touched";

  test::PlainKey priv = test::PlainKeyFromBlob(test::BlobOf(AliceKeys().privateFile));
  EXPECT_EQ(test::PlainDecrypt(priv.get(), record + 16, 128), Slice(before.data(), 16, 128));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SlotTableTest, UnwrapsASlotWrappedByPlainOpenSsl) {
  // A record built entirely with plain OpenSSL and the documented layout.
  Bytes record = PlainRecord(42);
  const Bytes plainBlock = Slice(record.data(), 16, 128);
  const Bytes pubBlob = test::BlobOf(AliceKeys().publicFile);
  test::PlainKey pub = test::PlainKeyFromBlob(pubBlob);
  const Bytes block = test::PlainEncrypt(pub.get(), plainBlock.data(), plainBlock.size());
  ASSERT_EQ(block.size(), 128u);
  std::memcpy(record.data() + 16, block.data(), 128);
  StoreU64(record.data() + 0, Fingerprint(pubBlob.data(), pubBlob.size()));
  StoreU64(record.data() + 8, Fingerprint(plainBlock.data(), plainBlock.size()));

  ASSERT_EQ(table_.AllocateSlots(3), 1);
  ASSERT_EQ(table_.SetSlot(2, record.data()), 1);
  EXPECT_EQ(Find(AliceKeys().publicFile, AliceKeys().privateFile), 2);
  EXPECT_EQ(Slice(opened_.data(), 16, 128), plainBlock);
  EXPECT_EQ(Slice(opened_.data(), 128, 144), Bytes(16, 0));
  EXPECT_EQ(Slice(opened_.data(), 0, 16), Slice(record.data(), 0, 16)) << "fingerprints unchanged";
  EXPECT_EQ(Slice(opened_.data(), 144, 256), Slice(record.data(), 144, 256));
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SlotTableTest, OpenOwnSlotAmongOtherRecipients) {
  Fill(4);
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(0, BobKeys().publicFile)));
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(1, AliceKeys().publicFile)));
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(2, BobKeys().publicFile)));
  // Record 3 stays unwrapped (zero fingerprints).
  EXPECT_EQ(Find(AliceKeys().publicFile, AliceKeys().privateFile), 1);
  EXPECT_EQ(Find(BobKeys().publicFile, BobKeys().privateFile), 0);

  // A third key pair matches nothing.
  test::TempDir dir;
  Bytes carolPub = test::ReadAll(AliceKeys().publicFile);
  carolPub[30] ^= 1;  // another key fingerprint; the file is never decrypted against
  test::WriteAll(dir / "carol.vpub", carolPub);
  EXPECT_EQ(Find(dir / "carol.vpub", AliceKeys().privateFile), CSlotTable::kNotFound);

  // Key files that cannot be opened.
  EXPECT_TRUE(found_);
  EXPECT_EQ(Find(dir / "absent.vpub", AliceKeys().privateFile), CSlotTable::kNotFound);
  EXPECT_EQ(found_.Code(), CryptoFailure::KeyFileUnreadable);
  EXPECT_EQ(Find(AliceKeys().publicFile, dir / "absentPrivate.vpri"), CSlotTable::kNotFound);
  EXPECT_EQ(found_.Code(), CryptoFailure::KeyFileUnreadable);
  EXPECT_EQ(found_.File(), dir / "absentPrivate.vpri");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SlotTableTest, SameKeyFingerprintTwiceFirstPassingCheckWins) {
  Fill(3);
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(0, AliceKeys().publicFile)));
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(1, AliceKeys().publicFile)));
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(2, AliceKeys().publicFile)));
  // Record 0's plain-block fingerprint no longer matches what its block opens to.
  table_.GetSlot(0)[8] ^= 0x01;
  EXPECT_EQ(Find(AliceKeys().publicFile, AliceKeys().privateFile), 1);
  // Record 1's RSA block moved into record 0 (fingerprint of record 1 copied with it): 0 wins.
  std::memcpy(table_.GetSlot(0), table_.GetSlot(1), 144);
  EXPECT_EQ(Find(AliceKeys().publicFile, AliceKeys().privateFile), 0);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SlotTableTest, DamagedRsaBlockIsReported) {
  Fill(2);
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(0, AliceKeys().publicFile)));
  ASSERT_TRUE(Shown(table_.WrapSlotFromKeyFile(1, AliceKeys().publicFile)));
  table_.GetSlot(0)[16 + 64] ^= 0x10;  // opens to garbage padding
  const Bytes damaged = Slice(table_.GetSlot(0), 0, 256);
  const Bytes intact = Slice(table_.GetSlot(1), 0, 256);

  // The first record made for the key does not open: a failure, and no record changes.
  const COwnSlotKey alice = Key(AliceKeys().publicFile, AliceKeys().privateFile);
  int32_t index = 0;
  EXPECT_FALSE(Shown(table_.OpenOwnSlot(alice, index)));
  EXPECT_EQ(index, CSlotTable::kNotFound);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text.rfind(kSlotPrefix, 0), 0u) << ui_.messages[0].text;
  EXPECT_EQ(Slice(table_.GetSlot(0), 0, 256), damaged) << "a failed opening leaves the record";
  EXPECT_EQ(Slice(table_.GetSlot(1), 0, 256), intact);

  // A private key that is not the public key's partner is a failure too, never made-up data.
  std::memcpy(table_.GetSlot(0), intact.data(), 256);
  const COwnSlotKey mixed = Key(AliceKeys().publicFile, BobKeys().privateFile);
  EXPECT_FALSE(Shown(table_.OpenOwnSlot(mixed, index)));
  EXPECT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(Slice(table_.GetSlot(0), 0, 256), intact);
}

TEST_F(SlotTableTest, CipherSlotTailTwiceRestores) {
  Fill(2);
  uint8_t sessionKey[32];
  for (int i = 0; i < 32; ++i) sessionKey[i] = static_cast<uint8_t>(0xA0 + i);
  const Bytes before = Slice(table_.GetSlot(1), 0, 256);
  ASSERT_EQ(table_.CipherSlotTail(1, sessionKey), 1);
  const uint8_t* record = table_.GetSlot(1);
  EXPECT_EQ(Slice(record, 0, 144), Slice(before.data(), 0, 144));
  EXPECT_NE(Slice(record, 144, 256), Slice(before.data(), 144, 256));
  // Only the low 24 bits of the index count.
  ASSERT_EQ(table_.CipherSlotTail(0x7F000001u, sessionKey), 1);
  EXPECT_EQ(Slice(record, 0, 256), before);
  EXPECT_EQ(Slice(table_.GetSlot(0), 0, 256), PlainRecord(1));

  // A different key gives a different tail.
  table_.CipherSlotTail(1, sessionKey);
  const Bytes first = Slice(record, 144, 256);
  table_.CipherSlotTail(1, sessionKey);
  sessionKey[20] ^= 0x01;
  table_.CipherSlotTail(1, sessionKey);
  EXPECT_NE(Slice(record, 144, 256), first);
}

TEST_F(SlotTableTest, IndexesOutOfRange) {
  Fill(2);
  const uint8_t key[32] = {};
  const Bytes record = PlainRecord(9);
  EXPECT_EQ(table_.SetSlot(2, record.data()), 0);
  EXPECT_EQ(table_.SetSlot(-1, record.data()), 0);
  EXPECT_EQ(table_.GetSlot(2), nullptr);
  EXPECT_EQ(table_.GetSlot(-1), nullptr);
  EXPECT_EQ(table_.CipherSlotTail(2, key), 0);
  EXPECT_EQ(table_.CipherSlotTail(0xFFFFFFFFu, key), 0);  // low 24 bits: 0xFFFFFF
  EXPECT_EQ(Shown(table_.WrapSlotFromKeyFile(2, AliceKeys().publicFile)).Code(),
            CryptoFailure::NoSuchSlot);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SlotTableTest, AllocateLoadAndCopyOut) {
  EXPECT_EQ(table_.AllocateSlots(-1), 0);
  EXPECT_EQ(table_.AllocateSlots(1 << 24), 0);
  EXPECT_EQ(table_.Count(), 0);

  Bytes area(3 * 256);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(i * 13);
  EXPECT_EQ(table_.LoadSlots(3, area.data(), area.size() - 1), 0) << "source too short";
  EXPECT_EQ(table_.Count(), 0);
  ASSERT_EQ(table_.LoadSlots(3, area.data(), area.size()), 1);
  EXPECT_EQ(table_.Count(), 3);
  Bytes out(3 * 256);
  EXPECT_EQ(table_.CopySlotsOut(out.data(), out.size() - 1), 0u);
  EXPECT_EQ(table_.CopySlotsOut(out.data(), out.size()), out.size());
  EXPECT_EQ(out, area);

  ASSERT_EQ(table_.AllocateSlots(2), 1);
  EXPECT_EQ(Slice(table_.GetSlot(1), 0, 256), Bytes(256, 0)) << "fresh records are zero";
}

TEST_F(SlotTableTest, BadKeyFilesFailWithoutTouchingTheRecord) {
  Fill(1);
  const Bytes before = Slice(table_.GetSlot(0), 0, 256);
  test::TempDir dir;
  const Bytes pub = test::ReadAll(AliceKeys().publicFile);
  const Bytes pri = test::ReadAll(AliceKeys().privateFile);
  auto lengthWord = [](Bytes b, uint32_t length) {
    StoreU32(b.data(), length);
    return b;
  };
  const struct {
    const char* name;
    Bytes publicFile;
    Bytes privateFile;
  } cases[] = {
      {"truncated", Bytes(pub.begin(), pub.begin() + 100), Bytes(pri.begin(), pri.begin() + 500)},
      {"length word huge", lengthWord(pub, 0xFFFFFFF0u), lengthWord(pri, 0xFFFFFFF0u)},
      {"length word past the end", lengthWord(pub, 149), lengthWord(pri, 645)},
      {"length word short", lengthWord(pub, 140), lengthWord(pri, 590)},
      {"only a length word", Bytes{148, 0, 0, 0}, Bytes{0x54, 2, 0, 0}},
      {"swapped roles", pri, pub},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteAll(dir / "bad.vpub", c.publicFile);
    test::WriteAll(dir / "badPrivate.vpri", c.privateFile);
    ui_.messages.clear();

    if (std::string(c.name) != "swapped roles") {
      EXPECT_FALSE(Shown(table_.WrapSlotFromKeyFile(0, dir / "bad.vpub")));
      EXPECT_EQ(ui_.messages.size(), 1u);
    }
    EXPECT_EQ(Find(dir / "bad.vpub", dir / "badPrivate.vpri"), CSlotTable::kNotFound);
    if (std::string(c.name) != "swapped roles") {
      EXPECT_FALSE(found_);
    }
    EXPECT_EQ(Slice(table_.GetSlot(0), 0, 256), before);
    for (const std::string& text : ui_.MessageTexts()) {
      EXPECT_EQ(text.rfind(kSlotPrefix, 0), 0u) << text;
    }
  }
}

}  // namespace
}  // namespace sorvane
