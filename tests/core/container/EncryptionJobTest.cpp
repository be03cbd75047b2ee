// The encryption job: layouts of the containers it writes, its preparation and refusals, the
// overwrite questions, the limit fields of the slots and the wiping of plaintexts.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <system_error>
#include <tuple>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ContainerTrailer.h"
#include "core/crypto/SlotTable.h"
#include "core/crypto/StreamCipher.h"
#include "core/keystore/KeyFiles.h"
#include "core/keystore/KeyIdentityDigest.h"
#include "platform/FileProbe.h"
#include "platform/LittleEndian.h"
#include "tests/core/container/JobsFixture.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

using Status = EncryptedFile::Status;

// Tests the encryption job end to end: each case writes inputs into a temporary folder, runs
// CEncryptionJob through the fixture's Encrypt or directly with its own recording interface, then
// checks the container bytes, the per-file results and the texts shown. Layouts are checked by
// size arithmetic (body first, then 256-byte blocks, then a 48-byte trailer), by loading the
// trailer from the container's last bytes and by opening a slot with a user's private key. Queued
// answers in the interface drive the overwrite, history and wipe questions, and hooks on progress
// or on the wipe question change files mid-job to show what the job checks again. Several cases
// decrypt the container again to prove that it opens to the original bytes.
ContainerTrailer TrailerOf(const std::filesystem::path& container) {
  const std::vector<uint8_t> bytes = ReadAll(container);
  return ContainerTrailer::Load(bytes.data() + bytes.size() - ContainerTrailer::kSize);
}

// std::filesystem::file_size throws when the file is missing, so an absent container fails the
// test instead of reading as size 0.
uint64_t SizeOf(const std::filesystem::path& file) { return std::filesystem::file_size(file); }

// Adds nothing of its own; dir_, ui_, clock_ and the request helpers used below come from
// JobsTest.
class EncryptionJobTest : public JobsTest {};

// Without history or sender identity a container is body, one 256-byte block per recipient and the
// 48-byte trailer: 1000 + 3 * 256 + 48 = 1816 bytes, with blockCount 3 and no format flags.
TEST_F(EncryptionJobTest, ThreePlainRecipientsWithoutHistory) {
  const auto input = WriteInput("report.doc", PatternBytes(1000, 1));
  const EncryptionResult result = Encrypt(
      RequestFrom(Alice(), {input}, {Alice().publicKey, Bob().publicKey, Carol().publicKey}));

  ASSERT_EQ(result.encryptedCount, 1u);
  const std::filesystem::path container = dir_ / "report.doc.zqf";
  EXPECT_EQ(result.files[0].output, container);
  EXPECT_EQ(SizeOf(container), 1000u + 3 * 256 + 48);
  const ContainerTrailer trailer = TrailerOf(container);
  EXPECT_TRUE(trailer.HasMagic());
  EXPECT_EQ(trailer.blockCount, 3u);
  EXPECT_EQ(trailer.bodyLength, 1000u);
  EXPECT_EQ(trailer.historyBlockCount, 0u);
  // The reserved trailer field is checked as well, so stray bytes written there would fail the
  // test.
  EXPECT_EQ(trailer.reserved44, 0u);
  EXPECT_EQ(trailer.FormatFlags(), 0);
  EXPECT_EQ(result.formatFlags, 0);
  // The slots follow the recipient list, each wrapped for its key.
  EXPECT_EQ(OpenSlotAs(container, Alice()).index, 0u);
  EXPECT_EQ(OpenSlotAs(container, Bob()).index, 1u);
  EXPECT_EQ(OpenSlotAs(container, Carol()).index, 2u);
  // The single success message carries the count of encrypted files, here 1.
  EXPECT_TRUE(Contains(ui_.MessageTexts(), TrFormat(TextId::EncryptSucceededCount, 1)));
  // The input is only read.
  EXPECT_EQ(ReadAll(input), PatternBytes(1000, 1));
  // Only the input and its container are listed, so no staging file is left behind after a
  // successful run.
  EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"report.doc", "report.doc.zqf"}));
}

// Bob comes first in the recipient list and Alice, the creator, second; the history's addressee
// order below follows the request, not the creator.
TEST_F(EncryptionJobTest, HistoryForThreeAddresseesTakesTwoBlocks) {
  const auto input = WriteInput("report.doc", PatternBytes(500, 2));
  EncryptionRequest request =
      RequestFrom(Alice(), {input}, {Bob().publicKey, Alice().publicKey, Carol().publicKey});
  request.recordHistory = true;
  const EncryptionResult result = Encrypt(request);

  ASSERT_EQ(result.encryptedCount, 1u);
  const std::filesystem::path container = result.files[0].output;
  // A = 3, E = 1: 8 + 240 + 25 = 273 bytes, H = 2.
  const ContainerTrailer trailer = TrailerOf(container);
  EXPECT_EQ(trailer.blockCount, 5u);
  EXPECT_EQ(trailer.historyBlockCount, 2u);
  EXPECT_EQ(trailer.FormatFlags(), format_flag::kHistory);
  EXPECT_EQ(SizeOf(container), 500u + 5 * 256 + 48);

  // The history is read with the session key from Alice's slot; SetKey comes before Load and is
  // also given the trailer just loaded.
  const OpenedSlot slot = OpenSlotAs(container, Alice());
  CArchiveHistoryMan history;
  history.SetKey(slot.plain.SessionKey(), trailer);
  ASSERT_EQ(history.Load(container), CArchiveHistoryMan::kLoadOk);
  ASSERT_EQ(history.AddresseeCount(), 3u);
  EXPECT_EQ(history.Name(0), "Bob");  // a plain key is named after its file
  EXPECT_EQ(history.Name(1), "Alice");
  EXPECT_EQ(history.Mail(1), "alice@example.jp");  // the own entry carries the own data
  EXPECT_EQ(history.Name(2), "Carol");
  // One entry is recorded for this encryption: code 0, addressee 0 and the fixture clock's local
  // time as its stamp.
  ASSERT_EQ(history.Entries().size(), 1u);
  EXPECT_EQ(history.Entries()[0].code, 0);
  EXPECT_EQ(history.Entries()[0].addressee, 0);
  EXPECT_EQ(history.Entries()[0].time, clock_.LocalNow());
}

// An empty input still gets its slot and trailer, 0 + 256 + 48 = 304 bytes, with bodyLength 0.
TEST_F(EncryptionJobTest, EmptyFileGivesSlotsAndTrailerOnly) {
  const auto input = WriteInput("empty.txt", {});
  const EncryptionResult result = Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey}));
  ASSERT_EQ(result.encryptedCount, 1u);
  EXPECT_EQ(SizeOf(result.files[0].output), 256u + 48);
  EXPECT_EQ(TrailerOf(result.files[0].output).bodyLength, 0u);

  DecryptionRequest request = RequestAs(Alice(), {result.files[0].output});
  // Decrypting into a separate folder keeps the restored empty.txt from colliding with the input
  // of the same name in dir_.
  request.destinationFolder = dir_ / "out";
  std::filesystem::create_directory(request.destinationFolder);
  ASSERT_EQ(Decrypt(request).doneCount, 1u);
  EXPECT_EQ(ReadAll(dir_ / "out" / "empty.txt"), std::vector<uint8_t>{});
}

// Two names around the 76-byte field: one that fills it exactly and one of 86 + 4 = 90 bytes that
// must be cut.
TEST_F(EncryptionJobTest, StoredNameFillsSeventySixBytesAndKeepsTheExtension) {
  const std::string exact = std::string(72, 'a') + ".txt";   // 76 bytes: no terminator
  const std::string longer = std::string(86, 'b') + ".txt";  // cut to 72 + ".txt"
  const auto a = WriteInput(exact, PatternBytes(40, 3));
  const auto b = WriteInput(longer, PatternBytes(41, 4));
  const EncryptionResult result = Encrypt(RequestFrom(Alice(), {a, b}, {Alice().publicKey}));
  ASSERT_EQ(result.encryptedCount, 2u);

  const OpenedSlot slot = OpenSlotAs(result.files[0].output, Alice());
  // The field is taken as exactly 76 raw bytes of the decrypted slot, so an exact-length name must
  // fill it with no terminator and nothing after it.
  const std::string field(
      reinterpret_cast<const char*>(slot.plain.data() + SlotRecord::kFileNameOffset), 76);
  EXPECT_EQ(field, exact);
  // The format word of a slot made for a plain recipient key is pinned to its exact value.
  EXPECT_EQ(slot.plain.FormatWord(), 0x2002u);

  DecryptionRequest request = RequestAs(Alice(), {result.files[0].output, result.files[1].output});
  request.destinationFolder = dir_ / "out";
  std::filesystem::create_directory(request.destinationFolder);
  ASSERT_EQ(Decrypt(request).doneCount, 2u);
  EXPECT_EQ(ReadAll(dir_ / "out" / exact), PatternBytes(40, 3));
  // The 90-byte name comes back as 72 'b' plus ".txt", 76 bytes: the cut is taken from the stem,
  // so the extension survives.
  EXPECT_EQ(ReadAll(dir_ / "out" / (std::string(72, 'b') + ".txt")), PatternBytes(41, 4));
}

TEST_F(EncryptionJobTest, AuthKeyRecipientAddsTheSenderBlock) {
  // The key is made from Bob and Alice; below, only Bob can open the slot and Alice is named as
  // sender.
  const auto authKey = MakeAuthKey(Bob(), Alice(), dir_.path());
  const auto input = WriteInput("plan.txt", PatternBytes(333, 5));
  const EncryptionResult result = Encrypt(RequestFrom(Alice(), {input}, {authKey}));
  ASSERT_EQ(result.encryptedCount, 1u);
  // An auth-key recipient sets the sender-identity flag both in the result and in the trailer.
  EXPECT_EQ(result.formatFlags, format_flag::kSenderIdentity);
  const std::filesystem::path container = result.files[0].output;
  // Body, 80 sender bytes, Alice's 152-byte public-key file, one slot, trailer.
  EXPECT_EQ(SizeOf(container), 333u + 80 + 152 + 256 + 48);
  EXPECT_EQ(TrailerOf(container).FormatFlags(), format_flag::kSenderIdentity);

  // Both digests are computed from the private-key files, so the slot names its recipient and its
  // sender by key identity, not by file name.
  const OpenedSlot slot = OpenSlotAs(container, Bob());
  EXPECT_EQ(slot.plain.RecipientDigest(), *KeyIdentityDigest::FromPrivateKeyFile(Bob().privateKey));
  EXPECT_EQ(slot.plain.SenderDigest(), *KeyIdentityDigest::FromPrivateKeyFile(Alice().privateKey));
  EXPECT_EQ(slot.layout.bodyLength, 333u);

  // The key store finds the sender's key where the container put it.
  std::vector<uint8_t> senderKey;
  // ReadContainerSenderKey finds Alice's public-key file stored inside the container, byte for
  // byte the same as her .vpub.
  ASSERT_EQ(ReadContainerSenderKey(container, senderKey), SenderKeyRead::Ok);
  EXPECT_EQ(senderKey, ReadAll(Alice().publicKey));

  DecryptionRequest request = RequestAs(Bob(), {container});
  request.destinationFolder = dir_ / "out";
  std::filesystem::create_directory(request.destinationFolder);
  const DecryptionResult decrypted = Decrypt(request);
  ASSERT_EQ(decrypted.doneCount, 1u);
  EXPECT_EQ(ReadAll(dir_ / "out" / "plan.txt"), PatternBytes(333, 5));
  // The decryption result names Alice and her mail as sender, which only the sender block of the
  // container can supply here.
  EXPECT_EQ(decrypted.lastSenderName, "Alice");
  EXPECT_EQ(decrypted.lastSenderMail, "alice@example.jp");
}

TEST_F(EncryptionJobTest, TwoWeekLimitIsStoredInEverySlot) {
  const auto input = WriteInput("memo.txt", PatternBytes(20, 6));
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey, Bob().publicKey});
  // 2 weeks = 2 * 7 * 86400 = 1209600 seconds, checked before the job runs so a wrong conversion
  // is not blamed on the job.
  request.limitSeconds = RelativeLimitSeconds(2, LimitUnit::Weeks);
  ASSERT_EQ(request.limitSeconds, 1209600u);
  ASSERT_EQ(Encrypt(request).encryptedCount, 1u);
  // Every recipient's slot must carry the same limit fields, so each reader's slot is opened and
  // checked.
  for (const User* reader : {&Alice(), &Bob()}) {
    const OpenedSlot slot = OpenSlotAs(dir_ / "memo.txt.zqf", *reader);
    // The limit is read straight from byte 196 of the decrypted record rather than through an
    // accessor, which pins its stored position.
    EXPECT_EQ(LoadU32(slot.plain.data() + 196), 1209600u);
    EXPECT_EQ(slot.plain.CreationTime(), clock_.LocalNow());
    EXPECT_TRUE(slot.plain.LimitBaseTime().IsZero());  // counted from the encryption
    // The counter in a fresh slot starts at 0.
    EXPECT_EQ(slot.plain.Counter(), 0u);
  }
}

// With limitFromFirstDecryption set, the base time is not zero but equal to the creation time; 1
// hour is stored as 3600 seconds.
TEST_F(EncryptionJobTest, LimitFromFirstDecryptionStoresTheCreationTimeAsBase) {
  const auto input = WriteInput("memo.txt", PatternBytes(20, 6));
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey});
  request.limitSeconds = RelativeLimitSeconds(1, LimitUnit::Hours);
  request.limitFromFirstDecryption = true;
  ASSERT_EQ(Encrypt(request).encryptedCount, 1u);
  const OpenedSlot slot = OpenSlotAs(dir_ / "memo.txt.zqf", Alice());
  EXPECT_EQ(slot.plain.LimitSeconds(), 3600u);
  EXPECT_EQ(slot.plain.LimitBaseTime(), slot.plain.CreationTime());
}

TEST(EncryptionLimits, RelativeAndDeadlineLimits) {
  // Years count as 365 days: 1 year = 365 * 86400 = 31536000, and 99 years = 3122064000 still fits
  // below the uint32 ceiling of 4294967295.
  EXPECT_EQ(RelativeLimitSeconds(1, LimitUnit::Years), 31536000u);
  EXPECT_EQ(RelativeLimitSeconds(99, LimitUnit::Years), 3122064000u);
  EXPECT_EQ(RelativeLimitSeconds(3, LimitUnit::Days), 259200u);
  EXPECT_EQ(RelativeLimitSeconds(5, LimitUnit::Minutes), 300u);
  EXPECT_EQ(RelativeLimitSeconds(7, LimitUnit::Seconds), 7u);
  // Zero hours and 100 hours both give 0.
  EXPECT_EQ(RelativeLimitSeconds(0, LimitUnit::Hours), 0u);
  EXPECT_EQ(RelativeLimitSeconds(100, LimitUnit::Hours), 0u);
  // The first argument minus the second gives the limit, 1000 - 400 = 600; equal or earlier
  // deadlines give no limit at all.
  EXPECT_EQ(DeadlineLimitSeconds(1000, 400), std::optional<uint32_t>(600));
  EXPECT_EQ(DeadlineLimitSeconds(400, 400), std::nullopt);
  EXPECT_EQ(DeadlineLimitSeconds(399, 400), std::nullopt);
}

// Each case mixes hidden and link files with one plain file; whichever mix is excluded, exactly
// one summary message is shown, and only the one that fits.
TEST_F(EncryptionJobTest, LinkAndHiddenFilesAreExcludedWithOneMessage) {
  struct Case {
    std::vector<std::string> names;
    TextId message;
  };
  const Case cases[] = {
      {{".hidden.txt", "link.lnk", "plain.txt"}, TextId::EncryptExcludedHiddenAndLinks},
      {{"link.lnk", "plain.txt"}, TextId::EncryptExcludedLinks},
      {{".hidden.txt", "plain.txt"}, TextId::EncryptExcludedHidden},
  };
  for (const Case& c : cases) {
    // A fresh folder and interface per case keep the message counts from adding up across cases.
    TempDir folder;
    RecordingUserInterface ui;
    std::vector<std::filesystem::path> inputs;
    for (const std::string& name : c.names) {
      inputs.push_back(folder / name);
      WriteAll(inputs.back(), PatternBytes(10, 7));
    }
    // The job runs on the case's own interface instead of the fixture's, so only that case's
    // messages are counted.
    CEncryptionJob job(ui);
    const EncryptionResult result = job.Run(RequestFrom(Alice(), inputs, {Alice().publicKey}));
    EXPECT_EQ(result.encryptedCount, 1u);
    EXPECT_EQ(result.files.back().status, Status::Encrypted);
    // Each case lists plain.txt last, so every input before it is one that must be excluded.
    for (size_t i = 0; i + 1 < inputs.size(); ++i)
      EXPECT_EQ(result.files[i].status, Status::Excluded);
    const std::vector<std::string> texts = ui.MessageTexts();
    // In the first case a hidden file and a link are both excluded, yet one combined message
    // appears once.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(Tr(c.message))), 1);
    for (TextId other : {TextId::EncryptExcludedHiddenAndLinks, TextId::EncryptExcludedLinks,
                         TextId::EncryptExcludedHidden})
      if (other != c.message) {
        EXPECT_FALSE(Contains(texts, Tr(other)));
      }
    EXPECT_TRUE(std::filesystem::exists(folder / "plain.txt.zqf"));
    EXPECT_FALSE(std::filesystem::exists(folder / "link.lnk.zqf"));
    EXPECT_FALSE(std::filesystem::exists(folder / ".hidden.txt.zqf"));
  }
}

TEST_F(EncryptionJobTest, ContainersAndPrivateKeyFilesAreRefused) {
  // Refusal goes by extension in any letter case: old.ZQF is treated as a container, and the .vpri
  // file as a private key.
  const auto container = WriteInput("old.ZQF", PatternBytes(10, 8));
  const auto privateKey = WriteInput("mine.vpri", PatternBytes(10, 9));
  const auto plain = WriteInput("ok.txt", PatternBytes(10, 10));
  const EncryptionResult result =
      Encrypt(RequestFrom(Alice(), {container, privateKey, plain}, {Alice().publicKey}));
  EXPECT_EQ(result.files[0].status, Status::Skipped);
  EXPECT_EQ(result.files[1].status, Status::Skipped);
  EXPECT_EQ(result.files[2].status, Status::Encrypted);
  EXPECT_TRUE(
      Contains(ui_.MessageTexts(), TrFormat(TextId::EncryptAlreadyEncrypted, container.c_str())));
  EXPECT_TRUE(
      Contains(ui_.MessageTexts(), TrFormat(TextId::EncryptPrivateKeyFile, privateKey.c_str())));
  // Neither refused input gets a container of its own.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "old.ZQF.zqf"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "mine.vpri.zqf"));
}

TEST_F(EncryptionJobTest, FileOpenForWritingElsewhereIsRefused) {
  const auto input = WriteInput("busy.txt", PatternBytes(10, 11));
  // Some file systems cannot tell whether another handle holds a file; there the test has nothing
  // to check and is skipped.
  if (ProbeFileUse(input) == FileUse::CannotTell) GTEST_SKIP() << "this file system cannot tell";
  {
    std::ofstream writer(input, std::ios::app);  // another writer holds the file
    ASSERT_EQ(ProbeFileUse(input), FileUse::HeldOpen);
    const EncryptionResult result = Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey}));
    EXPECT_EQ(result.files[0].status, Status::Skipped);
    EXPECT_TRUE(Contains(ui_.MessageTexts(), TrFormat(TextId::EncryptFileInUse, input.c_str())));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "busy.txt.zqf"));
  }
  // Once the writer closes at the end of the block the probe reads Free and the same file
  // encrypts, so the refusal depended only on the open handle.
  EXPECT_EQ(ProbeFileUse(input), FileUse::Free);
  EXPECT_EQ(Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey})).encryptedCount, 1u);
}

TEST_F(EncryptionJobTest, InputOfFourGigabytesIsRefusedBeforeAnythingIsWritten) {
  const auto input = dir_ / "huge.bin";
  {
    // The file is made with ftruncate to 2^32 + 10 = 4294967306 bytes; being sparse, it needs no
    // real disk space.
    const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>((uint64_t{1} << 32) + 10)), 0);  // sparse
    ::close(fd);
  }
  const auto small = WriteInput("small.txt", PatternBytes(10, 12));
  // small.txt after the huge file shows that the refusal skips one file and the job goes on.
  const EncryptionResult result =
      Encrypt(RequestFrom(Alice(), {input, small}, {Alice().publicKey}));
  EXPECT_EQ(result.files[0].status, Status::Skipped);
  EXPECT_EQ(result.files[1].status, Status::Encrypted);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), TrFormat(TextId::EncryptFileTooLarge, input.c_str())));
  // Nothing named after huge.bin appears, so the size is checked before any output is staged.
  EXPECT_EQ(FolderNames(dir_.path()),
            (std::vector<std::string>{"huge.bin", "small.txt", "small.txt.zqf"}));
  // The input keeps its full size, so the job only read its length and wrote nothing to it.
  EXPECT_EQ(std::filesystem::file_size(input), (uint64_t{1} << 32) + 10);
}

TEST_F(EncryptionJobTest, OverwriteQuestionsForSeveralFiles) {
  std::vector<std::filesystem::path> inputs;
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    inputs.push_back(WriteInput(name, PatternBytes(30, 13)));
  // The first run makes three containers; their bytes are kept to show which ones the later runs
  // replace.
  ASSERT_EQ(Encrypt(RequestFrom(Alice(), inputs, {Alice().publicKey})).encryptedCount, 3u);
  std::vector<std::vector<uint8_t>> before;
  for (const auto& input : inputs)
    before.push_back(ReadAll(dir_ / (input.filename().string() + ".zqf")));

  // ButtonNo, then ButtonAbort: the first is kept, the job ends before the third.
  ui_.choiceAnswers = {1, 3};
  EncryptionResult result = Encrypt(RequestFrom(Alice(), inputs, {Alice().publicKey}));
  // Only two questions are asked: No for a.txt, Abort for b.txt, and c.txt is never reached.
  EXPECT_EQ(ui_.questions.size(), 2u);
  EXPECT_EQ(result.files[0].status, Status::Skipped);
  // The aborted file and the one after it are NotDone, not Skipped, and the result is marked
  // ended.
  EXPECT_EQ(result.files[1].status, Status::NotDone);
  EXPECT_EQ(result.files[2].status, Status::NotDone);
  EXPECT_TRUE(result.ended);
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(ReadAll(dir_ / (inputs[i].filename().string() + ".zqf")), before[i]);

  // ButtonOverwriteAll answers the question for the rest of the job.
  ui_.questions.clear();
  // One answer of 2 (ButtonOverwriteAll) covers all three files without further questions.
  ui_.choiceAnswers = {2};
  result = Encrypt(RequestFrom(Alice(), inputs, {Alice().publicKey}));
  ASSERT_EQ(ui_.questions.size(), 1u);
  // The question names the container by its file name only, not its full path.
  EXPECT_EQ(ui_.questions[0], TrFormat(TextId::EncryptOverwriteQuestion, "a.txt.zqf"));
  EXPECT_EQ(result.encryptedCount, 3u);
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_NE(ReadAll(dir_ / (inputs[i].filename().string() + ".zqf")),
              before[i]);  // a new session key each
}

TEST_F(EncryptionJobTest, OneFileIsAskedWithYesOrNo) {
  // With a single input the overwrite question is a yes/no, answered from yesNoAnswers instead of
  // choiceAnswers.
  const auto input = WriteInput("one.txt", PatternBytes(30, 14));
  ASSERT_EQ(Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey})).encryptedCount, 1u);
  const std::vector<uint8_t> before = ReadAll(dir_ / "one.txt.zqf");
  ui_.yesNoAnswers = {false};
  EXPECT_EQ(Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey})).files[0].status,
            Status::Skipped);
  // After No the older container is byte for byte unchanged.
  EXPECT_EQ(ReadAll(dir_ / "one.txt.zqf"), before);
  ui_.yesNoAnswers = {true};
  EXPECT_EQ(Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey})).encryptedCount, 1u);
  // After Yes the container differs, as each run uses a new session key.
  EXPECT_NE(ReadAll(dir_ / "one.txt.zqf"), before);
  EXPECT_EQ(ui_.questions.back(), TrFormat(TextId::EncryptOverwriteQuestion, "one.txt.zqf"));
}

TEST_F(EncryptionJobTest, ReadOnlyOutputIsNotOverwritten) {
  const auto input = WriteInput("one.txt", PatternBytes(30, 15));
  ASSERT_EQ(Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey})).encryptedCount, 1u);
  const auto container = dir_ / "one.txt.zqf";
  const std::vector<uint8_t> before = ReadAll(container);
  // The container is marked read-only after the first run; the second run must skip it with a
  // message.
  ASSERT_TRUE(SetReadOnlyAttribute(container));
  const EncryptionResult result = Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey}));
  EXPECT_EQ(result.files[0].status, Status::Skipped);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), TrFormat(TextId::OutputReadOnly, container.c_str())));
  // The read-only container's bytes are unchanged after the refused run.
  EXPECT_EQ(ReadAll(container), before);
}

TEST_F(EncryptionJobTest, SessionKeysDifferEvenAtTheSameMoment) {
  // Same path, same private key, same clock reading and tick count: only the random bytes
  // mixed into the derivation keep the two keystreams apart.
  const auto input = WriteInput("same.txt", std::vector<uint8_t>(64, 0));
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey});
  // Separate destination folders keep the second run from meeting an overwrite question for the
  // first container.
  request.destinationFolder = dir_ / "first";
  std::filesystem::create_directory(request.destinationFolder);
  ASSERT_EQ(Encrypt(request).encryptedCount, 1u);
  request.destinationFolder = dir_ / "second";
  std::filesystem::create_directory(request.destinationFolder);
  ASSERT_EQ(Encrypt(request).encryptedCount, 1u);
  const std::vector<uint8_t> first = ReadAll(dir_ / "first" / "same.txt.zqf");
  const std::vector<uint8_t> second = ReadAll(dir_ / "second" / "same.txt.zqf");
  // The body comes first in the container, so the first 64 bytes compared here are the enciphered
  // body.
  EXPECT_NE(std::vector<uint8_t>(first.begin(), first.begin() + 64),
            std::vector<uint8_t>(second.begin(), second.begin() + 64));
  const SlotRecord a = OpenSlotAs(dir_ / "first" / "same.txt.zqf", Alice()).plain;
  const SlotRecord b = OpenSlotAs(dir_ / "second" / "same.txt.zqf", Alice()).plain;
  // The 32-byte session keys in the two slots differ as well.
  EXPECT_FALSE(std::equal(a.SessionKey(), a.SessionKey() + 32, b.SessionKey()));
}

TEST_F(EncryptionJobTest, HistoryQuestionWhenTheUserIsNoAddressee) {
  const auto input = WriteInput("h.txt", PatternBytes(30, 16));
  // Bob and Carol are addressees but Alice, the creator, is not, so asking for history raises a
  // question first.
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Bob().publicKey, Carol().publicKey});
  request.recordHistory = true;

  // Answering No ends the job before any container is written.
  ui_.yesNoAnswers = {false};
  EncryptionResult result = Encrypt(request);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(ui_.questions.back(), Tr(TextId::EncryptHistoryWithoutCreator));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "h.txt.zqf"));

  // Answering Yes encrypts without history: no flag, and just the two slots, 30 + 2 * 256 + 48 =
  // 590 bytes.
  ui_.yesNoAnswers = {true};
  result = Encrypt(request);
  ASSERT_EQ(result.encryptedCount, 1u);
  EXPECT_TRUE(result.historyDropped);
  EXPECT_EQ(TrailerOf(dir_ / "h.txt.zqf").FormatFlags(), 0);
  EXPECT_EQ(SizeOf(dir_ / "h.txt.zqf"), 30u + 2 * 256 + 48);

  // Without prompts the history is dropped silently.
  std::filesystem::remove(dir_ / "h.txt.zqf");
  request.promptsOn = false;
  // The question count is taken before the run to show that no question is added with prompts off.
  const size_t asked = ui_.questions.size();
  result = Encrypt(request);
  EXPECT_EQ(ui_.questions.size(), asked);
  EXPECT_EQ(result.encryptedCount, 1u);
  EXPECT_EQ(TrailerOf(dir_ / "h.txt.zqf").FormatFlags(), 0);
}

TEST_F(EncryptionJobTest, MissingKeyFilesAreDroppedOrEndTheJob) {
  const auto input = WriteInput("k.txt", PatternBytes(30, 17));
  const auto missing = dir_ / "gone.vpub";
  // A missing key among usable ones is reported and dropped; the job goes on with Bob's key only.
  EncryptionResult result = Encrypt(RequestFrom(Alice(), {input}, {missing, Bob().publicKey}));
  EXPECT_TRUE(
      Contains(ui_.MessageTexts(), TrFormat(TextId::EncryptKeyFileMissing, missing.c_str())));
  ASSERT_EQ(result.encryptedCount, 1u);
  // One block means one slot, Bob's; the missing key left no slot behind.
  EXPECT_EQ(TrailerOf(dir_ / "k.txt.zqf").blockCount, 1u);

  std::filesystem::remove(dir_ / "k.txt.zqf");
  // With no usable key left the job ends, and the same text is also recorded as the file's reason.
  result = Encrypt(RequestFrom(Alice(), {input}, {missing}));
  EXPECT_TRUE(result.ended);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::EncryptNoValidKeyFile)));
  EXPECT_EQ(result.files[0].reason, Tr(TextId::EncryptNoValidKeyFile));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "k.txt.zqf"));

  // The own auth key named as the only recipient is missing from dir_.
  EncryptionRequest fileList = RequestFrom(Alice(), {input}, {dir_ / "Alice))Alice-auth.vpub"});
  // With SelfAuthKey as the source, the missing key ends the job with its own message.
  fileList.recipientSource = RecipientSource::SelfAuthKey;
  result = Encrypt(fileList);
  EXPECT_TRUE(result.ended);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::EncryptSelfAuthKeyMissing)));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "k.txt.zqf"));
}

// None and too many recipients end the job with different texts; a full slot table is fine.
TEST(RecipientCount, NoneAndTooManyRecipientsHaveTheirOwnMessages) {
  // A full slot table is accepted; one recipient more is refused.
  const size_t most = static_cast<size_t>(CSlotTable::kMaxCount);
  const std::string none = Tr(TextId::EncryptNoValidKeyFile);
  // The too-many text is formatted with a fixed count, and each refused case must produce exactly
  // this text.
  const std::string tooMany = TrFormat(TextId::EncryptTooManyRecipients, 16777215);
  const std::vector<std::pair<size_t, std::optional<std::string>>> cases = {{0, none},
                                                                            {1, std::nullopt},
                                                                            {most, std::nullopt},
                                                                            {most + 1, tooMany},
                                                                            {most + 1000, tooMany}};
  // RecipientCountProblem returns nullopt when the count is usable and otherwise the text to show;
  // the count is streamed into any failure.
  for (const auto& [count, problem] : cases)
    EXPECT_EQ(RecipientCountProblem(count), problem) << count;
  // The two refusal texts must differ, so no keys and too many keys can be told apart.
  EXPECT_NE(tooMany, none);
}

TEST_F(EncryptionJobTest, AuthKeyMadeForSomebodyElseEndsTheJobWithoutAContainer) {
  // Carol certified Bob's key: only Bob can open its record, Alice cannot use it.
  const auto foreign = MakeAuthKey(Carol(), Bob(), dir_.path());
  const auto first = WriteInput("1.txt", PatternBytes(30, 18));
  const auto second = WriteInput("2.txt", PatternBytes(30, 19));
  const EncryptionResult result =
      Encrypt(RequestFrom(Alice(), {first, second}, {Alice().publicKey, foreign}));
  EXPECT_TRUE(result.ended);
  // Not even 1.txt, listed before the failing key's use, is encrypted.
  EXPECT_EQ(result.encryptedCount, 0u);
  // The key is tried before any file is started.
  EXPECT_EQ(result.files[0].status, Status::NotDone);
  EXPECT_EQ(result.files[1].status, Status::NotDone);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::EncryptUseCorrectPublicKey)));
  // The failure is the reason of every file not come to.
  EXPECT_EQ(result.files[0].reason, Tr(TextId::EncryptUseCorrectPublicKey));
  EXPECT_EQ(result.files[1].reason, Tr(TextId::EncryptUseCorrectPublicKey));
  // Only the inputs and the foreign key file remain; no container or staging file was made.
  EXPECT_EQ(FolderNames(dir_.path()),
            (std::vector<std::string>{"1.txt", "2.txt", foreign.filename().string()}));
}

TEST_F(EncryptionJobTest, AuthKeyWithoutRecordIsNotAuthenticated) {
  // A plain public key renamed as an auth key has no second block.
  const auto fake = dir_ / "Alice))Bob-auth.vpub";
  // A copy of Bob's plain public key under an auth-key file name.
  std::filesystem::copy_file(Bob().publicKey, fake);
  const auto input = WriteInput("x.txt", PatternBytes(30, 20));
  const EncryptionResult result = Encrypt(RequestFrom(Alice(), {input}, {fake}));
  // The job ends with the not-authenticated message, and no container is written.
  EXPECT_TRUE(result.ended);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::EncryptKeyNotAuthenticated)));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.txt.zqf"));
}

// A plaintext with a second hard link outside the job is only unlinked after its encryption:
// the data under the other name is the user's and stays whole, and the user is told.
TEST_F(EncryptionJobTest, HardLinkedPlaintextIsUnlinkedNotOverwritten) {
  TempDir folder;
  RecordingUserInterface ui;
  // Yes answers the wipe question that deletePlaintexts raises.
  ui.yesNoAnswers = {true};
  const auto input = folder / "shared.txt";
  const auto elsewhere = dir_ / "shared-elsewhere.txt";
  const std::vector<uint8_t> content = PatternBytes(3000, 23);
  WriteAll(input, content);
  // A second name for the same data in another folder, so the file has two links and only one of
  // them is an input.
  std::filesystem::create_hard_link(input, elsewhere);
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey});
  request.deletePlaintexts = true;
  CEncryptionJob job(ui);
  const EncryptionResult result = job.Run(request);
  ASSERT_EQ(result.encryptedCount, 1u);
  EXPECT_TRUE(result.files[0].wiped);
  // The input's name is gone once the wipe is done.
  EXPECT_FALSE(std::filesystem::exists(input));
  EXPECT_EQ(ReadAll(elsewhere), content);
  // The last message names the input and says it was only unlinked.
  EXPECT_EQ(ui.messages.back().text, TrFormat(TextId::WipeUnlinkedOnly, input.string().c_str()));
}

// A staged container that a killed run left beside its output goes at the next run in that
// folder; a file of another name, or one changed after this run began, stays.
TEST_F(EncryptionJobTest, LeftoversOfAKilledRunAreRemovedByTheNextRun) {
  TempDir folder;
  const auto input = folder / "plan.txt";
  WriteAll(input, PatternBytes(100, 24));
  // Two names in the staged-container pattern; notes.txt is an ordinary file of the same age.
  const std::string leftover = ".sv-00112233aabb";
  const std::string recent = ".sv-ffeeddccbbaa";
  for (const std::string& name : {leftover, recent, std::string("notes.txt")}) {
    WriteAll(folder / name, {1, 2, 3});
  }
  // Sets both access and modification time of a file in the folder to when.
  auto age = [&](const std::string& name, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
  };
  // leftover and notes.txt are an hour old; recent is dated 60 s ahead, after the run began, so it
  // must stay although its name fits the pattern.
  age(leftover, clock_.Now() - 3600);
  age("notes.txt", clock_.Now() - 3600);
  age(recent, clock_.Now() + 60);
  ASSERT_EQ(Encrypt(RequestFrom(Alice(), {input}, {Alice().publicKey})).encryptedCount, 1u);
  // Only the old staged file is removed; the run still makes its own container.
  EXPECT_FALSE(std::filesystem::exists(folder / leftover));
  EXPECT_TRUE(std::filesystem::exists(folder / recent));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "plan.txt.zqf"));
}

TEST_F(EncryptionJobTest, PlaintextsAreWipedOnlyWhenConfirmed) {
  struct Case {
    bool promptsOn;
    std::deque<bool> answers;
    bool wiped;
  };
  // Prompts on with Yes wipes; prompts on with No keeps; prompts off keeps the plaintexts, since
  // nobody could confirm.
  for (const Case& c :
       {Case{true, {true}, true}, Case{true, {false}, false}, Case{false, {}, false}}) {
    TempDir folder;
    RecordingUserInterface ui;
    // Each case queues its own answers; the prompts-off case queues none, as no question may be
    // asked.
    ui.yesNoAnswers = c.answers;
    const auto a = folder / "a.txt";
    const auto b = folder / "b.txt";
    WriteAll(a, PatternBytes(100, 21));
    WriteAll(b, PatternBytes(100, 22));
    EncryptionRequest request = RequestFrom(Alice(), {a, b}, {Alice().publicKey});
    request.deletePlaintexts = true;
    request.promptsOn = c.promptsOn;
    CEncryptionJob job(ui);
    const EncryptionResult result = job.Run(request);
    // Both files are encrypted in every case; only the wipe differs.
    ASSERT_EQ(result.encryptedCount, 2u);
    EXPECT_EQ(std::filesystem::exists(a), !c.wiped);
    EXPECT_EQ(std::filesystem::exists(b), !c.wiped);
    EXPECT_EQ(result.files[0].wiped, c.wiped);
    EXPECT_TRUE(std::filesystem::exists(folder / "a.txt.zqf"));
    if (c.promptsOn) {
      // One question covers both files and names their count, 2.
      EXPECT_EQ(ui.questions.back(), TrFormat(TextId::EncryptConfirmWipe, 2));
    }
  }
}

TEST_F(EncryptionJobTest, MakerSupportKeyInMemoryGetsTheSenderBlock) {
  // Carol's key stands in for the built-in support key.
  const auto input = WriteInput("log.txt", PatternBytes(77, 23));
  // The request starts with no recipients; the only recipient is added from an image below.
  EncryptionRequest request = RequestFrom(Alice(), {input}, {});
  request.recipientSource = RecipientSource::MakerSupportKey;
  // The recipient comes from a file name and bytes in memory, not from a path on disk.
  request.recipients.push_back(
      RecipientKey::FromImage("quillmark_cl.vpub", ReadAll(Carol().publicKey)));
  const EncryptionResult result = Encrypt(request);
  ASSERT_EQ(result.encryptedCount, 1u);
  EXPECT_EQ(result.formatFlags, format_flag::kSenderIdentity);
  // For this source the slot's recipient digest is left empty, unlike the auth-key case above,
  // which names the recipient.
  EXPECT_TRUE(OpenSlotAs(result.files[0].output, Carol()).plain.RecipientDigest().IsZero());

  DecryptionRequest decrypt = RequestAs(Carol(), {result.files[0].output});
  decrypt.destinationFolder = dir_ / "out";
  std::filesystem::create_directory(decrypt.destinationFolder);
  const DecryptionResult opened = Decrypt(decrypt);
  ASSERT_EQ(opened.doneCount, 1u);
  EXPECT_EQ(ReadAll(dir_ / "out" / "log.txt"), PatternBytes(77, 23));
  // Decrypting with Carol's key still reports Alice as sender, which comes from the sender block.
  EXPECT_EQ(opened.lastSenderName, "Alice");
}

// What the progress and the end of the job show follows the request's choices (a recipient
// list and the maker hand-over leave out the file count, the work folder both).
TEST_F(EncryptionJobTest, FileCountAndSuccessReportAreChoicesOfTheRequest) {
  struct Case {
    bool showFileCount;
    bool reportCount;
  };
  for (const Case& c :
       {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    // Labels failures with the two flags as 0/1 digits.
    SCOPED_TRACE(std::to_string(c.showFileCount) + std::to_string(c.reportCount));
    TempDir folder;
    WriteAll(folder / "a.txt", PatternBytes(10, 30));
    EncryptionRequest request = RequestFrom(Alice(), {folder / "a.txt"}, {Alice().publicKey});
    request.showFileCount = c.showFileCount;
    request.reportCount = c.reportCount;
    RecordingUserInterface ui;
    CEncryptionJob job(ui);
    ASSERT_EQ(job.Run(request).encryptedCount, 1u);
    // The count line "1 of 1" appears only with showFileCount; the per-file line appears either
    // way.
    EXPECT_EQ(Contains(ui.progressTexts, TrFormat(TextId::EncryptingFileCount, 1, 1)),
              c.showFileCount);
    EXPECT_TRUE(Contains(ui.progressTexts, TrFormat(TextId::EncryptingFile, "a.txt")));
    // With reportCount off no message at all is shown, not just no count.
    EXPECT_EQ(ui.MessageTexts(),
              c.reportCount ? std::vector<std::string>{TrFormat(TextId::EncryptSucceededCount, 1)}
                            : std::vector<std::string>{});
  }
}

TEST_F(EncryptionJobTest, UnattendedRunUsesKeysInMemoryAndAsksNothing) {
  const auto input = WriteInput("work.txt", PatternBytes(200, 24));
  // Unattended sets up a request with no prompts; the test fills in inputs and keys from memory.
  EncryptionRequest request = EncryptionRequest::Unattended();
  request.inputs = {input};
  // Both own keys are given as in-memory images; the private image is copied into the request's
  // buffer with Assign.
  request.ownPublicKeyImage = ReadAll(Alice().publicKey);
  const std::vector<uint8_t> privateImage = ReadAll(Alice().privateKey);
  request.ownPrivateKeyImage.Assign(privateImage.data(), privateImage.size());
  // The recipient too is an image with a file name, as no key path is used.
  request.recipients.push_back(RecipientKey::FromImage("Alice.vpub", ReadAll(Alice().publicKey)));
  request.deletePlaintexts = true;
  WriteAll(dir_ / "work.txt.zqf", {1, 2, 3});  // replaced without a question

  const EncryptionResult result = Encrypt(request);
  ASSERT_EQ(result.encryptedCount, 1u);
  EXPECT_TRUE(ui_.questions.empty());
  // No message at all, not even the success count.
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(input));  // wiped without asking
  // The container that held three bytes now holds 200 + 256 + 48 = 504 bytes.
  EXPECT_EQ(SizeOf(dir_ / "work.txt.zqf"), 200u + 256 + 48);

  DecryptionRequest decrypt = RequestAs(Alice(), {dir_ / "work.txt.zqf"});
  // The decryption has no destination folder; the restored file is read back at the input's own
  // path, which the wipe had freed.
  ASSERT_EQ(Decrypt(decrypt).doneCount, 1u);
  EXPECT_EQ(ReadAll(input), PatternBytes(200, 24));
}

// Each file's result carries the text that says why it was not encrypted: the message shown
// for it, or the reason when nothing was shown (a declined overwrite, the end of the job).
TEST_F(EncryptionJobTest, EachFileSaysWhyItWasNotEncrypted) {
  const auto link = WriteInput("shortcut.lnk", {1});
  // A container among the inputs must be refused as already encrypted.
  const auto container = WriteInput("old.txt.zqf", {2});
  const auto privateKey = WriteInput("mine.vpri", {3});
  const auto kept = WriteInput("kept.txt", {4});
  // kept.txt.zqf and stop.txt.zqf already exist, so those two inputs raise the overwrite choice.
  WriteInput("kept.txt.zqf", {5});
  const auto done = WriteInput("done.txt", {6});
  const auto stop = WriteInput("stop.txt", {7});
  WriteInput("stop.txt.zqf", {8});
  const auto after = WriteInput("after.txt", {9});
  ui_.choiceAnswers = {1, 3};  // ButtonNo for kept.txt, ButtonAbort at stop.txt
  const EncryptionResult result = Encrypt(RequestFrom(
      Alice(), {link, container, privateKey, kept, done, stop, after}, {Alice().publicKey}));

  struct Expected {
    Status status;
    std::string reason;
  };
  // The link carries the summary text; the two refusals carry their shown messages; the declined
  // overwrite and both aborted files carry texts never shown as messages; done.txt has no reason.
  const std::vector<Expected> expected = {
      {Status::Excluded, Tr(TextId::EncryptExcludedLinks)},
      {Status::Skipped, TrFormat(TextId::EncryptAlreadyEncrypted, container.c_str())},
      {Status::Skipped, TrFormat(TextId::EncryptPrivateKeyFile, privateKey.c_str())},
      {Status::Skipped, Tr(TextId::EncryptNotOverwritten)},
      {Status::Encrypted, ""},
      {Status::NotDone, Tr(TextId::OperationCancelled)},
      {Status::NotDone, Tr(TextId::OperationCancelled)},
  };
  ASSERT_EQ(result.files.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(result.files[i].input.filename().string());
    EXPECT_EQ(result.files[i].status, expected[i].status);
    EXPECT_EQ(result.files[i].reason, expected[i].reason);
  }
  // The refusals are the texts the user was shown.
  for (size_t i : {1, 2}) EXPECT_TRUE(Contains(ui_.MessageTexts(), expected[i].reason));
}

// The user's key files are read once per job: when they are swapped for another user's keys
// after the first file, the later files are still made with the keys read first.
TEST_F(EncryptionJobTest, OwnKeysAreReadOncePerJob) {
  const auto keys = dir_ / "keys";
  std::filesystem::create_directories(keys);
  // Alice's key files are copied into a folder the test may overwrite, so the fixture's own key
  // files stay intact.
  User alice = Alice();
  alice.publicKey = keys / "Alice.vpub";
  alice.privateKey = keys / "AlicePrivate.vpri";
  std::filesystem::copy_file(Alice().publicKey, alice.publicKey);
  std::filesystem::copy_file(Alice().privateKey, alice.privateKey);
  const auto first = WriteInput("first.txt", PatternBytes(50, 31));
  const auto second = WriteInput("second.txt", PatternBytes(60, 32));
  // Bob's keys are copied over Alice's copies as soon as the second file's progress text appears,
  // after the first file is done.
  ui_.onProgress = [&](const std::string& status) {
    if (status != TrFormat(TextId::EncryptingFile, "second.txt")) return;
    const auto replace = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(Bob().publicKey, alice.publicKey, replace);
    std::filesystem::copy_file(Bob().privateKey, alice.privateKey, replace);
  };
  const EncryptionResult result = Encrypt(RequestFrom(alice, {first, second}, {Alice().publicKey}));
  ASSERT_EQ(result.encryptedCount, 2u);
  // Guards that the swap really happened, else the checks below would prove nothing.
  EXPECT_EQ(ReadAll(alice.privateKey), ReadAll(Bob().privateKey)) << "the keys were not swapped";
  const KeyIdentityDigest aliceDigest = *KeyIdentityDigest::FromPrivateKeyFile(Alice().privateKey);
  // Both containers carry Alice's sender digest, so the second file used the keys read at the
  // start of the job.
  EXPECT_TRUE(OpenSlotAs(dir_ / "first.txt.zqf", Alice()).plain.SenderDigest() == aliceDigest);
  EXPECT_TRUE(OpenSlotAs(dir_ / "second.txt.zqf", Alice()).plain.SenderDigest() == aliceDigest);
}

// A body of four chunks (three whole ones and a partial last one).
constexpr size_t kFourChunks = 3 * CStreamCipher::kWorkBufferSize + 428000;

// A cancel request while a large file is enciphered stops the job after that chunk, at the
// first, a middle and the last chunk alike: the staged container goes, the older container of
// that name and the input stay as they were, and the files after it are not started.
TEST_F(EncryptionJobTest, ACancelInsideAFileStopsAfterThatChunkAndLeavesNothingBehind) {
  const std::vector<uint8_t> body = PatternBytes(kFourChunks, 40);
  // The cancel comes at the first, a middle and the last of the four chunks.
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{4}}) {
    SCOPED_TRACE("cancel at chunk " + std::to_string(chunk));
    TempDir folder;
    WriteAll(folder / "big.bin", body);
    // An older container of the same name must survive the cancel, though the user agreed to
    // overwrite it.
    WriteAll(folder / "big.bin.zqf", {9, 9, 9});
    WriteAll(folder / "next.txt", {1, 2});
    ScriptedJobUserInterface ui;
    ui.choiceAnswers = {0};  // ButtonYes: overwrite the older container
    // The scripted interface asks for a cancel when the given chunk is reported.
    ui.cancelAtChunk = chunk;
    CEncryptionJob job(ui);
    const EncryptionResult result = job.Run(
        RequestFrom(Alice(), {folder / "big.bin", folder / "next.txt"}, {Alice().publicKey}));

    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.encryptedCount, 0u);
    EXPECT_EQ(result.files[0].status, Status::NotDone);
    EXPECT_EQ(result.files[1].status, Status::NotDone);
    EXPECT_EQ(ui.chunkReports, chunk) << "the cipher went on after the cancel request";
    // Neither the staged container nor anything for next.txt remains.
    EXPECT_EQ(FolderNames(folder.path()),
              (std::vector<std::string>{"big.bin", "big.bin.zqf", "next.txt"}));
    EXPECT_EQ(ReadAll(folder / "big.bin.zqf"), (std::vector<uint8_t>{9, 9, 9}));
    // EXPECT_TRUE on the comparison keeps a failure from printing the whole multi-chunk body.
    EXPECT_TRUE(ReadAll(folder / "big.bin") == body);
  }
}

// The container name keeps the sub-folder an input had in the folder the user named, and only
// with a destination folder; a single file and an input outside its named folder keep the
// plain name.
TEST(EncryptionOutputNames, SubFoldersBelowTheNamedFolderAreKeptUnderTheDestination) {
  struct Case {
    const char* input;
    const char* destination;
    const char* inputFolder;
    const char* expected;
  };
  // The trailing slash in the second case's folder must give the same relative part, a/b.
  const Case cases[] = {
      {"/h/col/a/x.txt", "/out", "/h/col", "/out/a/x.txt.zqf"},
      {"/h/col/a/b/x.txt", "/out", "/h/col/", "/out/a/b/x.txt.zqf"},
      {"/h/col/x.txt", "/out", "/h/col", "/out/x.txt.zqf"},
      {"/h/col/a/x.txt", "/out", "", "/out/x.txt.zqf"},        // a file named directly
      {"/h/col/a/x.txt", "", "/h/col", "/h/col/a/x.txt.zqf"},  // beside the input
      {"/h/other/x.txt", "/out", "/h/col", "/out/x.txt.zqf"},  // not below the folder
  };
  for (const Case& c : cases) {
    // OutputPathFor is called without a job object, and each failure prints all three inputs of
    // its case.
    EXPECT_EQ(CEncryptionJob::OutputPathFor(c.input, c.destination, c.inputFolder),
              std::filesystem::path(c.expected))
        << c.input << " " << c.destination << " " << c.inputFolder;
  }
}

// Two files of the same name in different sub-folders of a named folder get a container each
// under the destination; both plaintexts are wiped only because each has its own container.
TEST_F(EncryptionJobTest, SameNamesInSubFoldersKeepTheirOwnContainers) {
  const auto col = dir_ / "col";
  std::filesystem::create_directories(col / "a");
  std::filesystem::create_directories(col / "b");
  WriteAll(col / "a" / "x.txt", PatternBytes(300, 50));
  WriteAll(col / "b" / "x.txt", PatternBytes(400, 51));
  EncryptionRequest request =
      RequestFrom(Alice(), {col / "a" / "x.txt", col / "b" / "x.txt"}, {Alice().publicKey});
  // One input folder for each input; both are col, so the sub-folders a and b are kept under out.
  request.inputFolders = {col, col};
  request.destinationFolder = dir_ / "out";
  std::filesystem::create_directory(request.destinationFolder);
  request.deletePlaintexts = true;
  // wipeWithoutAsking lets the wipe go ahead with no question.
  request.wipeWithoutAsking = true;
  const EncryptionResult result = Encrypt(request);

  ASSERT_EQ(result.encryptedCount, 2u);
  // The two x.txt files get distinct containers, out/a/x.txt.zqf and out/b/x.txt.zqf.
  EXPECT_EQ(result.files[0].output, dir_ / "out" / "a" / "x.txt.zqf");
  EXPECT_EQ(result.files[1].output, dir_ / "out" / "b" / "x.txt.zqf");
  EXPECT_TRUE(result.files[0].wiped);
  EXPECT_TRUE(result.files[1].wiped);
  // Each container is decrypted into a folder of its own, as both restore to x.txt.
  for (const auto& [sub, seed, size] :
       {std::tuple<const char*, uint8_t, size_t>{"a", 50, 300}, {"b", 51, 400}}) {
    DecryptionRequest decrypt = RequestAs(Alice(), {dir_ / "out" / sub / "x.txt.zqf"});
    decrypt.destinationFolder = dir_ / ("plain-" + std::string(sub));
    std::filesystem::create_directory(decrypt.destinationFolder);
    ASSERT_EQ(Decrypt(decrypt).doneCount, 1u);
    EXPECT_EQ(ReadAll(decrypt.destinationFolder / "x.txt"), PatternBytes(size, seed));
  }
}

// Files named directly with the same name and one destination would give one container name:
// the second is refused, the first container stays as made, and only its plaintext is wiped.
TEST_F(EncryptionJobTest, AnOutputMadeInThisRunIsNeverReplaced) {
  std::filesystem::create_directories(dir_ / "a");
  std::filesystem::create_directories(dir_ / "b");
  const auto first = dir_ / "a" / "x.txt";
  const auto second = dir_ / "b" / "x.txt";
  WriteAll(first, PatternBytes(300, 52));
  WriteAll(second, PatternBytes(400, 53));
  EncryptionRequest request = RequestFrom(Alice(), {first, second}, {Alice().publicKey});
  request.destinationFolder = dir_ / "out";
  std::filesystem::create_directory(request.destinationFolder);
  request.deletePlaintexts = true;
  request.wipeWithoutAsking = true;
  const EncryptionResult result = Encrypt(request);

  const auto container = dir_ / "out" / "x.txt.zqf";
  // The refusal names the container and the second input that would have replaced it.
  const std::string refusal =
      TrFormat(TextId::EncryptOutputMadeInThisRun, container.c_str(), second.c_str());
  EXPECT_EQ(result.encryptedCount, 1u);
  EXPECT_EQ(result.files[1].status, Status::Skipped);
  EXPECT_EQ(result.files[1].reason, refusal);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), refusal));
  EXPECT_TRUE(ui_.questions.empty()) << "no overwrite question for the job's own output";
  // The first plaintext is wiped; the second, refused one is kept whole.
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_EQ(ReadAll(second), PatternBytes(400, 53));
  // 300 + 256 + 48 = 604 bytes shows that the container still holds the first, 300-byte input.
  EXPECT_EQ(SizeOf(container), 300u + 256 + 48);
}

// Answers the wipe question with yes after a hook has changed files: what happens between the
// end of the encryption and the wipe.
class BeforeWipeInterface : public RecordingUserInterface {
 public:
  // Runs inside AskYesNo after the question is recorded, so its change lands between the
  // encryption and the wipe.
  std::function<void()> beforeWipe;
  // Records the text, runs the hook if set and answers yes.
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    if (beforeWipe) beforeWipe();
    return true;
  }
};

// A plaintext is wiped only when it is still the file that was read and its container is still
// in place; otherwise it is kept, with a message naming it.
TEST_F(EncryptionJobTest, OnlyTheFileThatWasReadIsWipedAndOnlyBesideItsContainer) {
  using Path = std::filesystem::path;
  struct Case {
    const char* what;
    std::function<void(const Path& input, const Path& container)> change;
    TextId expected;  // EncryptSucceededCount: wiped
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const Path&, const Path&) {}, TextId::EncryptSucceededCount},
      {"appended",
       [](const Path& input, const Path&) { std::ofstream(input, std::ios::app) << "more"; },
       TextId::WipeSkippedSourceChanged},
      {"replaced by a copy",
       [](const Path& input, const Path&) {
         // The copy then rename leaves the same content under the input's name but as a different
         // file, so only the file's identity can reveal the change.
         const Path copy = input.string() + ".new";
         std::filesystem::copy_file(input, copy);
         std::filesystem::rename(copy, input);
       },
       TextId::WipeSkippedSourceChanged},
      {"rewritten in place, same size",
       [](const Path& input, const Path&) {
         // Same size, first byte flipped, so neither the length nor the data size shows the
         // change.
         std::vector<uint8_t> bytes = ReadAll(input);
         bytes[0] ^= 0xFF;
         // UTIME_OMIT keeps the access time; the modification time is filled in after the write.
         struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
         WriteAll(input, bytes);
         ::clock_gettime(CLOCK_REALTIME, &later[1]);
         later[1].tv_sec += 10;  // a clock step the file system cannot miss
         ::utimensat(AT_FDCWD, input.c_str(), later, 0);
       },
       TextId::WipeSkippedSourceChanged},
      {"container removed",
       [](const Path&, const Path& container) { std::filesystem::remove(container); },
       TextId::WipeSkippedContainerGone},
      {"container replaced",
       [](const Path&, const Path& container) {
         // A different file, three bytes long, now sits at the container's path.
         WriteAll(container, {1, 2, 3});
       },
       TextId::WipeSkippedContainerGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const Path input = folder / "secret.txt";
    const Path container = folder / "secret.txt.zqf";
    WriteAll(input, PatternBytes(2000, 54));
    BeforeWipeInterface ui;
    // The hook captures this case's paths, which change with each case's TempDir.
    ui.beforeWipe = [&] { c.change(input, container); };
    EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey});
    request.deletePlaintexts = true;
    CEncryptionJob job(ui);
    const EncryptionResult result = job.Run(request);
    ASSERT_EQ(result.encryptedCount, 1u);
    // Exactly one question, the wipe confirmation for one file, is asked in every case.
    ASSERT_EQ(ui.questions, std::vector<std::string>{TrFormat(TextId::EncryptConfirmWipe, 1)});
    // The unchanged case checks the wipe and skips the message checks.
    if (c.expected == TextId::EncryptSucceededCount) {
      EXPECT_TRUE(result.files[0].wiped);
      EXPECT_TRUE(result.files[0].wipeProblem.empty());
      EXPECT_FALSE(std::filesystem::exists(input));
      continue;
    }
    // The source-changed text names only the input; the container-gone text names the input and
    // the container.
    const std::string message = c.expected == TextId::WipeSkippedSourceChanged
                                    ? TrFormat(c.expected, input.c_str())
                                    : TrFormat(c.expected, input.c_str(), container.c_str());
    EXPECT_FALSE(result.files[0].wiped);
    EXPECT_EQ(result.files[0].wipeProblem, message);
    EXPECT_EQ(ui.messages.back().text, message);
    // In every changed case the plaintext stays.
    EXPECT_TRUE(std::filesystem::exists(input));
  }
}

// A wipe that fails is recorded as the file's wipe problem with the system's cause.
TEST_F(EncryptionJobTest, AFailedWipeIsTheFilesWipeProblem) {
  TempDir folder;
  const auto input = folder / "big.txt";
  // 200000 bytes is well past the 64 KiB limit set below, so overwriting it must hit that limit.
  WriteAll(input, PatternBytes(200000, 55));
  BeforeWipeInterface ui;
  // Writes past 64 KiB fail from now on (EFBIG), also for the superuser: the overwriting stops.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of killing the test
  // process.
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  // The limit is lowered only in the wipe hook, so the encryption itself writes without it.
  ui.beforeWipe = [&] {
    struct rlimit low = saved;
    low.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  };
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey});
  request.deletePlaintexts = true;
  CEncryptionJob job(ui);
  const EncryptionResult result = job.Run(request);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);

  ASSERT_EQ(result.encryptedCount, 1u);
  const std::string message =
      TrFormat(TextId::WipeFailedCause, input.c_str(), std::strerror(EFBIG));
  // The failed wipe leaves wiped false and records the message with the system's text for EFBIG.
  EXPECT_FALSE(result.files[0].wiped);
  EXPECT_EQ(result.files[0].wipeProblem, message);
  EXPECT_TRUE(Contains(ui.MessageTexts(), message));
}

// The container is not made when its history block cannot be written, and the message names
// the container and the system's cause.
TEST_F(EncryptionJobTest, AHistoryBlockThatCannotBeWrittenFailsTheFileWithItsCause) {
  const auto input = WriteInput("h.txt", PatternBytes(1000, 56));
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey});
  request.recordHistory = true;
  // Body and slot fit; the history block after them does not (EFBIG stands in for a full disk).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = saved;
  // 1356 bytes: the body of 1000 and one 256-byte slot (1256) fit; the history block after them
  // does not.
  low.rlim_cur = 1000 + 256 + 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  const EncryptionResult result = Encrypt(request);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);

  const auto container = dir_ / "h.txt.zqf";
  const std::string message =
      TrFormat(TextId::FileWriteFailedCause, container.c_str(), std::strerror(EFBIG));
  EXPECT_EQ(result.encryptedCount, 0u);
  EXPECT_EQ(result.files[0].status, Status::Failed);
  EXPECT_EQ(result.files[0].reason, message);
  // Only the input remains: the partly written container was removed.
  EXPECT_EQ(FolderNames(dir_.path()), std::vector<std::string>{"h.txt"});
}

// Inputs that cannot be read or outputs that cannot be written are named with the cause.
TEST_F(EncryptionJobTest, UnreadableInputAndUnwritableOutputNameThePathAndTheCause) {
  const auto input = WriteInput("in.txt", PatternBytes(10, 57));
  const auto folderInput = dir_ / "folder.txt";
  // A folder named like a text file, so reading it fails with EISDIR.
  std::filesystem::create_directory(folderInput);
  EncryptionRequest request = RequestFrom(Alice(), {folderInput, input}, {Alice().publicKey});
  request.destinationFolder = dir_ / "no-such" / "deeper";
  // A file where the destination's parent folder would have to be made, so the folder cannot be
  // made (ENOTDIR).
  WriteAll(dir_ / "no-such", {1});  // a file where a folder would have to be made
  const EncryptionResult result = Encrypt(request);
  // The read failure is named with the folder input's path and the EISDIR text.
  EXPECT_EQ(result.files[0].reason,
            TrFormat(TextId::FileReadFailedCause, folderInput.c_str(), std::strerror(EISDIR)));
  EXPECT_EQ(result.files[1].status, Status::Failed);
  // The write failure names the destination folder, with its cause taken from std::error_code's
  // message for ENOTDIR.
  EXPECT_EQ(result.files[1].reason,
            TrFormat(TextId::FileWriteFailedCause, (dir_ / "no-such" / "deeper").c_str(),
                     std::error_code(ENOTDIR, std::generic_category()).message().c_str()));
}

// With deletion asked for, the user's own key store is left out: nothing of it is encrypted or
// wiped, one message says so, and the rest of the job goes on. Without deletion it is a file
// like any other.
TEST_F(EncryptionJobTest, TheOwnKeyStoreIsNeverWiped) {
  const auto app = dir_ / "app";
  std::filesystem::create_directories(app / "KeyList_alice");
  const std::vector<std::filesystem::path> store = {app / "Values.dat", app / "alice.vpub",
                                                    app / "KeyList_alice" / "member.dat"};
  for (const auto& file : store) WriteAll(file, PatternBytes(50, 58));
  const auto other = app / "notes.txt";
  WriteAll(other, PatternBytes(60, 59));
  // The area is given two files and one folder; member.dat is covered by the folder entry.
  CKeyStoreArea area;
  area.AddFile(app / "Values.dat");
  area.AddFile(app / "alice.vpub");
  area.AddFolder(app / "KeyList_alice");

  std::vector<std::filesystem::path> inputs = store;
  inputs.push_back(other);
  EncryptionRequest request = RequestFrom(Alice(), inputs, {Alice().publicKey});
  request.keyStore = area;
  request.deletePlaintexts = true;
  request.wipeWithoutAsking = true;
  const EncryptionResult result = Encrypt(request);

  // One message with the count 3 covers all three left-out files.
  const std::string message = TrFormat(TextId::KeyStoreFilesLeftOut, 3);
  EXPECT_EQ(result.encryptedCount, 1u);
  const std::vector<std::string> texts = ui_.MessageTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), message), 1);
  for (size_t i = 0; i < store.size(); ++i) {
    EXPECT_EQ(result.files[i].status, Status::Excluded) << store[i];
    EXPECT_EQ(result.files[i].reason, message);
    EXPECT_EQ(ReadAll(store[i]), PatternBytes(50, 58)) << store[i];
    EXPECT_FALSE(std::filesystem::exists(store[i].string() + ".zqf")) << store[i];
  }
  // The other file in the same folder is encrypted and wiped as usual.
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(app / "notes.txt.zqf"));

  // Without deletion the same key-store file encrypts and stays as it was.
  request.deletePlaintexts = false;
  request.inputs = {app / "Values.dat"};
  EXPECT_EQ(Encrypt(request).encryptedCount, 1u);
  EXPECT_EQ(ReadAll(app / "Values.dat"), PatternBytes(50, 58));
}

// A public-key file whose modulus the provider cannot use is found before any body is
// enciphered: the job ends at preparation, no file is started and nothing is written.
TEST_F(EncryptionJobTest, AnUnusableRecipientKeyEndsTheJobBeforeAnyBody) {
  std::vector<uint8_t> key = ReadAll(Bob().publicKey);
  // Length word (4), blob header (8), RSA header (12), then the modulus, lowest byte first.
  key[4 + 8 + 12] &= 0xFE;  // an even modulus
  const auto badKey = dir_ / "Broken.vpub";
  WriteAll(badKey, key);
  // Three whole chunks in the first input, so any body enciphered before the key check would show
  // up as chunk reports.
  const auto first = WriteInput("1.bin", PatternBytes(3 * CStreamCipher::kWorkBufferSize, 60));
  const auto second = WriteInput("2.txt", PatternBytes(30, 61));
  // The broken key comes second in the recipient list, after a usable one.
  const EncryptionResult result =
      Encrypt(RequestFrom(Alice(), {first, second}, {Alice().publicKey, badKey}));

  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.encryptedCount, 0u);
  EXPECT_EQ(ui_.chunkReports, 0u) << "a body was enciphered before the key was tried";
  ASSERT_FALSE(ui_.messages.empty());
  for (const EncryptedFile& file : result.files) {
    EXPECT_EQ(file.status, Status::NotDone);
    // Every file's reason is the last message shown, the key failure.
    EXPECT_EQ(file.reason, ui_.messages.back().text);
  }
  EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"1.bin", "2.txt", "Broken.vpub"}));
}

// A key file that is there but cannot be read is named with the system's cause, not called
// missing, and is found before any body is enciphered.
TEST_F(EncryptionJobTest, KeyFilesThatCannotBeReadAreNamedWithTheCause) {
  // A folder with a key file's name exists but cannot be read (EISDIR), unlike a missing file.
  const auto folderKey = dir_ / "Folder.vpub";
  std::filesystem::create_directory(folderKey);
  const auto input = WriteInput("1.txt", PatternBytes(30, 62));
  struct Case {
    const char* what;
    User sender;
    std::filesystem::path recipient;
    std::filesystem::path unreadable;
  };
  // The second case puts that folder in place of the own private key.
  User folderPrivate = Alice();
  folderPrivate.privateKey = folderKey;
  const Case cases[] = {
      {"recipient key", Alice(), folderKey, folderKey},
      {"own private key", folderPrivate, Alice().publicKey, folderKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages are cleared for each case so the exact list comparison below sees only this run's
    // texts.
    ui_.messages.clear();
    const EncryptionResult result = Encrypt(RequestFrom(c.sender, {input}, {c.recipient}));
    const std::string message =
        TrFormat(TextId::FileReadFailedCause, c.unreadable.c_str(), std::strerror(EISDIR));
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.files[0].status, Status::NotDone);
    EXPECT_EQ(result.files[0].reason, message);
    // Exactly one message, the read failure; no missing-key text is added.
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{message});
    EXPECT_FALSE(std::filesystem::exists(dir_ / "1.txt.zqf"));
  }
}

// Each container is announced as soon as it is in place, before the next file is started; a
// file that was not encrypted is not announced.
TEST_F(EncryptionJobTest, EachContainerIsAnnouncedBeforeTheNextFileStarts) {
  const auto first = WriteInput("1.txt", PatternBytes(30, 63));
  const auto skipped = WriteInput("2.zqf", PatternBytes(30, 64));
  const auto third = WriteInput("3.txt", PatternBytes(30, 65));
  std::vector<std::string> events;
  // Records a file name whenever that file's progress text appears.
  ui_.onProgress = [&](const std::string& status) {
    for (const char* name : {"1.txt", "2.zqf", "3.txt"})
      if (status == TrFormat(TextId::EncryptingFile, name)) events.push_back(name);
  };
  EncryptionRequest request = RequestFrom(Alice(), {first, skipped, third}, {Alice().publicKey});
  // Runs as each container is finished; the container must already exist at its final path then.
  request.onEncrypted = [&](const EncryptedFile& file) {
    EXPECT_TRUE(std::filesystem::exists(file.output));
    EXPECT_EQ(file.status, Status::Encrypted);
    events.push_back(file.output.filename().string());
  };
  ASSERT_EQ(Encrypt(request).encryptedCount, 2u);
  // 2.zqf is refused with no progress text and no announcement; each container is announced before
  // the next file's progress text.
  EXPECT_EQ(events, (std::vector<std::string>{"1.txt", "1.txt.zqf", "3.txt", "3.txt.zqf"}));
}

}  // namespace
}  // namespace sorvane::test
