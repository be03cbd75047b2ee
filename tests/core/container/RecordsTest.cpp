// The fixed-size records of a container: trailer, slot record, sender block, identity digest,
// key tag. Byte fixtures are written out by hand from the record layouts, not produced by the
// code under test.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/container/ContainerText.h"
#include "core/container/ContainerTrailer.h"
#include "core/container/CreatorToken.h"
#include "core/container/SenderIdentityBlock.h"
#include "core/container/SlotRecord.h"
#include "core/crypto/Fingerprint.h"
#include "core/crypto/StreamCipher.h"
#include "core/keystore/FixedValues.h"
#include "core/keystore/KeyIdentityDigest.h"
#include "core/keystore/KeyTag.h"
#include "platform/CodePage932.h"
#include "platform/LittleEndian.h"

namespace sorvane {
namespace {

// A trailer for 3 slots and 2 history blocks, body 0x00012345 bytes, flags 0x18.
const uint8_t kTrailerWithHistoryAndSender[48] = {'Z',  'Q',  'F',  '!',   // magic
                                                  0x05, 0x00, 0x00, 0x00,  // block count 5
                                                  0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0x00,   // reserved
                                                  0x45, 0x23, 0x01, 0x00,   // body length
                                                  0x01, 0x00, 0x00, 0x18,   // creator version
                                                  0x01, 0x00, 0x00, 0x18,   // format version
                                                  0x00, 0x00, 0x00, 0x00,   // reserved
                                                  0x00, 0x00, 0x01, 0x00,   // u16 0, u16 1
                                                  0x00, 0x00, 0x00, 0x00,   // u32 0
                                                  0x02, 0x00, 0x00, 0x00,   // history blocks 2
                                                  0x00, 0x00, 0x00, 0x00};  // reserved

// Load takes the 48 bytes as they stand. The block count 5 is the 3 slots plus the 2 history
// blocks. FormatVersionWord reads offsets 24 to 27 with byte 24 as the most significant: 0x01,
// 0x00, 0x00, 0x18 give 0x01000018, and FormatFlags is byte 27. layoutMark matches the 16-bit 1 at
// offset 34.
TEST(ContainerTrailer, ParsesHandBuiltBytesAndWritesThemBackUnchanged) {
  const ContainerTrailer t = ContainerTrailer::Load(kTrailerWithHistoryAndSender);
  EXPECT_TRUE(t.HasMagic());
  EXPECT_EQ(t.blockCount, 5u);
  EXPECT_EQ(t.bodyLength, 0x12345u);
  EXPECT_EQ(t.historyBlockCount, 2u);
  EXPECT_EQ(t.FormatFlags(), 0x18);
  EXPECT_EQ(t.FormatVersionWord(), 0x01000018u);
  EXPECT_EQ(t.layoutMark, 1);
  EXPECT_FALSE(t.IsNewerVersion());

  uint8_t out[48];
  // Store must reproduce the fixture byte for byte, so Load and Store agree on every offset, the
  // magic included.
  t.Store(out);
  EXPECT_EQ(0, std::memcmp(out, kTrailerWithHistoryAndSender, 48));
}

TEST(ContainerTrailer, EveryByteSurvivesARoundTrip) {
  // Reserved fields included: a rewritten trailer must not lose what another writer put there.
  uint8_t raw[48];
  // Each offset gets its own value, 0xA0 to 0xCF. A field that Load dropped or Store wrote at the
  // wrong place would show as a mismatch. There is no magic here, and Load still returns a trailer
  // that Store can write.
  for (int i = 0; i < 48; ++i) raw[i] = static_cast<uint8_t>(0xA0 + i);
  uint8_t out[48];
  ContainerTrailer::Load(raw).Store(out);
  EXPECT_EQ(0, std::memcmp(raw, out, 48));
}

TEST(ContainerTrailer, NewContainerTrailerMatchesTheWrittenForm) {
  // A new container has no history yet. Only the block count (3, the slot count, rather than 5)
  // and the history count (0) differ from the fixture; the versions and the 1 at offset 34 are
  // written the same way.
  const ContainerTrailer t = ContainerTrailer::ForNewContainer(3, 0x12345, 0x18);
  uint8_t out[48];
  t.Store(out);
  std::vector<uint8_t> expected(kTrailerWithHistoryAndSender, kTrailerWithHistoryAndSender + 48);
  expected[4] = 3;   // no history yet: block count N
  expected[40] = 0;  // and no history blocks
  EXPECT_EQ(std::vector<uint8_t>(out, out + 48), expected);
}

TEST(ContainerTrailer, NewerVersionRules) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
    bool newer;
  };
  // Each case changes one byte of a trailer that is not newer on its own. Raising the flags past
  // 0x1F, the minor byte or the major byte makes it newer. A major byte of 0 gives 0x00000018,
  // which is accepted. The marks at 32, 34 and 36 must keep their values, while 44 and the creator
  // version are not looked at.
  const Case cases[] = {
      {"flags 0x1F is still ours", 27, 0x1F, false},
      {"flags 0x20 is newer", 27, 0x20, true},
      {"minor byte raised", 26, 0x01, true},
      {"major byte 2", 24, 0x02, true},
      {"major byte 0 is older, accepted", 24, 0x00, false},
      {"offset 32 set", 32, 0x01, true},
      {"offset 34 not 1", 34, 0x02, true},
      {"offset 36 set", 36, 0x01, true},
      {"reserved 44 is ignored", 44, 0x7F, false},
      {"creator version is not checked", 23, 0xFF, false},
  };
  for (const Case& c : cases) {
    uint8_t raw[48];
    // A fresh copy for every case, so exactly one byte differs from the fixture.
    std::memcpy(raw, kTrailerWithHistoryAndSender, 48);
    raw[c.offset] = c.value;
    EXPECT_EQ(ContainerTrailer::Load(raw).IsNewerVersion(), c.newer) << c.what;
  }
}

// A plain slot record written out field by field.
std::vector<uint8_t> HandBuiltPlainSlot() {
  // A 256-byte record. The head, 0 to 143, holds the fingerprint, session key, name and format
  // word. The tail, from 144, is what CipherTail enciphers. Bytes not set below stay zero.
  std::vector<uint8_t> r(256, 0);
  // Stored least significant byte first, so KeyFingerprint reads 0x1122334455667788.
  const uint8_t keyFingerprint[8] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  std::memcpy(&r[0], keyFingerprint, 8);
  for (int i = 0; i < 32; ++i) r[16 + i] = static_cast<uint8_t>(i + 1);  // session key
  // The name field runs from 48 to 123, 76 bytes, and ends where the format word begins.
  std::memcpy(&r[48], "memo.txt", 8);                                    // file name
  r[124] = 0x02;
  // 0x02, 0x20 at 124 form the little-endian word 0x2002.
  r[125] = 0x20;                                   // 0x2002
  for (int i = 0; i < 32; ++i) r[144 + i] = 0xEE;  // recipient digest
  r[176] = 0x78;
  r[177] = 0x56;
  r[178] = 0x34;
  r[179] = 0x12;  // creator token
  // Eight little-endian 16-bit words in SYSTEMTIME order: year 0x07EA = 2026, month 1, day of week
  // 4, day 15, hour 12, minute 30, second 5, milliseconds 0.
  const uint8_t created[16] = {0xEA, 0x07, 1, 0, 4, 0, 15, 0, 12, 0, 30, 0, 5, 0, 0, 0};
  std::memcpy(&r[180], created, 16);  // 2026-01-15 12:30:05
  r[196] = 0x10;
  // 0x10, 0x0E little-endian is 0x0E10 = 3600 seconds.
  r[197] = 0x0E;                                   // limit 3600
  for (int i = 0; i < 32; ++i) r[200 + i] = 0x5A;  // sender digest
  std::memcpy(&r[232], created, 16);               // base = created
  r[248] = 3;                                      // counter
  r[252] = 0xEF;
  r[253] = 0xBE;
  r[254] = 0xAD;
  // 0xEF, 0xBE, 0xAD, 0xDE at 252 read as 0xDEADBEEF.
  r[255] = 0xDE;  // key tag
  return r;
}

TEST(SlotRecord, ReadsEveryFieldOfAHandBuiltRecord) {
  const std::vector<uint8_t> raw = HandBuiltPlainSlot();
  const SlotRecord slot(raw.data());
  EXPECT_EQ(slot.KeyFingerprint(), 0x1122334455667788ull);
  EXPECT_EQ(slot.SessionKey()[0], 1);
  EXPECT_EQ(slot.SessionKey()[31], 32);
  EXPECT_EQ(slot.FileName(), std::optional<std::string>("memo.txt"));
  EXPECT_EQ(slot.FormatWord(), 0x2002u);
  EXPECT_TRUE(slot.HasKnownFormatWord());
  EXPECT_EQ(slot.RecipientDigest().bytes[0], 0xEE);
  EXPECT_EQ(slot.CreatorToken(), 0x12345678u);
  EXPECT_EQ(slot.CreationTime().wYear, 2026);
  EXPECT_EQ(slot.CreationTime().wMinute, 30);
  EXPECT_EQ(slot.LimitSeconds(), 3600u);
  EXPECT_EQ(slot.SenderDigest().bytes[31], 0x5A);
  // Both 16-byte time fields hold the same bytes, so the two times compare equal.
  EXPECT_EQ(slot.LimitBaseTime(), slot.CreationTime());
  EXPECT_EQ(slot.Counter(), 3u);
  EXPECT_EQ(slot.SenderKeyTag(), 0xDEADBEEFu);
}

TEST(SlotRecord, SettersWriteTheSameBytes) {
  const std::vector<uint8_t> raw = HandBuiltPlainSlot();
  const SlotRecord source(raw.data());
  // Matching all 256 bytes also shows that a default record is zero in every byte no setter
  // touches, such as 126 to 143 and 249 to 251.
  SlotRecord built;
  built.SetKeyFingerprint(source.KeyFingerprint());
  built.SetSessionKey(source.SessionKey());
  built.SetFileName("memo.txt");
  // For the bytes to match, kFormatWordWritten must be 0x2002.
  built.SetFormatWord(SlotRecord::kFormatWordWritten);
  built.SetRecipientDigest(source.RecipientDigest());
  built.SetCreatorToken(0x12345678);
  built.SetCreationTime(source.CreationTime());
  built.SetLimitSeconds(3600);
  built.SetSenderDigest(source.SenderDigest());
  built.SetLimitBaseTime(source.CreationTime());
  built.SetCounter(3);
  built.SetSenderKeyTag(0xDEADBEEF);
  EXPECT_EQ(std::vector<uint8_t>(built.data(), built.data() + 256), raw);
}

TEST(SlotRecord, FormatWordsAcceptedByReaders) {
  SlotRecord slot;
  for (uint32_t word : {0x2002u, 0x2003u}) {
    slot.SetFormatWord(word);
    EXPECT_TRUE(slot.HasKnownFormatWord()) << word;
  }
  // Only the two words above are accepted; the neighbours 0x2001 and 0x2004 and zero are refused.
  for (uint32_t word : {0u, 0x2001u, 0x2004u, 0x02200000u}) {
    slot.SetFormatWord(word);
    EXPECT_FALSE(slot.HasKnownFormatWord()) << word;
  }
}

TEST(SlotRecord, TailCipherTouchesOnlyTheTailAndIsItsOwnInverse) {
  const std::vector<uint8_t> raw = HandBuiltPlainSlot();
  SlotRecord slot(raw.data());
  // SessionKey points into the record's own head. The head is outside the enciphered range, so the
  // key stays readable while the tail changes.
  slot.CipherTail(slot.SessionKey());
  EXPECT_EQ(0, std::memcmp(slot.data(), raw.data(), 144)) << "head must be untouched";
  EXPECT_NE(0, std::memcmp(slot.data() + 144, raw.data() + 144, 112));

  // One buffer call over the 112 bytes with a fresh cipher keyed with the session key.
  uint32_t words[8];
  // The reference key is the 32 session-key bytes at offset 16, read as eight little-endian words.
  for (int i = 0; i < 8; ++i) words[i] = LoadU32(raw.data() + 16 + 4 * i);
  CStreamCipher reference;
  reference.SetWordCount(8);
  reference.SetKey(words);
  std::vector<uint8_t> expected(raw.begin() + 144, raw.end());
  // The tail is enciphered in one call from the cipher's starting position, so it matches only if
  // CipherTail starts a fresh cipher over all 112 bytes.
  reference.CryptBuffer(expected.data(), 112, expected.data());
  EXPECT_EQ(std::vector<uint8_t>(slot.data() + 144, slot.data() + 256), expected);

  // Each call starts from a fresh keystream. Enciphering again with the same key therefore brings
  // back the original record.
  slot.CipherTail(raw.data() + 16);
  EXPECT_EQ(std::vector<uint8_t>(slot.data(), slot.data() + 256), raw);
}

// The tail keystream depends only on the session key. A different fingerprint in the head changes
// nothing, and recipients differ only where their plaintext differs.
TEST(SlotRecord, IdenticalTailsOfTwoRecipientsEncipherIdentically) {
  const std::vector<uint8_t> raw = HandBuiltPlainSlot();
  SlotRecord a(raw.data());
  SlotRecord b(raw.data());
  b.SetKeyFingerprint(0x99);
  KeyIdentityDigest other;
  other.bytes.fill(0x01);
  b.SetRecipientDigest(other);
  a.CipherTail(raw.data() + 16);
  b.CipherTail(raw.data() + 16);
  // Bytes 144 to 175 hold the recipient digests, which were set differently.
  EXPECT_NE(0, std::memcmp(a.data() + 144, b.data() + 144, 32)) << "digests differ";
  EXPECT_EQ(0, std::memcmp(a.data() + 176, b.data() + 176, 80))
      << "the rest of the tail is the same";
}

TEST(SlotFileName, StoringRule) {
  struct Case {
    const char* what;
    std::string name;
    std::string stored;  // the bytes expected in the field, without the zero padding
  };
  const std::string base80(80, 'b');
  // The field is 76 bytes. Example: base80 + ".docx" is 85 bytes, so the base is cut to 76 - 5 =
  // 71 and the extension is kept. "." + base80 is 81 bytes; its dot is not taken as an extension,
  // so it is simply cut at 76.
  const Case cases[] = {
      {"short name", "report.doc", "report.doc"},
      {"exactly 76 bytes fills the field", std::string(72, 'a') + ".txt",
       std::string(72, 'a') + ".txt"},
      {"long name keeps its extension", base80 + ".docx", std::string(71, 'b') + ".docx"},
      {"no extension is cut at 76", base80, std::string(76, 'b')},
      {"a leading dot is no extension", "." + base80, "." + std::string(75, 'b')},
  };
  for (const Case& c : cases) {
    uint8_t field[kStoredFileNameSize + 4];
    std::memset(field, 0xCC, sizeof field);
    StoreSlotFileName(field, c.name);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field), c.stored.size()), c.stored)
        << c.what;
    // Whatever the name leaves of the field must be zero padding.
    for (size_t i = c.stored.size(); i < kStoredFileNameSize; ++i) ASSERT_EQ(field[i], 0) << c.what;
    EXPECT_EQ(field[kStoredFileNameSize], 0xCC) << c.what << ": wrote past the field";
  }
}

TEST(SlotFileName, AFullFieldIsReadWithoutATerminator) {
  uint8_t record[256] = {};
  std::memset(record + 48, 'n', 76);
  record[124] = 0x02;  // the format word directly behind must not become part of the name
  // With all 76 bytes used there is no zero. The loader must stop at the field's end and not take
  // the 0x02 at 124 into the name.
  const std::optional<std::string> name = SlotRecord(record).FileName();
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, std::string(76, 'n'));
}

TEST(SlotFileName, LongJapaneseNameIsCutBetweenCharacters) {
  // 40 double-byte characters (80 bytes) and ".txt": the base may keep 72 bytes = 36 characters.
  std::string base;
  for (int i = 0; i < 40; ++i) base += "あ";
  uint8_t field[kStoredFileNameSize];
  // The UTF-8 input is stored as code page 932, where "あ" takes 2 bytes. 40 of them plus ".txt" is
  // 84 bytes, so the base gets 76 - 4 = 72 bytes = 36 characters.
  StoreSlotFileName(field, base + ".txt");
  std::string expected;
  for (int i = 0; i < 36; ++i) expected += "あ";
  EXPECT_EQ(LoadSlotFileName(field), std::optional<std::string>(expected + ".txt"));

  // An odd budget: 1 ASCII byte first leaves 71 bytes, which hold 35 characters and no half one.
  StoreSlotFileName(field, "x" + base + ".txt");
  std::string odd = "x";
  for (int i = 0; i < 35; ++i) odd += "あ";
  EXPECT_EQ(LoadSlotFileName(field), std::optional<std::string>(odd + ".txt"));
}

TEST(SlotFileName, StoredNamesNeverLeaveTheDestinationFolder) {
  struct Case {
    const char* stored;
    std::optional<std::string> read;
  };
  // Only the last path part counts, with both '/' and '\' taken as separators. A name that leaves
  // ".", ".." or nothing reads as no name.
  const Case cases[] = {
      {"../../.bashrc", ".bashrc"}, {"/etc/passwd", "passwd"},  {"..\\..\\evil.exe", "evil.exe"},
      {"..", std::nullopt},         {".", std::nullopt},        {"", std::nullopt},
      {"dir/", std::nullopt},       {"plain.txt", "plain.txt"},
  };
  for (const Case& c : cases) {
    uint8_t field[kStoredFileNameSize] = {};
    std::memcpy(field, c.stored, std::strlen(c.stored));
    EXPECT_EQ(LoadSlotFileName(field), c.read) << c.stored;
  }
  // A double-byte character whose second byte is 0x5C ('\' in ASCII) is not a separator.
  const std::string so = Utf8ToCp932("ソフト.txt");
  // Asserts the premise: the second byte of the first character really is 0x5C, so the loader must
  // scan by character and not by byte.
  ASSERT_EQ(static_cast<uint8_t>(so[1]), 0x5C);
  uint8_t field[kStoredFileNameSize] = {};
  std::memcpy(field, so.data(), so.size());
  EXPECT_EQ(LoadSlotFileName(field), std::optional<std::string>("ソフト.txt"));
}

TEST(SenderIdentity, FieldsAreCutToFitWithATerminator) {
  // The name field is 20 bytes at offset 0 and the mail field 60 bytes from offset 20. Each keeps
  // one byte for the zero, so 25 'N' become 19 and 70 'm' become 59.
  SenderIdentity s;
  s.name = std::string(25, 'N');
  s.mail = std::string(70, 'm');
  const auto block = s.Encode();
  EXPECT_EQ(block[18], 'N');
  EXPECT_EQ(block[19], 0);
  EXPECT_EQ(block[20 + 58], 'm');
  EXPECT_EQ(block[20 + 59], 0);
  const SenderIdentity back = SenderIdentity::Decode(block.data());
  EXPECT_EQ(back.name, std::string(19, 'N'));
  EXPECT_EQ(back.mail, std::string(59, 'm'));

  // Four characters, 8 bytes once stored. The round trip shows that Encode stores code page 932
  // and Decode turns it back.
  s.name = "山田太郎";  // 8 bytes in code page 932
  s.mail = "taro@example.jp";
  const SenderIdentity jp = SenderIdentity::Decode(s.Encode().data());
  EXPECT_EQ(jp.name, s.name);
  EXPECT_EQ(jp.mail, s.mail);
}

TEST(SenderIdentity, EncipheringContinuesTheBodyKeystreamForFourSteps) {
  uint32_t key[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  CStreamCipher writer;
  writer.SetWordCount(8);
  writer.SetKey(key);
  SenderIdentity s{"Alice", "alice@example.org"};
  auto block = s.Encode();
  // Cipher enciphers the block in place with the cipher it is given and moves that cipher's state
  // on.
  SenderIdentity::Cipher(writer, block.data());

  // The reader's instance, at the same keystream position, restores the bytes.
  CStreamCipher reader;
  reader.SetWordCount(8);
  reader.SetKey(key);
  // Starting from the same key, the reader reaches the same keystream position, so enciphering a
  // second time restores the block.
  SenderIdentity::Cipher(reader, block.data());
  EXPECT_EQ(SenderIdentity::Decode(block.data()).mail, "alice@example.org");

  // 80 bytes are five blocks of which four are stepped past.
  CStreamCipher stepped;
  stepped.SetWordCount(8);
  stepped.SetKey(key);
  uint32_t state[8];
  // Step works on a copy of State(), so the stepped cipher itself does not move. Only the copy is
  // compared.
  std::memcpy(state, stepped.State(), sizeof state);
  for (int i = 0; i < 4; ++i) stepped.Step(state);
  // The writer's state after Cipher equals four Steps from the start.
  EXPECT_EQ(0, std::memcmp(state, writer.State(), sizeof state));
}

// A private-key file of 648 bytes: length 596, blob, time, filler; bytes follow a pattern.
std::vector<uint8_t> SamplePrivateKeyFile() {
  std::vector<uint8_t> file(648);
  // A length word of 596 puts the blob at bytes 4 to 599 and leaves 48 bytes, 600 to 647, behind
  // it.
  StoreU32(file.data(), 596);
  // The pattern starts at offset 4, so the length word stays as stored. Values wrap modulo 256.
  for (size_t i = 4; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13 + 5);
  return file;
}

TEST(KeyIdentityDigest, IsTheFirstHalfOfSha512OverTheIdentityBuffer) {
  const std::vector<uint8_t> file = SamplePrivateKeyFile();
  // The buffer assembled independently, digested by OpenSSL.
  std::vector<uint8_t> buffer;
  buffer.insert(buffer.end(), file.begin() + 600, file.begin() + 648);  // after the blob
  buffer.insert(buffer.end(), file.begin() + 200, file.begin() + 500);  // 300 bytes at 200
  buffer.insert(buffer.end(), fixed::kIdentityConstant, fixed::kIdentityConstant + 19);
  buffer.insert(buffer.end(), 19, 0xB6);
  // 48 + 300 + 19 + 19 = 386 bytes.
  ASSERT_EQ(buffer.size(), 386u);
  uint8_t digest[64];
  SHA512(buffer.data(), buffer.size(), digest);

  const std::optional<KeyIdentityDigest> d =
      KeyIdentityDigest::FromPrivateKeyFile(file.data(), file.size());
  ASSERT_TRUE(d);
  // Only the first 32 of SHA-512's 64 bytes are kept.
  EXPECT_EQ(0, std::memcmp(d->bytes.data(), digest, 32));
}

TEST(KeyIdentityDigest, RefusesFilesThatDoNotHoldTheBytes) {
  std::vector<uint8_t> file = SamplePrivateKeyFile();
  // 4 + 596 + 48 = 648 bytes are needed, so 647 is one byte short.
  EXPECT_FALSE(KeyIdentityDigest::FromPrivateKeyFile(file.data(), 647))
      << "48 bytes after the blob missing";
  StoreU32(file.data(), 0xFFFFFFF0);
  EXPECT_FALSE(KeyIdentityDigest::FromPrivateKeyFile(file.data(), file.size()))
      << "length beyond the file";
  // With length 0 the 48 bytes after the blob fit, but 200 + 300 = 500 is beyond the 400 bytes
  // given.
  StoreU32(file.data(), 0);
  EXPECT_FALSE(KeyIdentityDigest::FromPrivateKeyFile(file.data(), 400)) << "no 300 bytes at 200";
  // Three bytes cannot even hold the length word.
  EXPECT_FALSE(KeyIdentityDigest::FromPrivateKeyFile(file.data(), 3));
}

TEST(KeyTag, IsTheFingerprintOfTheBlobEncipheredOnceUnderTheFixedKey) {
  const std::vector<uint8_t> blob(148, 0x42);
  CStreamCipher cipher;
  cipher.SetWordCount(8);
  cipher.SetKey(fixed::kKeyTagKey);
  std::vector<uint8_t> scrambled(148);
  // A fresh cipher keyed with kKeyTagKey enciphers the blob once, and the tag is the fingerprint
  // of the result.
  cipher.CryptBuffer(blob.data(), 148, scrambled.data());
  const uint64_t expected = Fingerprint(scrambled.data(), scrambled.size());
  EXPECT_EQ(KeyTagFingerprint(blob.data(), blob.size()), expected);
  // SenderKeyTag is the low 32 bits of the 64-bit tag fingerprint.
  EXPECT_EQ(SenderKeyTag(blob.data(), blob.size()), static_cast<uint32_t>(expected));
  // Shows the enciphering step takes effect rather than the blob being fingerprinted as is.
  EXPECT_NE(expected, Fingerprint(blob.data(), blob.size()));
}

// The fixed values are part of every file the program writes. These known answers catch any
// change to them (or to how they are used) before it reaches a user's files.
TEST(FixedValues, KnownAnswersStayTheSame) {
  const std::vector<uint8_t> file = SamplePrivateKeyFile();
  const KeyIdentityDigest d = *KeyIdentityDigest::FromPrivateKeyFile(file.data(), file.size());
  uint8_t first8[8];
  std::memcpy(first8, d.bytes.data(), 8);
  // The first 8 digest bytes read as a little-endian word.
  EXPECT_EQ(LoadU64(first8), 0x2EE4F9F7F645772Bull);
  const std::vector<uint8_t> blob(148, 0x42);
  EXPECT_EQ(KeyTagFingerprint(blob.data(), blob.size()), 0xB73D506CE76DA788ull);
}

TEST(CreatorToken, DependsOnlyOnTheHostName) {
  EXPECT_EQ(CreatorTokenFor("host-a"), CreatorTokenFor("host-a"));
  EXPECT_NE(CreatorTokenFor("host-a"), CreatorTokenFor("host-b"));
  uint8_t buffer[256] = {};
  std::memcpy(buffer, "host-a", 6);
  uint8_t digest[64];
  // The host name is zero-padded to 256 bytes and hashed with SHA-512. The token is the first 4
  // digest bytes as a little-endian word.
  SHA512(buffer, sizeof buffer, digest);
  EXPECT_EQ(CreatorTokenFor("host-a"), LoadU32(digest));
}

}  // namespace
}  // namespace sorvane
