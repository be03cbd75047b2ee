// Locating a container's areas from the end of the file, the reader's refusals, bodies of
// 4 GiB and more, and the arithmetic-route slot scan.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ArithmeticSlotScan.h"
#include "core/container/ContainerFile.h"
#include "core/container/ContainerLayout.h"
#include "core/crypto/Fingerprint.h"
#include "core/crypto/StreamCipher.h"
#include "platform/LittleEndian.h"
#include "tests/core/container/ContainerFixture.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::BuildContainer;
using test::ContainerSpecimen;
using test::PatchFile;
using test::ReadAll;
using test::TempDir;

// Byte i is seed + 31·i cut to 8 bits, so with seed 1 the bytes run 1, 32, 63, … and byte 9 is 280
// − 256 = 24; a shifted or truncated body shows up as a mismatch.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 31);
  return v;
}

TEST(ContainerLayout, ThreeRecipientsWithoutHistory) {
  TempDir dir;
  ContainerSpecimen specimen;
  specimen.body = Pattern(1000);
  specimen.recipients = 3;
  const auto built = BuildContainer(dir / "a.zqf", specimen);

  // Body, one 256-byte block per recipient, then the 48-byte trailer: 1000 + 768 + 48 = 1816
  // bytes.
  EXPECT_EQ(std::filesystem::file_size(built.path), 1000u + 3 * 256 + 48);
  const ContainerTrailer t = test::ReadTrailer(built.path);
  EXPECT_TRUE(t.HasMagic());
  EXPECT_EQ(t.blockCount, 3u);
  EXPECT_EQ(t.bodyLength, 1000u);
  EXPECT_EQ(t.historyBlockCount, 0u);
  EXPECT_EQ(t.reserved44, 0u);

  ContainerLayout layout;
  ASSERT_EQ(ReadContainerLayout(built.path, layout), ContainerCheck::Ok);
  EXPECT_EQ(layout.slotCount, 3u);
  EXPECT_EQ(layout.areaOffset, 1000u);
  EXPECT_EQ(layout.bodyLength, 1000u);
  EXPECT_EQ(layout.AreaLength(), 3u * 256 + 48);
  EXPECT_FALSE(layout.HasHistory());
  EXPECT_FALSE(layout.hasSenderIdentity);

  // The slots read back are the ones written, tails still enciphered.
  CContainerFile file;
  ASSERT_TRUE(file.Open(built.path, CContainerFile::Mode::Read));
  for (uint32_t i = 0; i < 3; ++i) {
    std::optional<SlotRecord> slot = ReadSlot(file, layout, i);
    ASSERT_TRUE(slot);
    // The fingerprint is readable before deciphering; only the tail of a slot is enciphered with
    // the session key.
    EXPECT_EQ(slot->KeyFingerprint(), 0x1000u + i);
    // SenderKeyTag is read after CipherTail, so this step is what makes the expected tag appear.
    slot->CipherTail(built.sessionKey.data());
    EXPECT_EQ(slot->SenderKeyTag(), 0xABCD0000u + i);
  }
  // Index 3 equals slotCount, so no slot is returned.
  EXPECT_FALSE(ReadSlot(file, layout, 3));
}

TEST(ContainerLayout, ThreeAddresseesWithHistoryHaveTwoHistoryBlocks) {
  TempDir dir;
  ContainerSpecimen specimen;
  specimen.body = Pattern(777);
  specimen.recipients = 3;
  specimen.addressees = {{"A", "a@x"}, {"B", "b@x"}, {"C", "c@x"}};
  const auto built = BuildContainer(dir / "h.zqf", specimen);

  // A = 3, E = 1: 8 + 240 + 25 = 273 plaintext bytes, two blocks.
  EXPECT_EQ(std::filesystem::file_size(built.path), 777u + 5 * 256 + 48);
  const ContainerTrailer t = test::ReadTrailer(built.path);
  // Five blocks: the three slots plus the two history blocks that 273 plaintext bytes need at 256
  // bytes per block.
  EXPECT_EQ(t.blockCount, 5u);
  EXPECT_EQ(t.historyBlockCount, 2u);
  EXPECT_EQ(t.FormatFlags(), format_flag::kHistory);
  // The history flag sits in the fourth creator-version byte, the same byte FormatFlags reports.
  EXPECT_EQ(t.creatorVersion[3], format_flag::kHistory);

  ContainerLayout layout;
  ASSERT_EQ(ReadContainerLayout(built.path, layout), ContainerCheck::Ok);
  EXPECT_EQ(layout.slotCount, 3u);
  EXPECT_EQ(layout.areaOffset, 777u);
  // History blocks follow the slots: 777 + 3·256 = 1545.
  EXPECT_EQ(layout.historyOffset, 777u + 3 * 256);
  EXPECT_EQ(layout.bodyLength, 777u);
}

TEST(ContainerLayout, SenderBlockSitsBetweenBodyAndSlots) {
  TempDir dir;
  ContainerSpecimen specimen;
  specimen.body = Pattern(100);
  specimen.recipients = 2;
  specimen.sender = SenderIdentity{"Sender", "sender@example.org"};
  specimen.senderKeyFile = test::SamplePublicKeyFile(9);
  const auto built = BuildContainer(dir / "s.zqf", specimen);

  ContainerLayout layout;
  ASSERT_EQ(ReadContainerLayout(built.path, layout), ContainerCheck::Ok);
  EXPECT_TRUE(layout.hasSenderIdentity);
  EXPECT_EQ(layout.bodyLength, 100u);
  // The sender block starts right where the body ends.
  EXPECT_EQ(layout.senderBlockOffset, 100u);
  EXPECT_EQ(layout.senderKeyBlobLength, 148u);
  // 80 sender bytes, a 4-byte length and the 148-byte key blob (4 + 148 = 152) lie between body
  // and slots, so slots start at 332.
  EXPECT_EQ(layout.areaOffset, 100u + 80 + 152) << "slots do not start at the body length";

  CContainerFile file;
  ASSERT_TRUE(file.Open(built.path, CContainerFile::Mode::Read));
  EXPECT_EQ(ReadSenderKeyFile(file, layout), specimen.senderKeyFile);

  // What the decryption job does: exactly the body, then the 80 bytes with the same instance.
  uint32_t words[8];
  // The 32-byte session key is fed to the cipher as eight little-endian 32-bit words.
  for (int i = 0; i < 8; ++i) words[i] = LoadU32(built.sessionKey.data() + 4 * i);
  CStreamCipher cipher;
  cipher.SetWordCount(8);
  cipher.SetKey(words);
  TempDir out;
  std::FILE* plain = std::fopen((out / "plain").c_str(), "wb");
  ASSERT_NE(plain, nullptr);
  // The stream is rewound because reading the sender key file moved its position; the body starts
  // at offset 0.
  std::fseek(file.Stream(), 0, SEEK_SET);
  // Exactly bodyLength bytes are deciphered, leaving the cipher positioned where the sender
  // block's keystream begins.
  EXPECT_EQ(cipher.CryptStreamLength(file.Stream(), layout.bodyLength, plain), 100u);
  std::fclose(plain);
  EXPECT_EQ(ReadAll(out / "plain"), specimen.body);
  std::optional<std::vector<uint8_t>> block = ReadSenderBlock(file, layout);
  ASSERT_TRUE(block);
  SenderIdentity::Cipher(cipher, block->data());
  const SenderIdentity sender = SenderIdentity::Decode(block->data());
  EXPECT_EQ(sender.name, "Sender");
  EXPECT_EQ(sender.mail, "sender@example.org");
}

TEST(ContainerLayout, EmptyBodyGivesSlotsAndTrailerOnly) {
  TempDir dir;
  ContainerSpecimen specimen;
  specimen.recipients = 1;
  const auto built = BuildContainer(dir / "e.zqf", specimen);
  // No body, one slot and the trailer: 0 + 256 + 48 = 304, the smallest size a reader accepts.
  EXPECT_EQ(std::filesystem::file_size(built.path), 304u);
  ContainerLayout layout;
  ASSERT_EQ(ReadContainerLayout(built.path, layout), ContainerCheck::Ok);
  EXPECT_EQ(layout.bodyLength, 0u);
}

TEST(ContainerLayout, WriteBackTouchesOnlyTheLimitFieldsOfOneSlot) {
  TempDir dir;
  ContainerSpecimen specimen;
  specimen.body = Pattern(50);
  specimen.recipients = 3;
  specimen.addressees = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
  const auto built = BuildContainer(dir / "w.zqf", specimen);
  const std::vector<uint8_t> before = ReadAll(built.path);

  CContainerFile file;
  ASSERT_TRUE(file.Open(built.path, CContainerFile::Mode::ReadWrite));
  ContainerLayout layout;
  ASSERT_EQ(ReadContainerLayout(file, layout), ContainerCheck::Ok);
  SlotRecord slot = *ReadSlot(file, layout, 1);
  slot.CipherTail(built.sessionKey.data());
  SYSTEMTIME base;
  base.wYear = 2030;
  // The tail is deciphered, changed and enciphered again because WriteBackSlotLimits writes the
  // slot's enciphered bytes as they stand.
  slot.SetLimitBaseTime(base);
  slot.SetCounter(slot.Counter() + 1);
  slot.CipherTail(built.sessionKey.data());
  ASSERT_TRUE(WriteBackSlotLimits(file, layout, 1, slot, true));
  // With three slots and three history blocks, index 3 names the first history block, which must
  // not be written.
  EXPECT_FALSE(WriteBackSlotLimits(file, layout, 3, slot, true)) << "a history block is no slot";
  file.Close();

  const std::vector<uint8_t> after = ReadAll(built.path);
  ASSERT_EQ(after.size(), before.size());
  // Slot 1 starts after the 50-byte body and slot 0.
  const size_t slot1 = 50 + 256;
  for (size_t i = 0; i < after.size(); ++i) {
    // Bytes 232–247 of the slot hold the 16-byte limit base time and 248–251 the counter; every
    // other byte must be unchanged.
    const bool inFields =
        (i >= slot1 + 232 && i < slot1 + 248) || (i >= slot1 + 248 && i < slot1 + 252);
    if (!inFields) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  SlotRecord reread(after.data() + slot1);
  reread.CipherTail(built.sessionKey.data());
  EXPECT_EQ(reread.LimitBaseTime().wYear, 2030);
  // The counter was 0 when built, so one increment reads back as 1.
  EXPECT_EQ(reread.Counter(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Refusals.

struct Refusal {
  const char* what;
  std::function<void(const std::filesystem::path&)> damage;
  // What ReadContainerLayout must report; CheckContainerForReading must then show that check's
  // text.
  ContainerCheck expected;
};

void Truncate(const std::filesystem::path& p, uint64_t size) {
  std::filesystem::resize_file(p, size);
}
// trailerOffset is a position inside the 48-byte trailer; subtracting 48 gives its distance back
// from the end of the file, e.g. offset 4 becomes −44.
void SetU32FromEnd(const std::filesystem::path& p, int trailerOffset, uint32_t v) {
  std::vector<uint8_t> b(4);
  StoreU32(b.data(), v);
  PatchFile(p, trailerOffset - 48, b);
}
void SetByteFromEnd(const std::filesystem::path& p, int trailerOffset, uint8_t v) {
  PatchFile(p, trailerOffset - 48, {v});
}

TEST(ContainerRefusals, EachCaseShowsItsTextAndChangesNothing) {
  const std::string damaged = "ZQFファイルでないかファイルが破損しています。";
  const std::string newer = "このファイルは新しいバージョンの SORVANE で作成されています。";
  const std::string oldForm =
      "このソフトウェアでは、ZQF-P2P "
      "Ver1.03で履歴をつけて暗号化されたファイルを復号化することはできません。";

  // Cases pairing two damages fix the order of the checks: magic first, then a newer version, then
  // old-form history, then the sizes.
  const Refusal cases[] = {
      {"shorter than one slot and the trailer", [](auto& p) { Truncate(p, 303); },
       ContainerCheck::Damaged},
      {"empty file", [](auto& p) { Truncate(p, 0); }, ContainerCheck::Damaged},
      {"magic wrong", [](auto& p) { SetByteFromEnd(p, 3, '?'); }, ContainerCheck::Damaged},
      {"magic wrong beats a newer version",
       [](auto& p) {
         // Breaking the magic must win even though the flag byte alone would read as a newer
         // version.
         SetByteFromEnd(p, 0, 'z');
         SetByteFromEnd(p, 27, 0x30);
       },
       ContainerCheck::Damaged},
      {"version flags 0x20", [](auto& p) { SetByteFromEnd(p, 27, 0x20); },
       ContainerCheck::NewerVersion},
      {"version word 02 00 00 00", [](auto& p) { SetByteFromEnd(p, 24, 0x02); },
       ContainerCheck::NewerVersion},
      {"offset 32 is 1", [](auto& p) { SetByteFromEnd(p, 32, 1); }, ContainerCheck::NewerVersion},
      {"offset 34 is 0", [](auto& p) { SetByteFromEnd(p, 34, 0); }, ContainerCheck::NewerVersion},
      {"offset 36 not 0", [](auto& p) { SetU32FromEnd(p, 36, 0x80000000u); },
       ContainerCheck::NewerVersion},
      {"newer version beats old-form history",
       [](auto& p) {
         SetByteFromEnd(p, 32, 1);
         SetByteFromEnd(p, 27, 0x04);
       },
       ContainerCheck::NewerVersion},
      {"old-form history", [](auto& p) { SetByteFromEnd(p, 27, 0x04); },
       ContainerCheck::OldFormHistory},
      {"old-form history beats an area too large",
       [](auto& p) {
         SetByteFromEnd(p, 27, 0x04);
         // A block count of 1000 would claim more bytes than the 1316-byte file holds, yet
         // old-form history is reported first.
         SetU32FromEnd(p, 4, 1000);
       },
       ContainerCheck::OldFormHistory},
      {"block count larger than the file holds", [](auto& p) { SetU32FromEnd(p, 4, 6); },
       ContainerCheck::Damaged},
      {"block count 0xFFFFFFFF", [](auto& p) { SetU32FromEnd(p, 4, 0xFFFFFFFFu); },
       ContainerCheck::Damaged},
      {"block count 0x80000000 (negative as signed)",
       [](auto& p) { SetU32FromEnd(p, 4, 0x80000000u); }, ContainerCheck::Damaged},
      {"history count above the block count", [](auto& p) { SetU32FromEnd(p, 40, 4); },
       ContainerCheck::Damaged},
      {"history count 0xFFFFFFFF", [](auto& p) { SetU32FromEnd(p, 40, 0xFFFFFFFFu); },
       ContainerCheck::Damaged},
      {"body length not where the slots start", [](auto& p) { SetU32FromEnd(p, 16, 499); },
       ContainerCheck::Damaged},
      {"body length 0xFFFFFFFF", [](auto& p) { SetU32FromEnd(p, 16, 0xFFFFFFFFu); },
       ContainerCheck::Damaged},
      {"sender flag without a sender block", [](auto& p) { SetByteFromEnd(p, 27, 0x08); },
       ContainerCheck::Damaged},
  };

  // Each case gets a fresh container of 500 + 3·256 + 48 = 1316 bytes, so a block count of 6 (1584
  // bytes) overruns it and a history count of 4 exceeds the 3 blocks.
  for (const Refusal& c : cases) {
    TempDir dir;
    ContainerSpecimen specimen;
    specimen.body = Pattern(500);
    specimen.recipients = 3;
    const auto built = BuildContainer(dir / "c.zqf", specimen);
    c.damage(built.path);
    const std::vector<uint8_t> before = ReadAll(built.path);

    test::RecordingUserInterface ui;
    ContainerLayout layout;
    // CheckContainerForReading only answers yes or no and shows a message; the enum comes from
    // ReadContainerLayout.
    EXPECT_FALSE(CheckContainerForReading(built.path, ui, layout)) << c.what;
    EXPECT_EQ(ReadContainerLayout(built.path, layout), c.expected) << c.what;
    // Damaged, NewerVersion and OldFormHistory are the only expected values in the table, so each
    // maps to one text.
    const std::string text = c.expected == ContainerCheck::Damaged        ? damaged
                             : c.expected == ContainerCheck::NewerVersion ? newer
                                                                          : oldForm;
    EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{text}) << c.what;
    EXPECT_TRUE(ui.questions.empty()) << c.what;
    EXPECT_EQ(ReadAll(built.path), before) << c.what << ": the file changed";
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
      ++entries;
    // Only c.zqf may be in the folder after a refusal.
    EXPECT_EQ(entries, 1u) << c.what << ": something was created";
  }
}

TEST(ContainerRefusals, DamagedSenderBlocks) {
  struct Case {
    const char* what;
    int64_t keyLengthDelta;
  };
  // The huge delta makes the stored key length about 2 GiB, far beyond the file.
  for (const Case& c : {Case{"key length one too small", -1}, Case{"key length one too large", 1},
                        Case{"key length huge", 0x7FFFFF00}}) {
    TempDir dir;
    ContainerSpecimen specimen;
    specimen.body = Pattern(64);
    specimen.sender = SenderIdentity{"S", "s@x"};
    specimen.senderKeyFile = test::SamplePublicKeyFile(1);
    const auto built = BuildContainer(dir / "s.zqf", specimen);
    std::vector<uint8_t> length(4);
    StoreU32(length.data(), static_cast<uint32_t>(148 + c.keyLengthDelta));
    // The key-length word follows the 80 sender bytes that start after the 64-byte body.
    PatchFile(built.path, 64 + 80, length);
    ContainerLayout layout;
    EXPECT_EQ(ReadContainerLayout(built.path, layout), ContainerCheck::Damaged) << c.what;
  }
}

TEST(ContainerRefusals, SlotFormatWordOfANewerWriter) {
  SlotRecord slot;
  slot.SetFormatWord(0x2004);
  // 0x2003 is the highest slot format word accepted; 0x2004 is refused as written by a newer
  // version.
  EXPECT_EQ(CheckSlotFormat(slot), ContainerCheck::NewerVersion);
  EXPECT_STREQ(Tr(ContainerCheckText(CheckSlotFormat(slot))),
               "このファイルは新しいバージョンの SORVANE で作成されています。");
  slot.SetFormatWord(0x2003);
  EXPECT_EQ(CheckSlotFormat(slot), ContainerCheck::Ok);
}

TEST(ContainerRefusals, PipesAndFoldersAreNotOpened) {
  TempDir dir;
  const auto fifo = dir / "pipe.zqf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ContainerLayout layout;
  // Opening a FIFO for reading with no writer would normally wait, so the reader has to refuse it
  // without blocking.
  EXPECT_EQ(ReadContainerLayout(fifo, layout), ContainerCheck::CannotOpen);  // and does not block
  EXPECT_EQ(ReadContainerLayout(dir.path(), layout), ContainerCheck::CannotOpen);
  EXPECT_EQ(ReadContainerLayout(dir / "missing.zqf", layout), ContainerCheck::CannotOpen);
}

// ---------------------------------------------------------------------------------------------
// Bodies of 4 GiB and more: the trailer holds the low 32 bits only. The files are sparse; only
// the parts after the body are written.

constexpr uint64_t k4GiB = 1ull << 32;

struct SparseContainer {
  std::filesystem::path path;
  uint64_t body = 0;
};

// body bytes (sparse) | [80 sender bytes + key file] | slots | trailer with the given stored
// length.
SparseContainer MakeSparseContainer(const TempDir& dir, uint64_t body, bool sender,
                                    uint32_t storedLength, uint32_t slots = 2) {
  // The path is returned even when the file cannot be created, so the test then fails at the
  // layout check.
  SparseContainer c{dir / "big.zqf", body};
  std::vector<uint8_t> tail;
  if (sender) {
    tail.resize(80, 0x55);
    const auto key = test::SamplePublicKeyFile(3);
    tail.insert(tail.end(), key.begin(), key.end());
  }
  tail.resize(tail.size() + 256 * slots, 0x77);
  // No history blocks; the sender flag is set only when the sender bytes are written.
  ContainerTrailer t =
      ContainerTrailer::ForNewContainer(slots, 0, sender ? format_flag::kSenderIdentity : 0);
  // Only the low 32 bits of the real body length fit in the trailer field.
  t.bodyLength = storedLength;
  const size_t at = tail.size();
  tail.resize(at + 48);
  t.Store(tail.data() + at);

  std::FILE* f = std::fopen(c.path.c_str(), "wb");
  if (f == nullptr) return c;
  ::fseeko(f, static_cast<off_t>(body), SEEK_SET);
  std::fwrite(tail.data(), 1, tail.size(), f);
  std::fclose(f);
  return c;
}

TEST(LargeBodies, FullLengthIsRecoveredFromTheEndOfTheFile) {
  struct Case {
    const char* what;
    uint64_t body;
    bool sender;
  };
  const Case cases[] = {
      {"4 GiB exactly", k4GiB, false},
      {"4 GiB + 1000", k4GiB + 1000, false},
      {"8 GiB + 7 with sender", 2 * k4GiB + 7, true},
      {"4 GiB - 1 with sender", k4GiB - 1, true},
  };
  // The reader derives the body length from the file size and accepts it when its low 32 bits
  // equal the stored field: 4 GiB + 1000 stores 1000, and 4 GiB − 1 stores 0xFFFFFFFF, which this
  // file confirms.
  for (const Case& c : cases) {
    TempDir dir;
    const SparseContainer sc =
        MakeSparseContainer(dir, c.body, c.sender, static_cast<uint32_t>(c.body));
    ContainerLayout layout;
    ASSERT_EQ(ReadContainerLayout(sc.path, layout), ContainerCheck::Ok) << c.what;
    EXPECT_EQ(layout.bodyLength, c.body) << c.what;
    EXPECT_EQ(layout.slotCount, 2u) << c.what;
    if (c.sender) {
      EXPECT_EQ(layout.senderBlockOffset, c.body) << c.what;
    }
  }
}

TEST(LargeBodies, AStoredLengthTheEndDoesNotConfirmIsRefused) {
  struct Case {
    const char* what;
    uint64_t body;
    bool sender;
    uint32_t stored;
  };
  const Case cases[] = {
      {"low bits off by one", k4GiB + 1000, false, 1001},
      {"the 32-bit field alone would make 1000", k4GiB + 1000, true, 999},
      {"sender: stored length after the real one", k4GiB + 1000, true, 1100},
  };
  // Each stored value disagrees with the low 32 bits of the length the end of the file gives, so
  // the damaged-file text must appear.
  for (const Case& c : cases) {
    TempDir dir;
    const SparseContainer sc = MakeSparseContainer(dir, c.body, c.sender, c.stored);
    ContainerLayout layout;
    test::RecordingUserInterface ui;
    EXPECT_FALSE(CheckContainerForReading(sc.path, ui, layout)) << c.what;
    EXPECT_EQ(ui.MessageTexts(),
              std::vector<std::string>{"ZQFファイルでないかファイルが破損しています。"})
        << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Arithmetic-route slot scan.

TEST(ModulusSlotScan, FindsTheSlotNamedByTheModulusText) {
  std::vector<uint8_t> modulus(128);
  // Bytes 0 to 127 given least significant first.
  for (int i = 0; i < 128; ++i) modulus[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  const std::string text = HexTextFromLittleEndian(modulus.data(), modulus.size());
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text.substr(0, 4), "7f7e");  // most significant byte first
  // 128 bytes give 256 hex digits, printed from byte 127 down to byte 0.
  EXPECT_EQ(text.substr(252), "0100");

  TempDir dir;
  ContainerSpecimen specimen;
  specimen.body = Pattern(300);
  specimen.recipients = 3;
  const auto built = BuildContainer(dir / "m.zqf", specimen);
  // No slot carries this modulus's fingerprint yet, and the trailer allows opening.
  ModulusSlotScan none = ScanForModulusSlot(built.path, text);
  EXPECT_FALSE(none.found);
  EXPECT_FALSE(none.openingRestricted);

  std::vector<uint8_t> fp(8);
  StoreFingerprint(fp.data(), ModulusTextFingerprint(text));
  // The fingerprint is written over the first 8 bytes of slot 2, at 300 + 2·256 = 812.
  PatchFile(built.path, 300 + 2 * 256, fp);
  ModulusSlotScan scan = ScanForModulusSlot(built.path, text);
  ASSERT_TRUE(scan.found);
  EXPECT_EQ(scan.blockIndex, 2u);
  // The scan also reports the body length it derived from the trailer.
  EXPECT_EQ(scan.bodyLength, std::optional<uint64_t>(300));
  EXPECT_EQ(scan.record.KeyFingerprint(), ModulusTextFingerprint(text));
}

TEST(ModulusSlotScan, QuietAboutFilesThatHaveNoSuchSlot) {
  TempDir dir;
  ContainerSpecimen specimen;
  specimen.body = Pattern(30);
  const auto built = BuildContainer(dir / "q.zqf", specimen);
  const std::string text(256, 'a');

  // Offset 32 set to 1 is refused elsewhere as a newer version; the scan reports it as opening
  // restricted instead of showing a message.
  SetByteFromEnd(built.path, 32, 1);
  EXPECT_TRUE(ScanForModulusSlot(built.path, text).openingRestricted) << "opening not permitted";

  SetU32FromEnd(built.path, 4, 0xFFFFFFFFu);
  ModulusSlotScan big = ScanForModulusSlot(built.path, text);
  EXPECT_FALSE(big.found);

  // Without the magic there is no trailer to read, so no restriction can be reported either.
  SetByteFromEnd(built.path, 0, 'X');
  EXPECT_FALSE(ScanForModulusSlot(built.path, text).openingRestricted) << "no magic, no trailer";
  test::WriteAll(dir / "tiny", {1, 2, 3});
  EXPECT_FALSE(ScanForModulusSlot(dir / "tiny", text).found);
  // Files too short for a trailer and files that do not exist are only reported as not found.
  EXPECT_FALSE(ScanForModulusSlot(dir / "missing", text).found);
}

// ---------------------------------------------------------------------------------------------
// Random damage to the end of a valid container never crashes a reader, and whatever a reader
// accepts stays inside the file.

TEST(ContainerFuzz, MutatedTailsAreRefusedOrReadSafely) {
  TempDir dir;
  ContainerSpecimen specimen;
  specimen.body = Pattern(200);
  specimen.recipients = 2;
  specimen.sender = SenderIdentity{"S", "s@x"};
  specimen.senderKeyFile = test::SamplePublicKeyFile(5);
  specimen.addressees = {{"A", "a"}, {"B", "b"}};
  const auto built = BuildContainer(dir / "f.zqf", specimen);
  const std::vector<uint8_t> good = ReadAll(built.path);
  const auto path = dir / "mutant.zqf";

  // A fixed seed gives the same 3000 mutations on every run, so a failure can be repeated.
  std::mt19937 rng(20260115);    // fixed seed: the same cases every run
  const size_t tailStart = 150;  // end of the body onwards
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::vector<uint8_t> data = good;
    // Kind 1 sets trailer fields; kinds 0, 2 and 3 overwrite random bytes from tailStart on, and
    // kind 2 also truncates the file.
    const int kind = static_cast<int>(rng() % 4);
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      if (kind == 1) {
        // A 32-bit field of the trailer set to an interesting value.
        static const uint32_t values[] = {0,          1,          2,          5,         0xFF,
                                          0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x01000000};
        // The 48-byte trailer is twelve 32-bit words; one word is picked and given one of nine
        // boundary values.
        StoreU32(data.data() + data.size() - 48 + 4 * (rng() % 12), values[rng() % 9]);
      } else {
        data[tailStart + rng() % (data.size() - tailStart)] = static_cast<uint8_t>(rng());
      }
    }
    // At most data.size() − tailStart − 1 bytes are cut, so at least tailStart + 1 bytes remain.
    if (kind == 2) data.resize(data.size() - rng() % (data.size() - tailStart));  // cut the end off
    test::WriteAll(path, data);

    ContainerLayout layout;
    if (ReadContainerLayout(path, layout) == ContainerCheck::Ok) {
      ASSERT_EQ(layout.fileSize, data.size());
      // Whatever layout is accepted must account for every byte: area offset, 256 bytes per block
      // and the trailer add up to the file size.
      ASSERT_EQ(layout.areaOffset + 48 + 256ull * layout.blockCount, data.size());
      ASSERT_LE(layout.bodyLength, layout.areaOffset);
      if (layout.hasSenderIdentity) {
        // 84 is the 80 sender bytes plus the 4-byte key length before the key blob.
        ASSERT_EQ(layout.bodyLength + 84 + layout.senderKeyBlobLength, layout.areaOffset);
      } else {
        ASSERT_EQ(layout.bodyLength, layout.areaOffset);
      }
      CContainerFile file;
      ASSERT_TRUE(file.Open(path, CContainerFile::Mode::Read));
      std::vector<uint8_t> blocks;
      // Reading every block must stay inside the file for any layout the reader accepted.
      ASSERT_TRUE(ReadBlocks(file, layout, 0, layout.blockCount, blocks));
      ReadSenderKeyFile(file, layout);
    }
    ScanForModulusSlot(path, std::string(256, 'f'));
    CArchiveHistoryMan history;
    // The history key needs the trailer, so files cut below 48 bytes are loaded without one.
    if (data.size() >= 48)
      history.SetKey(built.sessionKey.data(),
                     ContainerTrailer::Load(data.data() + data.size() - 48));
    if (history.Load(path) == CArchiveHistoryMan::kLoadOk) {
      // Every addressee name is read to make sure a loaded history can be walked to its end.
      for (size_t i = 0; i < history.AddresseeCount(); ++i) history.Name(i);
    }
    CArchiveHistoryMan::HasHistory(path);
  }
}

}  // namespace
}  // namespace sorvane
