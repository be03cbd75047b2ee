// The decryption job: who may open a container, the time limits and their write-back, the
// history entry, the output name and overwrite rules, and damaged or unusual containers.

#include <fcntl.h>
#include <openssl/bn.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ArithmeticSlotScan.h"
#include "core/container/ContainerReader.h"
#include "core/container/ContainerTrailer.h"
#include "core/container/PendingOutput.h"
#include "core/container/SenderDirectory.h"
#include "core/container/SessionKey.h"
#include "core/crypto/StreamCipher.h"
#include "platform/FileLock.h"
#include "platform/FileProbe.h"
#include "platform/LittleEndian.h"
#include "tests/core/container/JobsFixture.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

using Status = DecryptedContainer::Status;

class DecryptionJobTest : public JobsTest {
 protected:
  // Encrypts one file from sender for the given recipients; returns the container.
  std::filesystem::path MakeContainer(const User& sender,
                                      const std::vector<std::filesystem::path>& recipients,
                                      const std::string& name = "secret.txt", uint32_t limit = 0,
                                      bool fromFirst = false, bool history = false) {
    const auto input = WriteInput("src/" + name, PatternBytes(1234, 40));
    EncryptionRequest request = RequestFrom(sender, {input}, recipients);
    request.limitSeconds = limit;
    request.limitFromFirstDecryption = fromFirst;
    request.recordHistory = history;
    request.destinationFolder = dir_ / "box";
    std::filesystem::create_directories(request.destinationFolder);
    CEncryptionJob job(ui_);
    const EncryptionResult result = job.Run(request);
    EXPECT_EQ(result.encryptedCount, 1u);
    return result.files[0].output;
  }

  // The body of MakeTimedContainer: large enough for a cancel inside it.
  static std::vector<uint8_t> TimedBody() {
    return PatternBytes(2 * CStreamCipher::kWorkBufferSize + 1000, 62);
  }
  // "once.txt" from Alice for Bob, limited to an hour from the first decryption.
  std::filesystem::path MakeTimedContainer() {
    EncryptionRequest request = RequestFrom(Alice(), {WriteInput("src/once.txt", TimedBody())},
                                            {MakeAuthKey(Bob(), Alice(), dir_.path())});
    request.limitSeconds = 3600;
    request.limitFromFirstDecryption = true;
    request.destinationFolder = OutFolder("box");
    EXPECT_EQ(Encrypt(request).encryptedCount, 1u);
    return dir_ / "box" / "once.txt.zqf";
  }

  // A fresh empty output folder.
  std::filesystem::path OutFolder(const std::string& name) {
    const auto folder = dir_ / name;
    std::filesystem::create_directories(folder);
    return folder;
  }

  DecryptionResult DecryptInto(const User& reader, const std::filesystem::path& container,
                               const std::filesystem::path& folder, bool directMode = false) {
    DecryptionRequest request = RequestAs(reader, {container});
    request.destinationFolder = folder;
    request.directMode = directMode;
    request.overwriteAll = true;
    return Decrypt(request);
  }
};

TEST_F(DecryptionJobTest, EitherAuthKeyRecipientOpensAndAnImpostorIsStopped) {
  const auto forBob = MakeAuthKey(Bob(), Alice(), dir_.path());
  const auto forCarol = MakeAuthKey(Carol(), Alice(), dir_.path());
  const auto container = MakeContainer(Alice(), {forBob, forCarol});
  const std::vector<uint8_t> sealed = ReadAll(container);

  for (const User* reader : {&Bob(), &Carol()}) {
    const auto out = OutFolder("out-" + reader->name);
    const DecryptionResult result = DecryptInto(*reader, container, out);
    ASSERT_EQ(result.doneCount, 1u) << reader->name;
    EXPECT_EQ(ReadAll(out / "secret.txt"), PatternBytes(1234, 40));
    EXPECT_EQ(result.containers[0].senderName, "Alice");
  }
  EXPECT_EQ(ReadAll(container), sealed);  // no limit: nothing is written back

  // Bob's key blob without Bob's private-key file: the slot opens, the identity does not match.
  const auto out = OutFolder("out-impostor");
  DecryptionRequest request = RequestAs(BobImpostor(), {container, container});
  request.destinationFolder = out;
  const DecryptionResult result = Decrypt(request);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.containers[0].status, Status::Stopped);
  EXPECT_EQ(result.containers[1].status, Status::NotDone);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::DecryptImpersonation)));
  // Both results say why: the stop itself, and the stop that ended the job before the second.
  EXPECT_EQ(result.containers[0].reason, Tr(TextId::DecryptImpersonation));
  EXPECT_EQ(result.containers[1].reason, Tr(TextId::DecryptImpersonation));
  EXPECT_TRUE(FolderNames(out).empty());
  EXPECT_EQ(ReadAll(container), sealed);
}

TEST_F(DecryptionJobTest, IdentityRules) {
  // The sender opens what he made for his own plain key; a plain-key slot in a container
  // without sender block is the sender's alone; a user without a slot has no permission.
  const auto ownPlain = MakeContainer(Alice(), {Alice().publicKey}, "own.txt");
  EXPECT_EQ(DecryptInto(Alice(), ownPlain, OutFolder("o1")).doneCount, 1u);

  const auto forBobPlain = MakeContainer(Alice(), {Bob().publicKey}, "plain.txt");
  const DecryptionResult bob = DecryptInto(Bob(), forBobPlain, OutFolder("o2"));
  EXPECT_EQ(bob.containers[0].status, Status::Stopped);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::DecryptImpersonation)));

  const DecryptionResult carol = DecryptInto(Carol(), ownPlain, OutFolder("o3"));
  EXPECT_EQ(carol.containers[0].status, Status::Skipped);
  EXPECT_FALSE(carol.stopped);
  EXPECT_TRUE(
      Contains(ui_.MessageTexts(), TrFormat(TextId::DecryptNoPermission, ownPlain.c_str())));
  EXPECT_TRUE(FolderNames(dir_ / "o3").empty());
}

TEST_F(DecryptionJobTest, LimitFromFirstDecryptionIsRecordedAndThenExpires) {
  const auto forBob = MakeAuthKey(Bob(), Alice(), dir_.path());
  const auto container = MakeContainer(Alice(), {forBob}, "timed.txt", 3600, true);
  const uint64_t slot = std::filesystem::file_size(container) - 48 - 256;

  // The first opening, a day later, starts the hour: base time and counter are written.
  clock_.Advance(86400);
  std::vector<uint8_t> before = ReadAll(container);
  DecryptionResult result = DecryptInto(Bob(), container, OutFolder("first"));
  ASSERT_EQ(result.doneCount, 1u);
  EXPECT_TRUE(result.containers[0].firstDecryption);
  std::vector<uint8_t> after = ReadAll(container);
  std::vector<uint64_t> changed = DifferingOffsets(before, after);
  ASSERT_FALSE(changed.empty());
  for (uint64_t at : changed) {
    EXPECT_GE(at, slot + 232);
    EXPECT_LT(at, slot + 252);
  }
  const SYSTEMTIME firstOpening = clock_.LocalNow();
  OpenedSlot opened = OpenSlotAs(container, Bob());
  EXPECT_EQ(opened.plain.LimitBaseTime(), firstOpening);
  EXPECT_EQ(opened.plain.Counter(), 1u);

  // Within the hour: only the counter changes.
  clock_.Advance(30 * 60);
  before = after;
  result = DecryptInto(Bob(), container, OutFolder("second"));
  ASSERT_EQ(result.doneCount, 1u);
  EXPECT_FALSE(result.containers[0].firstDecryption);
  after = ReadAll(container);
  changed = DifferingOffsets(before, after);
  ASSERT_FALSE(changed.empty());
  for (uint64_t at : changed) {
    EXPECT_GE(at, slot + 248);
    EXPECT_LT(at, slot + 252);
  }
  opened = OpenSlotAs(container, Bob());
  EXPECT_EQ(opened.plain.Counter(), 2u);
  EXPECT_EQ(opened.plain.LimitBaseTime(), firstOpening);

  // 61 minutes after the first opening the container is destroyed.
  clock_.Advance(31 * 60);
  const auto late = OutFolder("late");
  result = DecryptInto(Bob(), container, late);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.containers[0].expiredAndWiped);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), Tr(TextId::DecryptExpired)));
  EXPECT_FALSE(std::filesystem::exists(container));
  EXPECT_TRUE(FolderNames(late).empty());
}

// A period counted from the creation time runs on the sender's local clock, which may be in
// another time zone: past the limit by less than the largest difference between two local
// times, the container is refused but kept; beyond that it is destroyed.
TEST_F(DecryptionJobTest, LimitFromEncryptionExpires) {
  const std::time_t created = clock_.Now();
  const auto container = MakeContainer(Alice(), {Alice().publicKey}, "t.txt", 600);
  clock_.Advance(599);
  EXPECT_EQ(DecryptInto(Alice(), container, OutFolder("a")).doneCount, 1u);
  EXPECT_EQ(OpenSlotAs(container, Alice()).plain.Counter(), 1u);
  const std::vector<uint8_t> sealed = ReadAll(container);
  const int64_t zones = CContainerReader::kLargestTimeZoneDifferenceSeconds;
  for (const int64_t overdue : {int64_t{0}, int64_t{9 * 3600}, zones - 1}) {
    clock_.Set(created + 600 + overdue);
    const DecryptionResult refused = DecryptInto(Alice(), container, OutFolder("b"));
    EXPECT_EQ(refused.doneCount, 0u) << overdue;
    EXPECT_FALSE(refused.containers[0].expiredAndWiped) << overdue;
    EXPECT_EQ(ui_.messages.back().text, Tr(TextId::DecryptExpiredTimeZone)) << overdue;
    EXPECT_EQ(ReadAll(container), sealed) << overdue;
  }
  clock_.Set(created + 600 + zones);
  EXPECT_TRUE(DecryptInto(Alice(), container, OutFolder("c")).containers[0].expiredAndWiped);
  EXPECT_EQ(ui_.messages.back().text, Tr(TextId::DecryptExpired));
  EXPECT_FALSE(std::filesystem::exists(container));
  EXPECT_TRUE(FolderNames(OutFolder("b")).empty());
}

TEST_F(DecryptionJobTest, CreationTimeInTheFuture) {
  struct Case {
    int64_t ahead;  // seconds the encrypting clock was ahead
    uint32_t limit;
    bool opens;
  };
  const Case cases[] = {
      {120, 3600, false}, {30, 3600, true}, {120, 0, true}, {59, 60, true}, {60, 60, false}};
  int n = 0;
  for (const Case& c : cases) {
    clock_.Advance(c.ahead);
    const auto container =
        MakeContainer(Alice(), {Alice().publicKey}, "f" + std::to_string(n) + ".txt", c.limit);
    clock_.Advance(-c.ahead);
    const std::vector<uint8_t> sealed = ReadAll(container);
    const DecryptionResult result =
        DecryptInto(Alice(), container, OutFolder("f" + std::to_string(n++)));
    EXPECT_EQ(result.doneCount == 1, c.opens) << c.ahead << " s ahead, limit " << c.limit;
    if (!c.opens) {
      EXPECT_TRUE(result.stopped);
      EXPECT_EQ(ui_.messages.back().text, Tr(TextId::DecryptClockAbnormal));
      EXPECT_EQ(ReadAll(container), sealed);
    }
  }
}

TEST_F(DecryptionJobTest, DirectModeDecryptionAddsHistoryEntriesAndGrowsTheBlock) {
  const auto container = MakeContainer(
      Alice(), {Bob().publicKey, Alice().publicKey, Carol().publicKey}, "h.txt", 0, false, true);
  auto trailer = [&]() {
    const std::vector<uint8_t> bytes = ReadAll(container);
    return ContainerTrailer::Load(bytes.data() + bytes.size() - 48);
  };
  ASSERT_EQ(trailer().historyBlockCount, 2u);
  const uint64_t size = std::filesystem::file_size(container);
  const auto out = OutFolder("out");

  // Outside direct mode nothing is recorded.
  ASSERT_EQ(DecryptInto(Alice(), container, out, false).doneCount, 1u);
  EXPECT_EQ(std::filesystem::file_size(container), size);
  EXPECT_FALSE(DecryptInto(Alice(), container, out, false).containers[0].historyRecorded);

  // A = 3: entries 2 to 10 keep the plaintext below 512 bytes (8 + 240 + 250 = 498), H stays 2.
  for (int e = 2; e <= 10; ++e) {
    const DecryptionResult result = DecryptInto(Alice(), container, out, true);
    ASSERT_TRUE(result.containers[0].historyRecorded);
    EXPECT_EQ(trailer().historyBlockCount, 2u);
    EXPECT_EQ(std::filesystem::file_size(container), size);
  }
  // The eleventh entry makes 523 bytes: H = 3, the file grows by one block.
  ASSERT_TRUE(DecryptInto(Alice(), container, out, true).containers[0].historyRecorded);
  EXPECT_EQ(trailer().historyBlockCount, 3u);
  EXPECT_EQ(trailer().blockCount, 6u);
  EXPECT_EQ(std::filesystem::file_size(container), size + 256);

  const OpenedSlot slot = OpenSlotAs(container, Alice());
  CArchiveHistoryMan history;
  history.SetKey(slot.plain.SessionKey(), trailer());
  ASSERT_EQ(history.Load(container), CArchiveHistoryMan::kLoadOk);
  ASSERT_EQ(history.Entries().size(), 11u);
  EXPECT_EQ(history.Entries()[0].code, 0);
  for (size_t i = 1; i < 11; ++i) {
    EXPECT_EQ(history.Entries()[i].code, 3);
    EXPECT_EQ(history.Entries()[i].addressee, 1);  // Alice's slot
  }
  // The body is still intact.
  EXPECT_EQ(DecryptInto(Alice(), container, out).doneCount, 1u);
  EXPECT_EQ(ReadAll(out / "h.txt"), PatternBytes(1234, 40));
}

// A history entry that cannot be written (the block must grow and the disk takes no more) is
// said with the container and the cause, the container keeps the entries it had, and the run
// counts as not done although the plaintext is there.
TEST_F(DecryptionJobTest, AHistoryEntryThatCannotBeWrittenIsAProblemOfTheRun) {
  const auto container = MakeContainer(
      Alice(), {Bob().publicKey, Alice().publicKey, Carol().publicKey}, "h.txt", 0, false, true);
  const auto out = OutFolder("out");
  for (int entry = 2; entry <= 10; ++entry) {
    ASSERT_TRUE(DecryptInto(Alice(), container, out, true).containers[0].historyRecorded);
  }
  const std::vector<uint8_t> before = ReadAll(container);
  // The eleventh entry needs one more block; writes beyond the present size fail (EFBIG stands
  // in for a full disk, which the superuser cannot be given here).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = saved;
  low.rlim_cur = before.size();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  const DecryptionResult result = DecryptInto(Alice(), container, out, true);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);

  ASSERT_EQ(result.doneCount, 1u);
  EXPECT_FALSE(result.containers[0].historyRecorded);
  EXPECT_TRUE(result.containers[0].historyProblem);
  EXPECT_TRUE(Contains(ui_.MessageTexts(), TrFormat(TextId::DecryptHistoryNotRecorded,
                                                    container.c_str(), std::strerror(EFBIG))));
  EXPECT_EQ(ReadAll(out / "h.txt"), PatternBytes(1234, 40));
  const OpenedSlot slot = OpenSlotAs(container, Alice());
  const std::vector<uint8_t> after = ReadAll(container);
  CArchiveHistoryMan history;
  history.SetKey(slot.plain.SessionKey(), ContainerTrailer::Load(after.data() + after.size() - 48));
  ASSERT_EQ(history.Load(container), CArchiveHistoryMan::kLoadOk);
  EXPECT_EQ(history.Entries().size(), 10u);
}

TEST_F(DecryptionJobTest, StoredNamesNeverLeaveTheChosenFolder) {
  struct Case {
    std::string stored;
    std::string written;
  };
  const Case cases[] = {
      {"../../x", "x"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\win.ini", "win.ini"},
      {"a\x01"
       "b\x1f.txt",
       "ab.txt"},
      {"..", "secret.txt"},  // unusable: the container's own name without ".zqf"
      {"", "secret.txt"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto container = MakeContainer(Alice(), {Alice().publicKey});
    RewriteStoredName(container, Alice(), c.stored);
    const auto out = OutFolder("deep/a/b/out" + std::to_string(n++));
    const DecryptionResult result = DecryptInto(Alice(), container, out);
    ASSERT_EQ(result.doneCount, 1u) << c.stored;
    EXPECT_EQ(result.containers[0].output, out / c.written);
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{c.written});
    EXPECT_EQ(ReadAll(out / c.written), PatternBytes(1234, 40));
    std::filesystem::remove(container);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "deep" / "x"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "deep" / "a" / "x"));
}

TEST(PlaintextNames, SafeAndDefaultNames) {
  EXPECT_EQ(SafePlaintextName("report.doc"), std::optional<std::string>("report.doc"));
  EXPECT_EQ(SafePlaintextName("a/b/../c.txt"), std::optional<std::string>("c.txt"));
  EXPECT_EQ(SafePlaintextName("x/"), std::nullopt);
  EXPECT_EQ(SafePlaintextName("\x7f."), std::nullopt);
  EXPECT_EQ(DefaultPlaintextName("/tmp/report.doc.ZQF"), "report.doc");
  EXPECT_EQ(DefaultPlaintextName("/tmp/.zqf"), ".zqf");
  EXPECT_EQ(DefaultPlaintextName("/tmp/...zqf"), "decrypted");
}

TEST_F(DecryptionJobTest, DamagedContainersChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    TextId message;
  };
  const Case cases[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[b.size() - 48] = 'X'; }, TextId::ContainerDamaged},
      {"block count beyond the file",
       [](std::vector<uint8_t>& b) { StoreU32(b.data() + b.size() - 44, 1000); },
       TextId::ContainerDamaged},
      {"body length", [](std::vector<uint8_t>& b) { StoreU32(b.data() + b.size() - 32, 7); },
       TextId::ContainerDamaged},
      {"shorter than a slot and trailer",
       [](std::vector<uint8_t>& b) { b.erase(b.begin(), b.end() - 300); },
       TextId::ContainerDamaged},
      {"newer version", [](std::vector<uint8_t>& b) { b[b.size() - 24] = 2; },
       TextId::ContainerNewerVersion},
      {"old-form history", [](std::vector<uint8_t>& b) { b[b.size() - 21] |= 0x04; },
       TextId::ContainerOldFormHistory},
  };
  const auto original = MakeContainer(Alice(), {Alice().publicKey});
  const std::vector<uint8_t> good = ReadAll(original);
  int n = 0;
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    const auto container = dir_ / ("damaged" + std::to_string(n) + ".zqf");
    WriteAll(container, bytes);
    const auto out = OutFolder("d" + std::to_string(n++));
    const DecryptionResult result = DecryptInto(Alice(), container, out);
    EXPECT_EQ(result.containers[0].status, Status::Skipped) << c.what;
    EXPECT_EQ(ui_.messages.back().text, Tr(c.message)) << c.what;
    EXPECT_EQ(result.containers[0].reason, Tr(c.message)) << c.what;
    EXPECT_EQ(ReadAll(container), bytes) << c.what;
    EXPECT_TRUE(FolderNames(out).empty()) << c.what;
  }

  // A flipped byte in the wrapped key: the slot no longer opens.
  std::vector<uint8_t> bytes = good;
  bytes[bytes.size() - 48 - 256 + 40] ^= 0x01;
  const auto container = dir_ / "flipped.zqf";
  WriteAll(container, bytes);
  const auto out = OutFolder("flipped");
  const DecryptionResult result = DecryptInto(Alice(), container, out);
  EXPECT_EQ(result.containers[0].status, Status::Skipped);
  EXPECT_EQ(ReadAll(container), bytes);
  EXPECT_TRUE(FolderNames(out).empty());
}

// Random damage anywhere after the body (sender block, history blocks, slots, trailer), every
// other round opened directly so that the history is read and rewritten too: the job never
// crashes or reads out of bounds (the sanitizer build runs this too) and never writes a file
// other than the true plaintext. A container that was not opened stays as it was, unless it
// expired: the slot tails carry no checksum, so a flipped bit there can give a limit, whose
// counter is written back on opening, or an expiry, which wipes the container.
TEST_F(DecryptionJobTest, RandomDamageAfterTheBodyNeverGivesAWrongFile) {
  const auto forBob = MakeAuthKey(Bob(), Alice(), dir_.path());
  const auto original =
      MakeContainer(Alice(), {Alice().publicKey, forBob, Carol().publicKey}, "fuzz.txt", 0, false,
                    /*history=*/true);
  const std::vector<uint8_t> good = ReadAll(original);
  const size_t bodyLength = 1234;
  std::mt19937 random(2026);
  int opened = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<uint8_t> bytes = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      const size_t at = bodyLength + random() % (bytes.size() - bodyLength);
      bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    const auto container = dir_ / "fuzz.zqf";
    WriteAll(container, bytes);
    const auto out = OutFolder("fuzz-out-" + std::to_string(round));
    const DecryptedContainer item =
        DecryptInto(Bob(), container, out, /*directMode=*/round % 2 == 1).containers[0];
    const std::vector<std::string> written = FolderNames(out);
    if (item.status == Status::Done) {
      ++opened;
      ASSERT_EQ(written, std::vector<std::string>{"fuzz.txt"});
      EXPECT_EQ(ReadAll(out / "fuzz.txt"), PatternBytes(bodyLength, 40));
    } else {
      EXPECT_TRUE(written.empty());
      if (!item.expiredAndWiped) {
        EXPECT_EQ(ReadAll(container), bytes);
      }
    }
  }
  // Damage outside Bob's slot and the areas it needs leaves the container readable for him.
  EXPECT_GT(opened, 0);
}

TEST_F(DecryptionJobTest, ReadOnlyContainersAreSkippedAndTheNoticeCanBeSilenced) {
  const auto a = MakeContainer(Alice(), {Alice().publicKey}, "a.txt");
  const auto b = MakeContainer(Alice(), {Alice().publicKey}, "b.txt");
  const auto c = MakeContainer(Alice(), {Alice().publicKey}, "c.txt");
  ASSERT_TRUE(SetReadOnlyAttribute(a));
  ASSERT_TRUE(SetReadOnlyAttribute(b));
  ASSERT_TRUE(IsReadOnly(a));
  ui_.messages.clear();
  ui_.checkAnswers = {true};  // the first notice silences the rest
  DecryptionRequest request = RequestAs(Alice(), {a, b, c});
  request.destinationFolder = OutFolder("out");
  const DecryptionResult result = Decrypt(request);
  EXPECT_EQ(result.containers[0].status, Status::Skipped);
  EXPECT_EQ(result.containers[1].status, Status::Skipped);
  EXPECT_EQ(result.containers[2].status, Status::Done);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, TrFormat(TextId::DecryptContainerReadOnly, "a.txt.zqf"));
  // The silenced notice is still the reason the second container was skipped.
  EXPECT_EQ(result.containers[0].reason, TrFormat(TextId::DecryptContainerReadOnly, "a.txt.zqf"));
  EXPECT_EQ(result.containers[1].reason, TrFormat(TextId::DecryptContainerReadOnly, "b.txt.zqf"));
  EXPECT_EQ(result.containers[2].reason, "");
  EXPECT_EQ(FolderNames(dir_ / "out"), std::vector<std::string>{"c.txt"});
  ASSERT_TRUE(ClearReadOnlyAttribute(a));
  EXPECT_FALSE(IsReadOnly(a));
}

TEST_F(DecryptionJobTest, SaveDialogChoosesTheOutput) {
  const auto container = MakeContainer(Alice(), {Alice().publicKey}, "dialog.txt");
  DecryptionRequest request = RequestAs(Alice(), {container, container});
  request.keepStoredNames = false;
  const auto chosen = OutFolder("picked") / "renamed.bin";
  ui_.fileAnswers = {chosen, std::nullopt};  // the second dialog is cancelled
  const DecryptionResult result = Decrypt(request);
  EXPECT_EQ(result.containers[0].status, Status::Done);
  EXPECT_EQ(result.containers[1].status, Status::Skipped);
  EXPECT_EQ(result.containers[1].reason, Tr(TextId::DecryptNoOutputChosen));
  EXPECT_EQ(ReadAll(chosen), PatternBytes(1234, 40));
  EXPECT_EQ(FolderNames(dir_ / "picked"), std::vector<std::string>{"renamed.bin"});
}

TEST_F(DecryptionJobTest, TheSaveDialogsBoxKeepsTheStoredNamesOfTheFollowingContainers) {
  const auto first = MakeContainer(Alice(), {Alice().publicKey}, "first.txt");
  const auto second = MakeContainer(Alice(), {Alice().publicKey}, "second.txt");
  DecryptionRequest request = RequestAs(Alice(), {first, second});
  request.keepStoredNames = false;
  request.destinationFolder = OutFolder("out");
  const auto chosen = dir_ / "out" / "renamed.txt";
  ui_.fileAnswers = {chosen};  // a second dialog would fail the test
  ui_.fileCheckAnswers = {true};
  const DecryptionResult result = Decrypt(request);
  EXPECT_EQ(result.containers[0].status, Status::Done);
  EXPECT_EQ(result.containers[1].status, Status::Done);
  EXPECT_EQ(ui_.fileCheckLabels, std::vector<std::string>{Tr(TextId::DecryptKeepStoredNames)});
  EXPECT_EQ(FolderNames(dir_ / "out"), (std::vector<std::string>{"renamed.txt", "second.txt"}));
}

TEST_F(DecryptionJobTest, ExistingOutputsAreProtected) {
  const auto container = MakeContainer(Alice(), {Alice().publicKey}, "keep.txt");
  const auto out = OutFolder("out");
  const std::vector<uint8_t> mine = {9, 9, 9};
  WriteAll(out / "keep.txt", mine);

  DecryptionRequest request = RequestAs(Alice(), {container});
  request.destinationFolder = out;
  ui_.yesNoAnswers = {false};
  const DecryptionResult declined = Decrypt(request);
  EXPECT_EQ(declined.containers[0].status, Status::Skipped);
  EXPECT_EQ(declined.containers[0].reason, Tr(TextId::DecryptNotOverwritten));
  EXPECT_EQ(ui_.questions.back(), TrFormat(TextId::DecryptOverwriteQuestion, "keep.txt"));
  EXPECT_EQ(ReadAll(out / "keep.txt"), mine);

  ASSERT_TRUE(SetReadOnlyAttribute(out / "keep.txt"));
  const DecryptionResult readOnly = Decrypt(request);
  EXPECT_EQ(readOnly.containers[0].status, Status::Skipped);
  EXPECT_EQ(ui_.messages.back().text, TrFormat(TextId::OutputReadOnly, (out / "keep.txt").c_str()));
  EXPECT_EQ(readOnly.containers[0].reason, ui_.messages.back().text);
  ASSERT_TRUE(ClearReadOnlyAttribute(out / "keep.txt"));

  ui_.yesNoAnswers = {true};
  EXPECT_EQ(Decrypt(request).containers[0].status, Status::Done);
  EXPECT_EQ(ReadAll(out / "keep.txt"), PatternBytes(1234, 40));
  EXPECT_EQ(FolderNames(out), std::vector<std::string>{"keep.txt"});  // no temporary file left

  // A stored name equal to the container's own name never replaces the container.
  const auto self = dir_ / "box" / "self.zqf";
  std::filesystem::rename(container, self);
  RewriteStoredName(self, Alice(), "self.zqf");
  const std::vector<uint8_t> sealed = ReadAll(self);
  DecryptionRequest beside = RequestAs(Alice(), {self});
  EXPECT_EQ(Decrypt(beside).containers[0].status, Status::Skipped);
  EXPECT_EQ(ReadAll(self), sealed);
}

TEST_F(DecryptionJobTest, SeveralContainersUseTheFourButtonQuestion) {
  const auto a = MakeContainer(Alice(), {Alice().publicKey}, "a.txt");
  const auto b = MakeContainer(Alice(), {Alice().publicKey}, "b.txt");
  const auto out = OutFolder("out");
  WriteAll(out / "a.txt", {1});
  WriteAll(out / "b.txt", {2});
  DecryptionRequest request = RequestAs(Alice(), {a, b});
  request.destinationFolder = out;
  ui_.choiceAnswers = {2};  // ButtonOverwriteAll
  const DecryptionResult result = Decrypt(request);
  EXPECT_EQ(result.doneCount, 2u);
  EXPECT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ReadAll(out / "b.txt"), PatternBytes(1234, 40));
}

class FakeSenders : public ISenderDirectory {
 public:
  Match answer = Match::Differs;
  int updateResult = kUpdated;
  std::vector<ContainerSender> asked;
  int updates = 0;
  Match MatchSender(const ContainerSender& sender) override {
    asked.push_back(sender);
    return answer;
  }
  int UpdateSender(const ContainerSender&) override {
    ++updates;
    return updateResult;
  }
};

TEST_F(DecryptionJobTest, SenderUpdateIsOfferedWhenTheKeyStoreSeesADifference) {
  const auto forBob = MakeAuthKey(Bob(), Alice(), dir_.path());
  const auto container = MakeContainer(Alice(), {forBob});
  FakeSenders senders;
  DecryptionRequest request = RequestAs(Bob(), {container});
  request.destinationFolder = OutFolder("out");
  request.overwriteAll = true;

  ui_.yesNoAnswers = {true};
  CDecryptionJob job(ui_, &senders);
  DecryptionResult result = job.Run(request);
  ASSERT_EQ(result.doneCount, 1u);
  ASSERT_EQ(senders.asked.size(), 1u);
  const ContainerSender& sender = senders.asked[0];
  EXPECT_EQ(sender.name, "Alice");
  EXPECT_EQ(sender.mail, "alice@example.jp");
  EXPECT_EQ(sender.digest, *KeyIdentityDigest::FromPrivateKeyFile(Alice().privateKey));
  EXPECT_EQ(sender.publicKeyFile, ReadAll(Alice().publicKey));
  EXPECT_EQ(ui_.questions.back(),
            TrFormat(TextId::DecryptUpdateSender, "Alice", "alice@example.jp"));
  EXPECT_EQ(senders.updates, 1);
  EXPECT_TRUE(result.containers[0].senderUpdated);

  senders.updateResult = ISenderDirectory::kListedKeyError;
  ui_.yesNoAnswers = {true};
  result = job.Run(request);
  EXPECT_EQ(ui_.messages.back().text, Tr(TextId::ReverseAuthListedKeyError));

  senders.answer = ISenderDirectory::Match::Same;
  const size_t asked = ui_.questions.size();
  result = job.Run(request);
  EXPECT_EQ(ui_.questions.size(), asked);
  EXPECT_EQ(senders.updates, 2);
}

TEST_F(DecryptionJobTest, MissingKeyFilesAreReported) {
  const auto container = MakeContainer(Alice(), {Alice().publicKey});
  DecryptionRequest request = RequestAs(Alice(), {container});
  request.privateKeyFile = dir_ / "nothing.vpri";
  request.destinationFolder = OutFolder("out");
  EXPECT_EQ(Decrypt(request).containers[0].status, Status::Skipped);
  EXPECT_EQ(ui_.messages.back().text, Tr(TextId::DecryptKeyFilesMissing));
}

// A container whose slot another writer prepared for the reader's modulus text: the key is
// wrapped by raw RSA (no padding) and stored most significant byte first.
std::filesystem::path MakeModulusContainer(const std::filesystem::path& path, const User& reader,
                                           const std::vector<uint8_t>& plain,
                                           uint16_t openingRestricted) {
  uint8_t sessionKey[32];
  for (int i = 0; i < 32; ++i)
    sessionKey[i] = static_cast<uint8_t>(0x01 + 7 * i);  // below any modulus
  std::vector<uint8_t> body = plain;
  CStreamCipher cipher;
  SetSessionKey(cipher, sessionKey);
  cipher.CryptBuffer(body.data(), static_cast<int32_t>(body.size()), body.data());

  const std::vector<uint8_t> privateFile = ReadAll(reader.privateKey);
  SlotRecord slot;
  const std::string modulusHex = HexTextFromLittleEndian(privateFile.data() + 24, 128);
  slot.SetKeyFingerprint(ModulusTextFingerprint(modulusHex));
  uint8_t block[128] = {};
  std::copy(sessionKey, sessionKey + 32, block);
  BIGNUM* n = BN_lebin2bn(privateFile.data() + 24, 128, nullptr);
  BIGNUM* e = BN_new();
  BN_set_word(e, 65537);
  BIGNUM* m = BN_bin2bn(block, 128, nullptr);
  BIGNUM* c = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  EXPECT_EQ(BN_mod_exp(c, m, e, n, ctx), 1);
  EXPECT_EQ(BN_bn2binpad(c, slot.data() + 16, 128), 128);
  BN_CTX_free(ctx);
  for (BIGNUM* b : {n, e, m, c}) BN_free(b);

  ContainerTrailer trailer = ContainerTrailer::ForNewContainer(1, body.size(), 0);
  trailer.openingRestricted = openingRestricted;
  std::vector<uint8_t> file = body;
  file.insert(file.end(), slot.data(), slot.data() + 256);
  uint8_t raw[48];
  trailer.Store(raw);
  file.insert(file.end(), raw, raw + 48);
  WriteAll(path, file);
  return path;
}

TEST_F(DecryptionJobTest, ArithmeticRouteDecryptsSlotsPreparedForTheModulusText) {
  const auto container =
      MakeModulusContainer(dir_ / "prepared.dat.zqf", Bob(), PatternBytes(5000, 60), 1);
  const auto out = OutFolder("out");
  const DecryptionResult result = DecryptInto(Bob(), container, out);
  ASSERT_EQ(result.doneCount, 1u);
  EXPECT_TRUE(result.containers[0].arithmeticRoute);
  EXPECT_EQ(ReadAll(out / "prepared.dat"), PatternBytes(5000, 60));  // named after the container

  // Another user finds no slot; the trailer says opening is not permitted.
  const DecryptionResult other = DecryptInto(Carol(), container, OutFolder("other"));
  EXPECT_EQ(other.containers[0].status, Status::Skipped);
  EXPECT_EQ(ui_.messages.back().text, TrFormat(TextId::DecryptNoPermission, container.c_str()));
  EXPECT_TRUE(FolderNames(dir_ / "other").empty());
}

TEST(FileProbe, OpticalFileSystemTypes) {
  EXPECT_TRUE(IsOpticalFileSystemType(0x9660));
  EXPECT_TRUE(IsOpticalFileSystemType(0x15013346));
  EXPECT_FALSE(IsOpticalFileSystemType(0xEF53));  // ext4
  TempDir folder;
  EXPECT_FALSE(IsOnOpticalMedium(folder.path()));
}

// Progress moves in thousandths of a file: a long file (three cipher chunks) moves the bar while
// it is processed, never past its own share, and the bar ends full.
TEST_F(DecryptionJobTest, ProgressMovesWithinALongFile) {
  const auto expectSteadyProgress = [&](const char* job) {
    SCOPED_TRACE(job);
    ASSERT_FALSE(ui_.progressSteps.empty());
    uint64_t previous = 0;
    bool withinFirstFile = false;
    for (const auto& [done, total] : ui_.progressSteps) {
      EXPECT_EQ(total, 2000u);
      EXPECT_GE(done, previous) << "the bar went back";
      previous = done;
      withinFirstFile = withinFirstFile || (done > 0 && done < 1000);
    }
    EXPECT_TRUE(withinFirstFile);
    EXPECT_EQ(ui_.progressSteps.back().first, 2000u);
    ui_.progressSteps.clear();
  };
  const auto large =
      WriteInput("src/large.bin", PatternBytes(3 * CStreamCipher::kWorkBufferSize, 41));
  const auto small = WriteInput("src/small.bin", PatternBytes(100, 42));
  EncryptionRequest request =
      RequestFrom(Alice(), {large, small}, {MakeAuthKey(Bob(), Alice(), dir_.path())});
  request.destinationFolder = OutFolder("box");
  ui_.progressSteps.clear();
  ASSERT_EQ(Encrypt(request).encryptedCount, 2u);
  expectSteadyProgress("encryption");

  DecryptionRequest back =
      RequestAs(Bob(), {dir_ / "box" / "large.bin.zqf", dir_ / "box" / "small.bin.zqf"});
  back.destinationFolder = OutFolder("out");
  const DecryptionResult result = Decrypt(back);
  ASSERT_EQ(result.doneCount, 2u);
  expectSteadyProgress("decryption");
  EXPECT_EQ(ReadAll(dir_ / "out" / "large.bin"), ReadAll(large));
  // The sender block after the long body is read with the state the body left.
  EXPECT_EQ(result.containers[0].senderName, Alice().name);
  EXPECT_EQ(result.containers[0].senderMail, Alice().mail);
}

// A cancel request while a large body is deciphered stops the job after that chunk, at the
// first, a middle and the last chunk alike: no part of the plaintext stays, an older file of
// that name and the container are unchanged, and the containers after it are not started.
TEST_F(DecryptionJobTest, ACancelInsideAContainerStopsAfterThatChunkAndLeavesNothingBehind) {
  const std::vector<uint8_t> body = PatternBytes(3 * CStreamCipher::kWorkBufferSize + 428000, 43);
  const auto large = WriteInput("src/big.bin", body);
  const auto small = WriteInput("src/small.bin", PatternBytes(100, 44));
  EncryptionRequest request =
      RequestFrom(Alice(), {large, small}, {MakeAuthKey(Bob(), Alice(), dir_.path())});
  request.destinationFolder = OutFolder("box");
  ASSERT_EQ(Encrypt(request).encryptedCount, 2u);
  const std::vector<std::filesystem::path> containers = {dir_ / "box" / "big.bin.zqf",
                                                         dir_ / "box" / "small.bin.zqf"};
  const std::vector<uint8_t> containerBefore = ReadAll(containers[0]);

  for (size_t chunk : {size_t{1}, size_t{2}, size_t{4}}) {
    SCOPED_TRACE("cancel at chunk " + std::to_string(chunk));
    const auto out = OutFolder("out" + std::to_string(chunk));
    WriteAll(out / "big.bin", {7, 7});
    DecryptionRequest back = RequestAs(Bob(), containers);
    back.destinationFolder = out;
    back.overwriteAll = true;
    ScriptedJobUserInterface ui;
    ui.cancelAtChunk = chunk;
    CDecryptionJob job(ui);
    const DecryptionResult result = job.Run(back);

    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.doneCount, 0u);
    EXPECT_EQ(result.containers[0].status, Status::NotDone);
    EXPECT_EQ(result.containers[1].status, Status::NotDone);
    EXPECT_EQ(ui.chunkReports, chunk) << "the cipher went on after the cancel request";
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(ReadAll(out / "big.bin"), (std::vector<uint8_t>{7, 7}));
    EXPECT_TRUE(ReadAll(containers[0]) == containerBefore);
  }
}

// Plaintexts are the user's alone whatever the umask says; a file that is replaced keeps the
// permissions its owner gave it.
TEST_F(DecryptionJobTest, PlaintextsAreCreatedPrivateAndReplacedFilesKeepTheirMode) {
  const mode_t umaskBefore = ::umask(022);
  const auto container = MakeContainer(Alice(), {Alice().publicKey}, "mode.txt");
  const auto fresh = OutFolder("fresh");
  ASSERT_EQ(DecryptInto(Alice(), container, fresh).doneCount, 1u);
  struct stat st {};
  ASSERT_EQ(::stat((fresh / "mode.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const auto replaced = OutFolder("replaced");
  WriteAll(replaced / "mode.txt", {1});
  ASSERT_EQ(::chmod((replaced / "mode.txt").c_str(), 0640), 0);
  ASSERT_EQ(DecryptInto(Alice(), container, replaced).doneCount, 1u);
  ASSERT_EQ(::stat((replaced / "mode.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadAll(replaced / "mode.txt"), PatternBytes(1234, 40));
  ::umask(umaskBefore);
}

// A limit counted from the first decryption starts only when a plaintext has been written:
// every way an opening can end without one leaves the container as it was.
TEST_F(DecryptionJobTest, NoPlaintextNoCountAndNoStartOfTheLimit) {
  const auto container = MakeTimedContainer();
  const std::vector<uint8_t> body = TimedBody();
  const std::vector<uint8_t> sealed = ReadAll(container);
  clock_.Advance(86400);

  const auto taken = OutFolder("taken");
  WriteAll(taken / "once.txt", {5});
  struct Case {
    const char* what;
    std::function<DecryptionResult()> run;
    Status status;
  };
  const std::vector<Case> cases = {
      {"overwrite declined",
       [&]() {
         DecryptionRequest request = RequestAs(Bob(), {container});
         request.destinationFolder = taken;
         ui_.yesNoAnswers = {false};
         return Decrypt(request);
       },
       Status::Skipped},
      {"no output chosen",
       [&]() {
         DecryptionRequest request = RequestAs(Bob(), {container});
         request.keepStoredNames = false;
         ui_.fileAnswers = {std::nullopt};
         return Decrypt(request);
       },
       Status::Skipped},
      {"output folder missing",
       [&]() {
         DecryptionRequest request = RequestAs(Bob(), {container});
         request.keepStoredNames = false;
         ui_.fileAnswers = {dir_ / "no" / "such" / "once.txt"};
         return Decrypt(request);
       },
       Status::Skipped},
      {"cancelled inside the body",
       [&]() {
         DecryptionRequest request = RequestAs(Bob(), {container});
         request.destinationFolder = OutFolder("cancelled");
         ui_.cancelAtChunk = 1;
         ui_.chunkReports = 0;
         const DecryptionResult result = Decrypt(request);
         ui_.cancelAtChunk = 0;
         return result;
       },
       Status::NotDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecryptionResult result = c.run();
    EXPECT_EQ(result.containers[0].status, c.status);
    EXPECT_EQ(result.doneCount, 0u);
    EXPECT_TRUE(ReadAll(container) == sealed) << "the container changed without a plaintext";
  }
  EXPECT_EQ(ui_.messages.back().text,
            TrFormat(TextId::DecryptOutputFailed, (dir_ / "no" / "such" / "once.txt").c_str(),
                     std::strerror(ENOENT)));

  // Long after: the limit has not started, so the first real decryption still works and starts it.
  clock_.Advance(10 * 86400);
  const auto out = OutFolder("out");
  const DecryptionResult done = DecryptInto(Bob(), container, out);
  ASSERT_EQ(done.doneCount, 1u);
  EXPECT_TRUE(done.containers[0].firstDecryption);
  EXPECT_EQ(ReadAll(out / "once.txt"), body);
  const OpenedSlot opened = OpenSlotAs(container, Bob());
  EXPECT_EQ(opened.plain.LimitBaseTime(), clock_.LocalNow());
  EXPECT_EQ(opened.plain.Counter(), 1u);
}

// A name as long as a file system allows (255 bytes for the container) is encrypted and
// decrypted: the staged files do not lengthen it.
TEST_F(DecryptionJobTest, LongestNamesRoundTrip) {
  const std::string name = std::string(247, 'n') + ".txt";  // 251 bytes
  const auto input = WriteInput("src/" + name, PatternBytes(5000, 61));
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Alice().publicKey});
  request.destinationFolder = OutFolder("box");
  const EncryptionResult encrypted = Encrypt(request);
  ASSERT_EQ(encrypted.encryptedCount, 1u) << (ui_.messages.empty() ? "" : ui_.messages.back().text);
  EXPECT_EQ(encrypted.files[0].output.filename().string().size(), 255u);

  const auto out = OutFolder("out");
  DecryptionRequest back = RequestAs(Alice(), {encrypted.files[0].output});
  back.keepStoredNames = false;
  ui_.fileAnswers = {out / name};
  const DecryptionResult result = Decrypt(back);
  ASSERT_EQ(result.doneCount, 1u) << (ui_.messages.empty() ? "" : ui_.messages.back().text);
  EXPECT_EQ(ReadAll(out / name), PatternBytes(5000, 61));
  EXPECT_EQ(FolderNames(out), std::vector<std::string>{name});
}

// Staged plaintexts that a killed run left in the output folder are removed by the next run
// there; nothing else is touched, and a staged file still being written stays.
TEST_F(DecryptionJobTest, LeftoversOfAKilledRunAreRemovedByTheNextRun) {
  const auto container = MakeContainer(Alice(), {Alice().publicKey}, "next.txt");
  const auto out = OutFolder("out");
  const std::vector<std::string> leftovers = {".sv-0123456789ab", ".next.txt.sorvane-00aa11bb22cc"};
  const std::vector<std::string> others = {".sv-0123", ".sv-0123456789AB", "x.sv-0123456789ab",
                                           ".next.txt.sorvane-", "notes.txt"};
  const std::string recent = ".sv-ffffffffffff";
  auto age = [&](const std::string& file, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (out / file).c_str(), times, 0), 0);
  };
  for (const std::string& file : leftovers) WriteAll(out / file, {1, 2, 3});
  for (const std::string& file : others) WriteAll(out / file, {4});
  WriteAll(out / recent, {5});
  for (const std::string& file : leftovers) age(file, clock_.Now() - 3600);
  for (const std::string& file : others) age(file, clock_.Now() - 3600);
  age(recent, clock_.Now() + 60);  // changed after the run began: another run may own it
  // A staged file of a run still writing it is locked.
  CPendingOutput::UseUnnamedFiles(false);
  CPendingOutput live;
  ASSERT_TRUE(live.Create(out / "live.txt"));
  CPendingOutput::UseUnnamedFiles(true);
  const std::string liveName = live.TemporaryPath().filename().string();
  age(liveName, clock_.Now() - 3600);

  ASSERT_EQ(DecryptInto(Alice(), container, out).doneCount, 1u);
  std::vector<std::string> expected = others;
  expected.push_back(recent);
  expected.push_back(liveName);
  expected.push_back("next.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(out), expected);
}

// Runs that decrypt one container at the same time each record their entry in its history and
// count their opening in its slot: none overwrites another's.
TEST_F(DecryptionJobTest, SimultaneousDecryptionsLoseNoHistoryEntryAndNoCount) {
  const auto forBob = MakeAuthKey(Bob(), Alice(), dir_.path());
  const auto container =
      MakeContainer(Alice(), {forBob, Alice().publicKey}, "busy.txt", 7 * 86400, true, true);
  constexpr int kRuns = 20;
  std::vector<std::filesystem::path> outs;
  for (int i = 0; i < kRuns; ++i) outs.push_back(OutFolder("out" + std::to_string(i)));
  std::atomic<int> waiting{kRuns};
  std::vector<DecryptionResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.emplace_back([&, i]() {
      DecryptionRequest request = RequestAs(Bob(), {container});
      request.destinationFolder = outs[static_cast<size_t>(i)];
      request.directMode = true;
      ScriptedJobUserInterface ui;
      CDecryptionJob job(ui);
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      results[static_cast<size_t>(i)] = job.Run(request);
    });
  }
  for (std::thread& run : runs) run.join();
  for (const DecryptionResult& result : results) {
    ASSERT_EQ(result.doneCount, 1u);
    EXPECT_TRUE(result.containers[0].historyRecorded);
  }
  const OpenedSlot slot = OpenSlotAs(container, Bob());
  EXPECT_EQ(slot.plain.Counter(), static_cast<uint32_t>(kRuns));
  CArchiveHistoryMan history;
  history.SetKey(slot.plain.SessionKey(), slot.layout.trailer);
  ASSERT_EQ(history.Load(container), CArchiveHistoryMan::kLoadOk);
  ASSERT_EQ(history.Entries().size(), static_cast<size_t>(kRuns + 1));
  for (size_t i = 1; i < history.Entries().size(); ++i)
    EXPECT_EQ(history.Entries()[i].code, history_operation::kDecrypted);
}

// A run that finds the container locked by another for too long says so. Held before the
// container is opened: nothing is decrypted. Taken while the body is deciphered: the plaintext
// stays, and the history entry is missing with a message.
TEST_F(DecryptionJobTest, AContainerHeldByAnotherRunIsReportedBusy) {
  const std::vector<uint8_t> body = TimedBody();
  EncryptionRequest request =
      RequestFrom(Alice(), {WriteInput("src/held.txt", body)}, {Alice().publicKey});
  request.recordHistory = true;
  request.destinationFolder = OutFolder("box");
  ASSERT_EQ(Encrypt(request).encryptedCount, 1u);
  const auto container = dir_ / "box" / "held.txt.zqf";
  const std::vector<uint8_t> before = ReadAll(container);
  const std::chrono::milliseconds wait = CFileLock::SetDefaultWait(std::chrono::milliseconds(0));

  for (const bool fromTheStart : {true, false}) {
    SCOPED_TRACE(fromTheStart ? "held from the start" : "taken during the body");
    CFileLock other;
    if (fromTheStart) {
      ASSERT_EQ(other.LockFile(container), CFileLock::Result::Locked);
    }
    ui_.chunkReports = 0;
    ui_.onProgress = [&](const std::string&) {
      if (!other.Held() && ui_.chunkReports > 0) other.LockFile(container);
    };
    const auto out = OutFolder(fromTheStart ? "start" : "body");
    const DecryptionResult result = DecryptInto(Alice(), container, out, true);
    ui_.onProgress = nullptr;
    EXPECT_EQ(ui_.messages.back().text, TrFormat(TextId::DecryptContainerBusy, container.c_str()));
    EXPECT_FALSE(result.containers[0].historyRecorded);
    EXPECT_TRUE(ReadAll(container) == before);
    if (fromTheStart) {
      EXPECT_EQ(result.containers[0].status, Status::Skipped);
      EXPECT_TRUE(FolderNames(out).empty());
    } else {
      EXPECT_EQ(result.containers[0].status, Status::Done);
      EXPECT_EQ(ReadAll(out / "held.txt"), body);
    }
  }
  CFileLock::SetDefaultWait(wait);
}

// A front end hears of each plaintext once it is in place (plaintexts are put in place in
// batches): a run ended while the second container is deciphered has named the first, which is
// whole in its place, and leaves nothing of the second.
TEST_F(DecryptionJobTest, EachDoneContainerIsToldBeforeTheJobEnds) {
  const auto a = MakeContainer(Alice(), {Alice().publicKey}, "a.txt");
  const auto b = MakeContainer(Alice(), {Alice().publicKey}, "b.txt");
  const auto out = OutFolder("out");
  DecryptionRequest request = RequestAs(Alice(), {a, b});
  request.destinationFolder = out;
  std::vector<std::filesystem::path> told;
  ui_.onProgress = [&](const std::string& status) {
    // The user ends the run once the second file is under way.
    if (status == TrFormat(TextId::DecryptingFileCount, 2, 2)) ui_.cancel = true;
  };
  CDecryptionJob job(ui_);
  job.SetDecryptedNotice([&](const DecryptedContainer& item) {
    EXPECT_TRUE(std::filesystem::exists(item.output));
    told.push_back(item.output);
  });
  const DecryptionResult result = job.Run(request);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(told, std::vector<std::filesystem::path>{out / "a.txt"});
  EXPECT_EQ(result.containers[1].status, Status::NotDone);
  EXPECT_EQ(FolderNames(out), std::vector<std::string>{"a.txt"});
}

// Two containers of one run that store the same name: the first plaintext waits for its batch,
// yet the second is asked about as an existing file (the first is put in place before the
// question), and declining keeps the first.
TEST_F(DecryptionJobTest, ASecondContainerOfTheSameNameAsksAboutTheFirstPlaintext) {
  const auto first = MakeContainer(Alice(), {Alice().publicKey}, "same.txt");
  const auto moved = first.parent_path() / "first.zqf";
  std::filesystem::rename(first, moved);
  const auto second = MakeContainer(Alice(), {Alice().publicKey}, "same.txt");
  const auto out = OutFolder("out");
  DecryptionRequest request = RequestAs(Alice(), {moved, second});
  request.destinationFolder = out;
  ui_.choiceAnswers = {1};  // ButtonNo
  const DecryptionResult result = Decrypt(request);
  EXPECT_EQ(result.containers[0].status, Status::Done);
  EXPECT_EQ(result.containers[1].status, Status::Skipped);
  EXPECT_EQ(result.containers[1].reason, Tr(TextId::DecryptNotOverwritten));
  EXPECT_EQ(ui_.questions.back(), TrFormat(TextId::DecryptOverwriteQuestion, "same.txt"));
  EXPECT_EQ(FolderNames(out), std::vector<std::string>{"same.txt"});
}

// A container that cannot be read is named with the system's reason.
TEST_F(DecryptionJobTest, AnUnreadableContainerIsNamedWithItsCause) {
  const auto folder = dir_ / "box" / "folder.zqf";
  std::filesystem::create_directories(folder);
  const DecryptionResult result = DecryptInto(Alice(), folder, OutFolder("out"));
  EXPECT_EQ(result.containers[0].status, Status::Skipped);
  EXPECT_EQ(result.containers[0].reason,
            TrFormat(TextId::DecryptInputFailed, folder.c_str(), std::strerror(EISDIR)));
}

// The plaintext is in place but its opening cannot be written to the container (here it was
// replaced while the body was deciphered): the user is told where the plaintext is and why the
// count is missing, and the container counts as failed.
TEST_F(DecryptionJobTest, AnOpeningThatCannotBeRecordedIsReportedWithThePlaintextKept) {
  const auto container = MakeTimedContainer();
  const auto out = OutFolder("out");
  bool replaced = false;
  ui_.chunkReports = 0;  // those of the encryption
  ui_.onProgress = [&](const std::string&) {
    if (replaced || ui_.chunkReports == 0) return;
    replaced = true;
    const std::vector<uint8_t> bytes = ReadAll(container);
    std::filesystem::remove(container);
    WriteAll(container, std::vector<uint8_t>(bytes.begin(), bytes.end() - 48));
  };
  const DecryptionResult result = DecryptInto(Bob(), container, out);
  ui_.onProgress = nullptr;
  ASSERT_TRUE(replaced);
  EXPECT_EQ(result.containers[0].status, Status::Failed) << result.containers[0].reason;
  EXPECT_EQ(ReadAll(out / "once.txt"), TimedBody());
  EXPECT_EQ(result.containers[0].reason,
            TrFormat(TextId::DecryptOpeningNotRecorded, (out / "once.txt").c_str(),
                     container.c_str(), std::strerror(ESTALE)));
}

}  // namespace
}  // namespace sorvane::test
