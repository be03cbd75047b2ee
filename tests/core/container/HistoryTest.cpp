// CArchiveHistoryMan on containers built by the writer pieces.

#include <gtest/gtest.h>

#include <cstring>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ContainerLayout.h"
#include "core/crypto/StreamCipher.h"
#include "platform/LittleEndian.h"
#include "tests/core/container/ContainerFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::BuildContainer;
using test::ContainerSpecimen;
using test::ReadAll;
using test::TempDir;

// The body is 321 bytes of 0x3C, with three recipients and three addressees. The second addressee
// has a non-ASCII name, which the layout test checks in its CP932 form.
ContainerSpecimen ThreeAddressees() {
  ContainerSpecimen specimen;
  specimen.body = std::vector<uint8_t>(321, 0x3C);
  specimen.recipients = 3;
  specimen.addressees = {{"Alice", "alice@example.org"},
                         {"山田", "yamada@example.jp"},
                         {"Carol", "carol@example.com"}};
  return specimen;
}

// Loads the history of a container as a reader does: the trailer from the file, the key from
// the reader's slot.
CArchiveHistoryMan::LoadResult LoadHistory(CArchiveHistoryMan& history,
                                           const test::BuiltContainer& built) {
  history.SetKey(built.sessionKey.data(), test::ReadTrailer(built.path));
  return history.Load(built.path);
}

// A freshly built container holds one entry: addressee 0, created, valid, stamped with the fake
// clock's local time.
TEST(History, NewContainerCarriesExactlyTheCreationEntry) {
  test::FakeClock clock(2026, 3, 4, 5, 6, 7);
  TempDir dir;
  const auto built = BuildContainer(dir / "n.zqf", ThreeAddressees());

  CArchiveHistoryMan history;
  ASSERT_EQ(LoadHistory(history, built), CArchiveHistoryMan::kLoadOk);
  ASSERT_EQ(history.Entries().size(), 1u);
  const HistoryList& e = history.Entries()[0];
  EXPECT_EQ(e.addressee, 0);
  EXPECT_EQ(e.code, history_operation::kCreated);
  EXPECT_EQ(e.valid, 1);
  EXPECT_EQ(e.time, clock.LocalNow());
  EXPECT_EQ(history.Names(), (std::vector<std::string>{"Alice", "山田", "Carol"}));
  EXPECT_EQ(history.Mail(1), "yamada@example.jp");
  // With three addressees, only indices 0 to 2 exist. Index 3 gives an empty name.
  EXPECT_EQ(history.Name(3), "");
}

TEST(History, BlockPlaintextIsLaidOutByteForByte) {
  test::FakeClock clock(2026, 1, 15, 12, 0, 0);
  TempDir dir;
  const auto built = BuildContainer(dir / "p.zqf", ThreeAddressees());
  const std::vector<uint8_t> file = ReadAll(built.path);

  // Decipher the two blocks with a fresh cipher in one call, independently of the class.
  std::vector<uint8_t> plain(file.end() - 48 - 512, file.end() - 48);
  uint32_t words[8];
  // The 32-byte session key is read as eight little-endian 32-bit words, which is the form
  // `CStreamCipher` takes.
  for (int i = 0; i < 8; ++i) words[i] = LoadU32(built.sessionKey.data() + 4 * i);
  CStreamCipher cipher;
  cipher.SetWordCount(8);
  cipher.SetKey(words);
  cipher.CryptBuffer(plain.data(), 512, plain.data());

  EXPECT_EQ(LoadU32(&plain[0]), 3u);
  EXPECT_EQ(LoadU32(&plain[4]), 1u);
  // Each addressee takes 80 bytes: a 20-byte name field at 8, then its mail at 28. The next
  // addressee starts at 88, so three of them fill 240 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&plain[8])), "Alice");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&plain[28])), "alice@example.org");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&plain[88])),
            "\x8E\x52\x93\x63");  // 山田 in CP932
  const size_t entry = 8 + 240;
  // An entry's time is a run of 16-bit fields starting with the year, with the hour as the fifth
  // field (+8). The addressee (+16) and code (+20) follow as 32-bit values, and the valid byte at
  // +24 completes a 25-byte entry.
  EXPECT_EQ(LoadU16(&plain[entry]), 2026);     // year
  EXPECT_EQ(LoadU16(&plain[entry + 8]), 12);   // hour
  EXPECT_EQ(LoadU32(&plain[entry + 16]), 0u);  // addressee
  EXPECT_EQ(LoadU32(&plain[entry + 20]), 0u);  // created
  EXPECT_EQ(plain[entry + 24], 1);             // valid
  // Everything after the single 25-byte entry, up to the end of the 512 bytes, must be zero.
  for (size_t i = entry + 25; i < plain.size(); ++i) ASSERT_EQ(plain[i], 0) << "padding at " << i;
}

TEST(History, LoadThenSaveLeavesTheFileByteIdentical) {
  TempDir dir;
  const auto built = BuildContainer(dir / "l.zqf", ThreeAddressees());
  const std::vector<uint8_t> before = ReadAll(built.path);

  CArchiveHistoryMan history;
  ASSERT_EQ(LoadHistory(history, built), CArchiveHistoryMan::kLoadOk);
  // Loading alone changes nothing, so `Save` reports there is nothing to write and leaves the file
  // as it was.
  EXPECT_EQ(history.Save(), CArchiveHistoryMan::kSaveNothingToWrite);
  EXPECT_EQ(ReadAll(built.path), before);

  // What a rewrite would put there is exactly what is there.
  const std::vector<uint8_t> block = history.EncipheredBlock();
  // Rewriting the block with the same key and contents reproduces the stored bytes and trailer
  // exactly.
  EXPECT_EQ(block, std::vector<uint8_t>(before.end() - 48 - 512, before.end() - 48));
  uint8_t trailer[48];
  history.NextTrailer().Store(trailer);
  EXPECT_EQ(0, std::memcmp(trailer, before.data() + before.size() - 48, 48));
}

TEST(History, DecryptEntryKeepsTwoBlocksThenTheEleventhEntryAddsOne) {
  test::FakeClock clock;
  TempDir dir;
  const auto built = BuildContainer(dir / "g.zqf", ThreeAddressees());
  const uint64_t lengthAtStart = std::filesystem::file_size(built.path);
  const std::vector<uint8_t> original = ReadAll(built.path);
  // This is the body plus three 256-byte slots: the prefix that growing the history must never
  // disturb.
  const size_t bodyAndSlots = 321 + 3 * 256;

  // Up to E = 8 (plaintext 8 + 240 + 200 = 448 bytes): still two blocks.
  {
    CArchiveHistoryMan history;
    ASSERT_EQ(LoadHistory(history, built), 0);
    // Seven views added to the one creation entry make eight entries. That is 8 + 240 + 8·25 = 448
    // bytes, which still fits in two blocks.
    for (int i = 0; i < 7; ++i) history.AddEntry(2, history_operation::kViewed);
    ASSERT_EQ(history.Save(), CArchiveHistoryMan::kSaveOk);
    EXPECT_EQ(history.Save(), CArchiveHistoryMan::kSaveNothingToWrite)
        << "saved state is the new baseline";
  }
  EXPECT_EQ(std::filesystem::file_size(built.path), lengthAtStart);

  // E = 9, 10 (473, 498 bytes): same 512 bytes rewritten, length unchanged.
  for (int e = 9; e <= 10; ++e) {
    CArchiveHistoryMan history;
    ASSERT_EQ(LoadHistory(history, built), 0);
    ASSERT_EQ(history.Entries().size(), static_cast<size_t>(e - 1));
    // Moves the fake clock forward between runs so each added entry gets a later time.
    clock.Advance(60);
    history.AddEntry(1, history_operation::kDecrypted);
    ASSERT_EQ(history.Save(), 0);
    EXPECT_EQ(std::filesystem::file_size(built.path), lengthAtStart);
    EXPECT_EQ(test::ReadTrailer(built.path).historyBlockCount, 2u);
  }

  // E = 11 (523 bytes) needs a third block: the file grows by 256 bytes.
  CArchiveHistoryMan history;
  ASSERT_EQ(LoadHistory(history, built), 0);
  history.AddEntry(1, history_operation::kDecrypted);
  ASSERT_EQ(history.Save(), 0);
  // Eleven entries need 8 + 240 + 275 = 523 bytes. That takes a third 256-byte block, placed
  // before the trailer.
  EXPECT_EQ(std::filesystem::file_size(built.path), lengthAtStart + 256);
  const ContainerTrailer t = test::ReadTrailer(built.path);
  EXPECT_EQ(t.historyBlockCount, 3u);
  // Six blocks: the three slots plus three history blocks.
  EXPECT_EQ(t.blockCount, 6u);

  // Body and slots are untouched and still found from the end.
  const std::vector<uint8_t> now = ReadAll(built.path);
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<long>(bodyAndSlots),
                         now.begin()));
  ContainerLayout layout;
  // The layout is still read correctly from the trailer at the new end of the file.
  ASSERT_EQ(ReadContainerLayout(built.path, layout), ContainerCheck::Ok);
  EXPECT_EQ(layout.slotCount, 3u);
  EXPECT_EQ(layout.bodyLength, 321u);

  CArchiveHistoryMan reread;
  ASSERT_EQ(LoadHistory(reread, built), 0);
  ASSERT_EQ(reread.Entries().size(), 11u);
  EXPECT_EQ(reread.Entries()[10].code, history_operation::kDecrypted);
  EXPECT_EQ(reread.Entries()[10].addressee, 1);
  EXPECT_EQ(reread.Entries()[0].code, history_operation::kCreated);
  EXPECT_EQ(reread.Names()[1], "山田");
}

TEST(History, BlockCountFormula) {
  struct Case {
    uint64_t addressees, entries, blocks;  // plaintext bytes in the comment
  };
  const Case cases[] = {
      {0, 0, 1},   // 8
      {3, 1, 2},   // 273
      {3, 8, 2},   // 448
      {3, 10, 2},  // 498
      {3, 11, 3},  // 523
      {6, 0, 2},   // 488
      {2, 24, 4},  // 768: exactly three blocks, so a fourth holds the padding byte
  };
  // The plaintext is 8 + 80·addressees + 25·entries bytes, and the block count is that divided by
  // 256 (rounded down) plus one. For example, 523 / 256 = 2, plus one gives 3; 768 gives 4.
  for (const Case& c : cases)
    EXPECT_EQ(HistoryPlaintext::BlockCountFor(c.addressees, c.entries), c.blocks)
        << c.addressees << "/" << c.entries;
}

TEST(History, SaveAndLoadReturnCodes) {
  TempDir dir;
  const auto built = BuildContainer(dir / "r.zqf", ThreeAddressees());

  CArchiveHistoryMan fresh;
  EXPECT_EQ(fresh.Load(built.path), CArchiveHistoryMan::kLoadNotInitialized);
  // With no entries added, `Save` reports nothing to write even though `Load` never succeeded.
  EXPECT_EQ(fresh.Save(), CArchiveHistoryMan::kSaveNothingToWrite) << "count check comes first";
  fresh.AddEntry(0, history_operation::kViewed);
  // Once an entry exists, the missing load is what `Save` reports.
  EXPECT_EQ(fresh.Save(), CArchiveHistoryMan::kSaveNotLoaded);

  CArchiveHistoryMan missing;
  missing.SetKey(built.sessionKey.data(), test::ReadTrailer(built.path));
  EXPECT_EQ(missing.Load(dir / "nothing.zqf"), CArchiveHistoryMan::kLoadCannotOpen);

  // A container changed between Load and Save is not written to.
  CArchiveHistoryMan history;
  ASSERT_EQ(LoadHistory(history, built), 0);
  history.AddEntry(0, history_operation::kDecrypted);
  // Changes one trailer byte on disk after `Load`. `Save` must notice the change and leave the
  // file byte for byte as it now is.
  test::PatchFile(built.path, -48 + 44, {0x01});
  const std::vector<uint8_t> changed = ReadAll(built.path);
  EXPECT_EQ(history.Save(), CArchiveHistoryMan::kSaveContainerChanged);
  EXPECT_EQ(ReadAll(built.path), changed);
}

TEST(History, LoadRefusesBlocksItCannotTrust) {
  struct Case {
    const char* what;
    std::function<void(ContainerTrailer&)> alter;  // the trailer handed to SetKey
    bool patchFileToo;
  };
  const Case cases[] = {
      {"no history flag", [](ContainerTrailer& t) { t.SetFormatFlags(0); }, true},
      {"old-form flag", [](ContainerTrailer& t) { t.SetFormatFlags(0x14); }, true},
      {"no history blocks", [](ContainerTrailer& t) { t.historyBlockCount = 0; }, true},
      {"more history than blocks", [](ContainerTrailer& t) { t.historyBlockCount = 9; }, true},
      {"blocks beyond the file",
       [](ContainerTrailer& t) {
         t.blockCount = 1000;
         t.historyBlockCount = 900;
       },
       true},
      {"trailer differs from the file", [](ContainerTrailer& t) { t.reserved8 = 1; }, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto built = BuildContainer(dir / "x.zqf", ThreeAddressees());
    ContainerTrailer t = test::ReadTrailer(built.path);
    c.alter(t);
    // Writing the altered trailer into the file keeps the file and the key's trailer in agreement,
    // so only the altered field can cause the refusal. The last case leaves the file alone, so the
    // two differ.
    if (c.patchFileToo) {
      std::vector<uint8_t> raw(48);
      t.Store(raw.data());
      test::PatchFile(built.path, -48, raw);
    }
    CArchiveHistoryMan history;
    history.SetKey(built.sessionKey.data(), t);
    EXPECT_EQ(history.Load(built.path), CArchiveHistoryMan::kLoadNoHistory) << c.what;
  }

  // Counts inside the block that claim more than the block holds. A key that differs in the
  // words that encipher the first block (words 4 and 5) garbles the counts that way.
  TempDir dir;
  const auto built = BuildContainer(dir / "k.zqf", ThreeAddressees());
  CArchiveHistoryMan wrongKey;
  std::array<uint8_t, 32> key = built.sessionKey;
  // Byte 4·4+3 is the top byte of little-endian word 4, and likewise for word 5. Only those two
  // words change.
  key[4 * 4 + 3] ^= 0x10;
  key[5 * 4 + 3] ^= 0x10;
  wrongKey.SetKey(key.data(), test::ReadTrailer(built.path));
  EXPECT_EQ(wrongKey.Load(built.path), CArchiveHistoryMan::kLoadNoHistory);
}

TEST(History, HasHistoryReadsTheTrailerFlags) {
  TempDir dir;
  const auto with = BuildContainer(dir / "with.zqf", ThreeAddressees());
  ContainerSpecimen plain;
  plain.body = {1, 2, 3};
  const auto without = BuildContainer(dir / "without.zqf", plain);
  EXPECT_TRUE(CArchiveHistoryMan::HasHistory(with.path));
  EXPECT_FALSE(CArchiveHistoryMan::HasHistory(without.path));
  // Per the assertion message, writing this one trailer byte makes `HasHistory` treat the plain
  // container as the old form.
  test::PatchFile(without.path, -48 + 27, {0x04});
  EXPECT_TRUE(CArchiveHistoryMan::HasHistory(without.path)) << "old form counts as history";
  // A two-byte file is too short to hold a 48-byte trailer.
  test::WriteAll(dir / "short", {'Z', 'Q'});
  EXPECT_FALSE(CArchiveHistoryMan::HasHistory(dir / "short"));
  EXPECT_FALSE(CArchiveHistoryMan::HasHistory(dir / "missing"));
}

TEST(History, WriteNewFailsCleanlyWithoutKeyOrFile) {
  TempDir dir;
  CArchiveHistoryMan history;
  EXPECT_EQ(history.WriteNew(dir / "a.zqf"), CArchiveHistoryMan::kSaveNotInitialized);
  // After `SetContainer`, the not-initialized check passes, so the failure that follows is the one
  // from opening the file. No file is left behind.
  history.SetContainer(ContainerTrailer::ForNewContainer(1, 0, format_flag::kHistory),
                       SlotRecord());
  EXPECT_EQ(history.WriteNew(dir / "a.zqf"), CArchiveHistoryMan::kSaveCannotOpen);
  EXPECT_FALSE(std::filesystem::exists(dir / "a.zqf"));
}

class FakeKeyStore : public IAddresseeSource {
 public:
  // Names each owner after the key file's stem, with "@keys" appended for the mail. It records
  // every kind it is asked about.
  Owner OwnerOf(const std::filesystem::path& keyFile, KeyKind kind) override {
    kinds.push_back(kind);
    return {keyFile.stem().string(), keyFile.stem().string() + "@keys"};
  }
  bool IsOwnKey(const std::filesystem::path& keyFile, KeyKind) override {
    // Compares the whole file name exactly, including case.
    return keyFile.filename() == own;
  }
  Owner Self() override { return {"Me Myself", "me@example.org"}; }

  std::string own;
  std::vector<KeyKind> kinds;
};

TEST(History, BuildAddresseesFindsTheUserAndUsesHisOwnNames) {
  FakeKeyStore store;
  store.own = "me-AUTH.VPUB";
  CArchiveHistoryMan history;
  // The user's own key sits at index 1, so that entry takes `Self()`'s name and mail instead of
  // the file-derived ones.
  const int own =
      history.BuildAddressees({"/k/bob.vpub", "/k/me-AUTH.VPUB", "/k/carol-auth.vpub"}, store);
  EXPECT_EQ(own, 1);
  EXPECT_EQ(history.Names(), (std::vector<std::string>{"bob", "Me Myself", "carol-auth"}));
  EXPECT_EQ(history.Mail(1), "me@example.org");
  using K = IAddresseeSource::KeyKind;
  // `OwnerOf` is called for all three keys, including the own key. Both "-AUTH" and "-auth" names
  // are asked about as `Auth`.
  EXPECT_EQ(store.kinds, (std::vector<K>{K::Plain, K::Auth, K::Auth}));

  store.own = "nobody";
  // When no key is the user's own, the result is -1. The list is replaced rather than appended to,
  // leaving one addressee.
  EXPECT_EQ(history.BuildAddressees({"/k/bob.vpub"}, store), -1);
  EXPECT_EQ(history.AddresseeCount(), 1u);
}

TEST(History, OperationTexts) {
  EXPECT_STREQ(Tr(HistoryOperationText(0)), "新規作成");
  EXPECT_STREQ(Tr(HistoryOperationText(1)), "更新");
  EXPECT_STREQ(Tr(HistoryOperationText(2)), "閲覧");
  EXPECT_STREQ(Tr(HistoryOperationText(3)), "復号");
  // Codes outside 0 to 3, whether above or below that range, share the same fallback text.
  EXPECT_STREQ(Tr(HistoryOperationText(4)), "不明");
  EXPECT_STREQ(Tr(HistoryOperationText(-1)), "不明");
}

}  // namespace
}  // namespace sorvane
