// The history view, the addressee view and the transfer choice: the texts of the limit field
// and of the rows in both languages, and the views over real containers (what each user may
// see, what viewing and transferring write into the file, how the rows follow decryptions).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/container/AddresseeView.h"
#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ContainerTrailer.h"
#include "core/container/HistoryView.h"
#include "core/container/OwnKeys.h"
#include "core/container/TransferChoice.h"
#include "tests/core/container/JobsFixture.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Sets the catalogue language for one scope and puts the previous language back when the scope
// ends, so each block below checks a single language and no other test inherits it.
class LanguageGuard {
 public:
  explicit LanguageGuard(Language language) : previous_(TheCatalogue().CurrentLanguage()) {
    TheCatalogue().SetLanguage(language);
  }
  ~LanguageGuard() { TheCatalogue().SetLanguage(previous_); }

 private:
  Language previous_;
};

// Builds a local time from calendar fields, leaving every other field as a default SYSTEMTIME
// holds it, and passes it through Normalized; the weekday names expected below are those of these
// dates.
SYSTEMTIME Local(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t;
  t.wYear = static_cast<uint16_t>(year);
  t.wMonth = static_cast<uint16_t>(month);
  t.wDay = static_cast<uint16_t>(day);
  t.wHour = static_cast<uint16_t>(hour);
  t.wMinute = static_cast<uint16_t>(minute);
  t.wSecond = static_cast<uint16_t>(second);
  return Normalized(t);
}

// ---------------------------------------------------------------- texts

TEST(LimitFieldText, CoversNoLimitFirstDecryptionAndExpiryInBothLanguages) {
  const SYSTEMTIME created = Local(2026, 1, 15, 12, 0, 0);  // a Thursday
  const SYSTEMTIME zero;
  const SYSTEMTIME laterBase = Local(2026, 1, 31, 23, 30, 0);  // a Saturday
  struct Case {
    const char* what;
    uint32_t limit;
    SYSTEMTIME base;
    const char* japanese;
    const char* english;
  };
  // Each case feeds LimitFieldText the limit, the creation time and a base. A zero limit gives the
  // no-limit text. A base equal to the creation time gives the length counted from a first
  // decryption. A zero base gives creation plus limit (12:00 + 3600 s = 13:00 on the 15th). Any
  // other base gives base plus limit (31 Jan 23:30 + 7200 s = 1 Feb 01:30). The day part appears
  // only from 86400 s up, so 86399 s reads 23:59:59.
  const Case cases[] = {
      {"no limit", 0, created, "なし", "None"},
      {"one day from a first decryption not yet made", 86400, created,
       "初回復号時から1日と00時間00分00秒後",
       "From the first decryption, 1 day(s) and 00 h 00 min 00 s later"},
      {"under a day: no day part", 3600, created, "初回復号時から01時間00分00秒後",
       "From the first decryption, 01 h 00 min 00 s later"},
      {"days, hours, minutes and seconds", 2 * 86400 + 3 * 3600 + 4 * 60 + 5, created,
       "初回復号時から2日と03時間04分05秒後",
       "From the first decryption, 2 day(s) and 03 h 04 min 05 s later"},
      {"just under a day", 86399, created, "初回復号時から23時間59分59秒後",
       "From the first decryption, 23 h 59 min 59 s later"},
      {"from the encryption", 3600, zero, "2026年01月15日(木曜日)13時00分00秒",
       "2026-01-15 (Thursday) 13:00:00"},
      {"from a first decryption made: base plus limit, across a month", 2 * 3600, laterBase,
       "2026年02月01日(日曜日)01時30分00秒", "2026-02-01 (Sunday) 01:30:00"},
  };
  // Each case is checked in Japanese and then in English, and each guard restores the language
  // before the next block.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      LanguageGuard guard(Language::Japanese);
      EXPECT_EQ(LimitFieldText(c.limit, created, c.base), c.japanese);
    }
    {
      LanguageGuard guard(Language::English);
      EXPECT_EQ(LimitFieldText(c.limit, created, c.base), c.english);
    }
  }
}

// The day count is never folded into larger units, so the largest 32-bit limit still reads as a
// plain number of days.
TEST(LimitFieldText, LargestLimitCountsWholeDays) {
  LanguageGuard guard(Language::Japanese);
  const SYSTEMTIME created = Local(2026, 1, 15, 12, 0, 0);
  // 4294967295 s = 49710 days 6 h 28 min 15 s.
  EXPECT_EQ(LimitFieldText(0xFFFFFFFFu, created, created),
            "初回復号時から49710日と06時間28分15秒後");
}

TEST(ExpiryText, NamesEveryWeekdayInBothLanguages) {
  const char* japanese[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
  const char* english[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                           "Thursday", "Friday", "Saturday"};
  // 2026-02-01 is a Sunday.
  for (int d = 0; d < 7; ++d) {
    const std::time_t t = TimeTFromSystemTime(Local(2026, 2, 1 + d, 9, 5, 7));
    // Two digits and the terminator; d runs only from 0 to 6, so the day is 01 to 07.
    char day[3];
    std::snprintf(day, sizeof day, "%02d", 1 + d);
    {
      LanguageGuard guard(Language::Japanese);
      EXPECT_EQ(ExpiryText(t),
                std::string("2026年02月") + day + "日(" + japanese[d] + ")09時05分07秒");
    }
    {
      LanguageGuard guard(Language::English);
      EXPECT_EQ(ExpiryText(t), std::string("2026-02-") + day + " (" + english[d] + ") 09:05:07");
    }
  }
}

// The three formats differ only in padding and seconds: the row text pads hour and minute and
// drops seconds, the selector pads nothing, and the transfer selector pads the time fields but not
// month or day.
TEST(ViewTimeTexts, RowSelectorAndTransferFormats) {
  const SYSTEMTIME t = Local(2026, 3, 4, 5, 6, 7);
  EXPECT_EQ(HistoryRowTimeText(t), "2026/3/4 05:06");
  EXPECT_EQ(SelectorTimeText(t), "2026/3/4 5:6:7");
  EXPECT_EQ(TransferSelectorTimeText(t), "2026/3/4 05:06:07");
}

// AddEntry takes an addressee index and an operation code. The expected texts map codes 0 to 3 to
// created, updated, viewed and decrypted, and any other code to unknown. An index outside the
// two-entry table, such as 2 or -1, leaves the row's name and mail empty.
TEST(HistoryRows, UnknownCodesAndAddresseeIndexesOutsideTheTable) {
  LanguageGuard guard(Language::Japanese);
  // Every entry takes its time from this clock, so all six rows read 2026/5/6 07:08.
  FakeClock clock(2026, 5, 6, 7, 8, 9);
  CArchiveHistoryMan history;
  history.SetAddressees({AddresseeEntry::FromTexts("Alice", "alice@example.jp"),
                         AddresseeEntry::FromTexts("Bob", "bob@example.jp")});
  history.AddEntry(0, 0);
  history.AddEntry(1, 1);
  history.AddEntry(1, 2);
  history.AddEntry(1, 3);
  history.AddEntry(2, 3);   // no third addressee
  history.AddEntry(-1, 7);  // negative index, unknown code
  const std::vector<HistoryRow> rows = HistoryRows(history);
  ASSERT_EQ(rows.size(), 6u);
  const char* operations[] = {"新規作成", "更新", "閲覧", "復号", "復号", "不明"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].timeText, "2026/5/6 07:08");
    EXPECT_EQ(rows[i].operationText, operations[i]);
  }
  EXPECT_EQ(rows[0].name, "Alice");
  EXPECT_EQ(rows[3].mail, "bob@example.jp");
  EXPECT_EQ(rows[4].name, "");
  EXPECT_EQ(rows[5].name, "");
  EXPECT_EQ(rows[5].mail, "");
}

// ---------------------------------------------------------------- views over containers

class ViewsTest : public JobsTest {
 protected:
  // The messages compared below are Japanese texts, so the language is set before any test runs.
  // The slot order follows the recipient list in MakeContainer: forBob_ first, aliceSelf_ second,
  // so addressee 0 is Bob and addressee 1 is Alice.
  void SetUp() override {
    TheCatalogue().SetLanguage(Language::Japanese);
    keys_ = dir_ / "keys";
    fs::create_directories(keys_);
    forBob_ = MakeAuthKey(Bob(), Alice(), keys_);       // Alice encrypts for Bob with it
    aliceSelf_ = MakeAuthKey(Alice(), Alice(), keys_);  // Alice's self auth key
  }

  // A container from Alice for Bob and herself, with history.
  // The job's report is not kept among the messages.
  fs::path MakeContainer(uint32_t limit, bool fromFirst, bool history = true,
                         const std::string& name = "plan.txt") {
    // The 3000 bytes go under src and the container under box, so containers and inputs never
    // share a folder.
    const fs::path input = WriteInput("src/" + name, PatternBytes(3000, 7));
    EncryptionRequest request = RequestFrom(Alice(), {input}, {forBob_, aliceSelf_});
    request.limitSeconds = limit;
    request.limitFromFirstDecryption = fromFirst;
    request.recordHistory = history;
    request.destinationFolder = dir_ / "box";
    fs::create_directories(request.destinationFolder);
    const EncryptionResult result = Encrypt(request);
    EXPECT_EQ(result.encryptedCount, 1u);
    // Only messages raised after the container exists stay, so each test compares just what the
    // views and transfers report.
    ui_.messages.clear();
    return result.files[0].output;
  }

  // Direct mode is what records the decryption in the history. overwriteAll lets the repeated
  // decryptions below write the same output file again. Both assertions stop the test if a
  // decryption fails or leaves no history entry.
  void DecryptDirectly(const User& reader, const fs::path& container) {
    DecryptionRequest request = RequestAs(reader, {container});
    request.directMode = true;
    request.overwriteAll = true;
    request.destinationFolder = dir_ / "out";
    fs::create_directories(request.destinationFolder);
    const DecryptionResult result = Decrypt(request);
    ASSERT_EQ(result.doneCount, 1u);
    ASSERT_TRUE(result.containers[0].historyRecorded);
  }

  // Reads the block count from the trailer, which fills the last ContainerTrailer::kSize bytes of
  // the file.
  uint32_t HistoryBlocks(const fs::path& container) {
    const std::vector<uint8_t> bytes = ReadAll(container);
    return ContainerTrailer::Load(bytes.data() + bytes.size() - ContainerTrailer::kSize)
        .historyBlockCount;
  }

  fs::path keys_;
  fs::path forBob_;
  fs::path aliceSelf_;
};

TEST_F(ViewsTest, NeverOpenedOneDayFromFirstDecryptionShowsTheLengthAndViewingWritesNothing) {
  const fs::path container = MakeContainer(86400, true);
  const std::vector<uint8_t> before = ReadAll(container);

  // One hour later the limit has still not started, because no one has decrypted yet.
  clock_.Advance(3600);
  CHistoryView view(ui_);
  ASSERT_EQ(view.Open(container, OwnKeysOf(Bob())), HistoryOpen::Loaded);
  EXPECT_EQ(view.LimitText(), "初回復号時から1日と00時間00分00秒後");
  // The field's inputs as the file holds them: the base still equals the creation time.
  EXPECT_EQ(view.LimitValues().seconds, 86400u);
  // The field's inputs stay as the file holds them: the base still equals the creation time, which
  // LimitFieldText reads as "from the first decryption".
  EXPECT_TRUE(view.LimitValues().base == view.LimitValues().created);
  ASSERT_EQ(view.Rows().size(), 1u);
  EXPECT_EQ(view.Rows()[0].timeText, "2026/1/15 12:00");
  EXPECT_EQ(view.Rows()[0].operationText, "新規作成");
  // Entry 0 names addressee 0: the auth key's owner, Bob.
  EXPECT_EQ(view.Rows()[0].name, "Bob");
  EXPECT_EQ(view.Rows()[0].mail, "bob@example.jp");
  // Neither the counter nor the start of the limit went into the file.
  EXPECT_EQ(ReadAll(container), before);
  EXPECT_TRUE(ui_.messages.empty());

  // The first decryption starts the limit: from then on the view shows the expiry.
  clock_.Advance(600);  // 13:10
  // The decryption at 13:10 sets the base, so the expiry becomes 13:10 plus one day, Friday 16
  // January.
  DecryptDirectly(Bob(), container);
  ASSERT_EQ(view.Open(container, OwnKeysOf(Bob())), HistoryOpen::Loaded);
  EXPECT_EQ(view.LimitText(), "2026年01月16日(金曜日)13時10分00秒");
}

// With A = 2 addressees the block holds 8 + 160 + 25 E bytes, and the count is used / 256 + 1. E =
// 3 gives 243 bytes and one block, E = 4 gives 268 and two, E = 10 gives 418 and two, E = 14 gives
// 518 and three.
TEST_F(ViewsTest, RowsFollowDirectDecryptionsAcrossAGrowingHistoryBlock) {
  const fs::path container = MakeContainer(0, false);
  ASSERT_EQ(HistoryBlocks(container), 1u);

  clock_.Advance(90 * 60);  // 13:30
  DecryptDirectly(Bob(), container);
  clock_.Advance(60);  // 13:31
  DecryptDirectly(Alice(), container);

  CHistoryView view(ui_);
  ASSERT_EQ(view.Open(container, OwnKeysOf(Alice())), HistoryOpen::Loaded);
  EXPECT_EQ(view.LimitText(), "なし");
  // Three rows: the creation entry, then Bob's and Alice's decryptions in time order.
  ASSERT_EQ(view.Rows().size(), 3u);
  EXPECT_EQ(view.Rows()[1].timeText, "2026/1/15 13:30");
  EXPECT_EQ(view.Rows()[1].operationText, "復号");
  EXPECT_EQ(view.Rows()[1].name, "Bob");
  EXPECT_EQ(view.Rows()[2].timeText, "2026/1/15 13:31");
  EXPECT_EQ(view.Rows()[2].name, "Alice");
  EXPECT_EQ(view.Rows()[2].mail, "alice@example.jp");

  // A = 2: 8 + 160 + 25 E reaches 256 bytes at E = 4, so the fourth entry needs a second block.
  ASSERT_EQ(HistoryBlocks(container), 1u);
  DecryptDirectly(Bob(), container);
  EXPECT_EQ(HistoryBlocks(container), 2u);
  for (int i = 0; i < 6; ++i) DecryptDirectly(Bob(), container);
  ASSERT_EQ(view.Open(container, OwnKeysOf(Bob())), HistoryOpen::Loaded);
  // Creation plus nine decryptions gives ten rows; 418 bytes still fit two blocks.
  EXPECT_EQ(view.Rows().size(), 10u);
  EXPECT_EQ(HistoryBlocks(container), 2u);
  DecryptDirectly(Bob(), container);  // E = 11: 8 + 160 + 275 = 443 bytes, still two blocks
  DecryptDirectly(Bob(), container);
  DecryptDirectly(Bob(), container);
  DecryptDirectly(Bob(), container);  // E = 14: 518 bytes, three blocks
  EXPECT_EQ(HistoryBlocks(container), 3u);
  ASSERT_EQ(view.Open(container, OwnKeysOf(Bob())), HistoryOpen::Loaded);
  ASSERT_EQ(view.Rows().size(), 14u);
  EXPECT_EQ(view.Rows()[13].operationText, "復号");
  EXPECT_EQ(view.Rows()[13].name, "Bob");
}

// Rows follow the slot order of the encryption request, not the order of the history entries or of
// the names.
TEST_F(ViewsTest, AddresseeViewListsTheTableInSlotOrder) {
  const fs::path container = MakeContainer(0, false);
  CAddresseeView view(ui_);
  ASSERT_EQ(view.Open(container, OwnKeysOf(Alice())), HistoryOpen::Loaded);
  ASSERT_EQ(view.Rows().size(), 2u);
  EXPECT_EQ(view.Rows()[0].name, "Bob");
  EXPECT_EQ(view.Rows()[0].mail, "bob@example.jp");
  EXPECT_EQ(view.Rows()[1].name, "Alice");
  EXPECT_EQ(view.Rows()[1].mail, "alice@example.jp");
  EXPECT_EQ(CAddresseeView::Headings(), (std::vector<std::string>{"ユーザ名", "メールアドレス"}));
}

// Carol holds no slot, so the history view refuses her with a message and shows no rows. A
// container made without history gives NoHistory in both views and raises no message.
TEST_F(ViewsTest, UsersWithoutASlotAndContainersWithoutHistoryAreRefused) {
  const fs::path withHistory = MakeContainer(0, false);
  CHistoryView view(ui_);
  EXPECT_EQ(view.Open(withHistory, OwnKeysOf(Carol())), HistoryOpen::Skipped);
  EXPECT_EQ(ui_.MessageTexts(),
            std::vector<std::string>{"復号権限がないZQFファイルの為、履歴表示ができません。"});
  EXPECT_TRUE(view.Rows().empty());

  ui_.messages.clear();
  const fs::path noHistory = MakeContainer(0, false, false, "plain.txt");
  EXPECT_EQ(view.Open(noHistory, OwnKeysOf(Bob())), HistoryOpen::NoHistory);
  CAddresseeView addressees(ui_);
  EXPECT_EQ(addressees.Open(noHistory, OwnKeysOf(Bob())), HistoryOpen::NoHistory);
  EXPECT_TRUE(ui_.messages.empty());  // the front end decides how to tell
}

TEST_F(ViewsTest, TransferOffersTheAddresseesAndRequiresAChoice) {
  const fs::path container = MakeContainer(3600, false);
  const fs::path noHistory = MakeContainer(0, false, false, "plain.txt");
  const std::vector<uint8_t> before = ReadAll(container);

  CTransferChoice transfer(ui_);
  // Not a container at all, and a container without history: the same message.
  const fs::path notContainer = WriteInput("notes.txt", std::vector<uint8_t>(400, 0));
  // A file that is no container and a container without history are refused with one shared text,
  // so the user cannot tell the two apart from the message.
  EXPECT_EQ(transfer.AddContainer(notContainer, OwnKeysOf(Bob())), CTransferChoice::Added::Refused);
  EXPECT_EQ(transfer.AddContainer(noHistory, OwnKeysOf(Bob())), CTransferChoice::Added::Refused);
  const std::string noHistoryText =
      "履歴が登録されていないZQFファイルかZQFファイルではない為、宛先を取得できません。";
  EXPECT_EQ(ui_.MessageTexts(), (std::vector<std::string>{noHistoryText, noHistoryText}));

  // A user without a slot.
  ui_.messages.clear();
  EXPECT_EQ(transfer.AddContainer(container, OwnKeysOf(Carol())), CTransferChoice::Added::Refused);
  EXPECT_EQ(ui_.MessageTexts(),
            std::vector<std::string>{"復号権限がないZQFファイルの為、転送処理ができません。"});

  // Bob may forward it: the addressees' addresses are offered, each once.
  ui_.messages.clear();
  // Adding the same container twice lists it twice, yet each address is offered only once, in slot
  // order.
  ASSERT_EQ(transfer.AddContainer(container, OwnKeysOf(Bob())), CTransferChoice::Added::Added);
  ASSERT_EQ(transfer.AddContainer(container, OwnKeysOf(Bob())), CTransferChoice::Added::Added);
  EXPECT_EQ(transfer.Containers().size(), 2u);
  EXPECT_EQ(transfer.Candidates(),
            (std::vector<std::string>{"bob@example.jp", "alice@example.jp"}));
  // Opening for transfer counts like a decryption: the slot's counter changed in the file.
  EXPECT_NE(ReadAll(container), before);
  EXPECT_EQ(ReadAll(container).size(), before.size());

  // Confirming with nothing chosen returns no addresses and asks for a choice.
  EXPECT_TRUE(transfer.Confirm().empty());
  EXPECT_EQ(ui_.MessageTexts(),
            std::vector<std::string>{"宛先が設定されていません。宛先を選択してください。"});
  // Only two candidates exist, so index 2 is refused; index 1 is Alice's address.
  EXPECT_FALSE(transfer.Choose(2));
  ASSERT_TRUE(transfer.Choose(1));
  EXPECT_EQ(transfer.Confirm(), std::vector<std::string>{"alice@example.jp"});
  // Choosing all and dropping index 1 leaves only Bob's address.
  transfer.ChooseAll();
  ASSERT_TRUE(transfer.Drop(1));
  EXPECT_EQ(transfer.Confirm(), std::vector<std::string>{"bob@example.jp"});
  EXPECT_EQ(CTransferChoice::Subject(), "暗号化ファイルを転送します");
}

TEST_F(ViewsTest, AddressesWithControlCharactersAreNotOffered) {
  // Bob's auth key carrying a mail address with a line break (anyone can write containers).
  const fs::path input = WriteInput("src/a.txt", PatternBytes(10, 1));
  EncryptionRequest request = RequestFrom(Alice(), {input}, {forBob_, aliceSelf_});
  request.recordHistory = true;
  // Alice's own mail carries a line break and a further header line. Only Bob's address is
  // offered, so an address holding control characters is left out rather than trimmed.
  request.ownMail = "alice@example.jp\r\nBcc: x@example.jp";
  const EncryptionResult result = Encrypt(request);
  ASSERT_EQ(result.encryptedCount, 1u);
  CTransferChoice transfer(ui_);
  ASSERT_EQ(transfer.AddContainer(result.files[0].output, OwnKeysOf(Bob())),
            CTransferChoice::Added::Added);
  EXPECT_EQ(transfer.Candidates(), std::vector<std::string>{"bob@example.jp"});
}

}  // namespace
}  // namespace sorvane::test
