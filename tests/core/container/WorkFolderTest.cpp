#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/container/WorkFolder.h"
#include "core/crypto/KeyPairMaker.h"
#include "platform/FileProbe.h"
#include "settings/SettingsStore.h"
#include "tests/core/container/ScriptedJobUserInterface.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using Outcome = WorkFolderReport::Outcome;

// One key pair for the whole test program (key generation takes a moment).
struct SharedKeyPair {
  TempDir dir;
  fs::path publicKey = dir / "Hana.vpub";
  fs::path privateKey = dir / "HanaPrivate.vpri";
  SharedKeyPair() {
    CKeyPairMaker maker;
    if (!maker.GenerateKeyPair() || !maker.ExportPublicKey(publicKey) ||
        !maker.ExportPrivateKey(privateKey))
      throw std::runtime_error("no key pair");
  }
};

const SharedKeyPair& KeyPair() {
  static SharedKeyPair pair;
  return pair;
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

// Every regular file below folder by its relative path, with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
  }
  return files;
}

std::vector<std::string> Names(const std::map<std::string, std::vector<uint8_t>>& snapshot) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : snapshot) names.push_back(name);
  return names;
}

size_t CountText(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
}

class WorkFolderTest : public ::testing::Test {
 protected:
  WorkFolderTest() {
    fs::create_directories(Work());
    fs::create_directories(Medium());
    fs::copy_file(KeyPair().publicKey, Medium() / "Hana.vpub");
    fs::copy_file(KeyPair().privateKey, Medium() / "HanaPrivate.vpri");
    Values().encAndDec = 1;
    Values().inquireUSB = 0;
  }

  fs::path Work() const { return dir_ / "work"; }
  fs::path Medium() const { return dir_ / "medium"; }
  fs::path SettingsFile() const { return dir_ / "Values.dat"; }
  Settings& Values() { return store_.Values(); }

  WorkFolderSetup FolderSetup() const {
    WorkFolderSetup setup;
    setup.folder = Work();
    setup.publicKey = Medium() / "Hana.vpub";
    setup.privateKey = Medium() / "HanaPrivate.vpri";
    return setup;
  }

  std::unique_ptr<CWorkFolder> Make(WorkFolderSetup setup) {
    return std::make_unique<CWorkFolder>(ui_, Values(), std::move(setup), [this]() {
      ++saves_;
      return store_.Save(SettingsFile());
    });
  }
  std::unique_ptr<CWorkFolder> Make() { return Make(FolderSetup()); }

  void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    fs::create_directories((Work() / relative).parent_path());
    WriteAll(Work() / relative, bytes);
  }

  // Takes the key medium away, or puts it back.
  void RemoveMedium() { fs::rename(Medium(), dir_ / "medium-away"); }
  void ReturnMedium() { fs::rename(dir_ / "medium-away", Medium()); }

  Settings SavedSettings() const {
    SettingsStore reread;
    reread.Load(SettingsFile());
    return reread.Values();
  }

  FakeClock clock_{2026, 1, 15, 12, 0, 0};
  TempDir dir_;
  SettingsStore store_;
  ScriptedJobUserInterface ui_;
  int saves_ = 0;
};

// ------------------------------------------------------------------------------ round trip

TEST_F(WorkFolderTest, EncryptionThenDecryptionRestoresTheFolderByteForByte) {
  Put("report.txt", Bytes("quarterly figures\n"));
  Put("empty.dat", {});
  Put("sub/big.bin", Pattern(300000, 3));
  Put("sub/deeper/データ.bin", Pattern(4097, 9));
  Put("Desktop.ini", Bytes("[shell]\n"));  // never collected: stays as it is
  const auto original = Snapshot(Work());
  auto work = Make();

  const WorkFolderReport encrypted = work->EncryptWorkFolder();
  EXPECT_EQ(encrypted.outcome, Outcome::Done);
  EXPECT_TRUE(encrypted.Complete());
  EXPECT_EQ(encrypted.encrypted, 4u);
  EXPECT_EQ(encrypted.wiped, 4u);
  EXPECT_EQ(Names(Snapshot(Work())),
            (std::vector<std::string>{"Desktop.ini", "empty.dat.zqf", "report.txt.zqf",
                                      "sub/big.bin.zqf", "sub/deeper/データ.bin.zqf"}));
  EXPECT_TRUE(CountText(ui_.progressTexts, Tr(TextId::EncryptInProgress)) > 0);
  EXPECT_TRUE(CountText(ui_.progressTexts, TrFormat(TextId::EncryptingFolderCount, 4, 4)) > 0);
  EXPECT_TRUE(CountText(ui_.progressTexts, Tr(TextId::CliWipeProgress)) > 0);
  EXPECT_TRUE(ui_.MessageTexts().empty()) << ui_.MessageTexts().front();

  Values().inquireUSB = 1;
  ui_.yesNoAnswers = {true};
  const WorkFolderReport decrypted = work->KeyMediumPresent();
  EXPECT_EQ(decrypted.outcome, Outcome::Done);
  EXPECT_TRUE(decrypted.Complete());
  EXPECT_EQ(decrypted.containers, 4u);
  EXPECT_EQ(decrypted.decrypted, 4u);
  EXPECT_EQ(decrypted.containersRemoved, 4u);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{Tr(TextId::AskDecryptOnUsbConnected)});
  EXPECT_TRUE(CountText(ui_.progressTexts, Tr(TextId::DecryptInProgress)) > 0);
  EXPECT_EQ(Snapshot(Work()), original);
}

TEST_F(WorkFolderTest, KeptContainersAreReplacedByTheNextEncryptionNotEncryptedAgain) {
  Put("notes.txt", Bytes("first version"));
  Values().zqfKeep = 1;
  auto work = Make();
  ASSERT_EQ(work->EncryptWorkFolder().outcome, Outcome::Done);
  const WorkFolderReport decrypted = work->KeyMediumPresent();
  ASSERT_EQ(decrypted.outcome, Outcome::Done);
  EXPECT_EQ(decrypted.containersRemoved, 0u);
  EXPECT_EQ(Names(Snapshot(Work())), (std::vector<std::string>{"notes.txt", "notes.txt.zqf"}));

  // The user edits the plaintext; the kept container is overwritten by the new one.
  WriteAll(Work() / "notes.txt", Bytes("second version, longer"));
  const WorkFolderReport again = work->EncryptWorkFolder();
  EXPECT_EQ(again.outcome, Outcome::Done);
  EXPECT_EQ(again.encrypted, 1u);
  EXPECT_EQ(Names(Snapshot(Work())), std::vector<std::string>{"notes.txt.zqf"});

  Values().zqfKeep = 0;
  ASSERT_EQ(work->KeyMediumPresent().outcome, Outcome::Done);
  EXPECT_EQ(Snapshot(Work()), (std::map<std::string, std::vector<uint8_t>>{
                                  {"notes.txt", Bytes("second version, longer")}}));
}

TEST_F(WorkFolderTest, ContainersAndPrivateKeyFilesInTheFolderAreNeitherEncryptedNorWiped) {
  Put("letter.txt", Bytes("dear Taro"));
  Put("old.txt.zqf", Pattern(500, 1));  // a container kept from elsewhere
  Put("keys/HanaPrivate.vpri", ReadAll(KeyPair().privateKey));
  Put("keys/Other.VPRI", Pattern(648, 2));
  auto before = Snapshot(Work());
  auto work = Make();
  const WorkFolderReport report = work->EncryptWorkFolder();
  EXPECT_EQ(report.outcome, Outcome::Done);
  EXPECT_EQ(report.encrypted, 1u);
  auto after = Snapshot(Work());
  EXPECT_EQ(after["old.txt.zqf"], before["old.txt.zqf"]);
  EXPECT_EQ(after["keys/HanaPrivate.vpri"], before["keys/HanaPrivate.vpri"]);
  EXPECT_EQ(after["keys/Other.VPRI"], before["keys/Other.VPRI"]);
  EXPECT_EQ(after.count("letter.txt"), 0u);
  EXPECT_EQ(after.count("letter.txt.zqf"), 1u);
  EXPECT_EQ(after.count("old.txt.zqf.zqf"), 0u);
}

TEST_F(WorkFolderTest, AKeyMediumInsideTheWorkFolderStaysUsable) {
  Put("letter.txt", Bytes("dear Taro"));
  fs::rename(Medium(), Work() / "usb");
  WorkFolderSetup setup = FolderSetup();
  setup.publicKey = Work() / "usb" / "Hana.vpub";
  setup.privateKey = Work() / "usb" / "HanaPrivate.vpri";
  const auto original = Snapshot(Work());
  auto work = Make(setup);
  const WorkFolderReport report = work->EncryptWorkFolder();
  EXPECT_EQ(report.encrypted, 1u);
  EXPECT_EQ(Names(Snapshot(Work())),
            (std::vector<std::string>{"letter.txt.zqf", "usb/Hana.vpub", "usb/HanaPrivate.vpri"}));
  EXPECT_EQ(work->KeyMediumPresent().decrypted, 1u);
  EXPECT_EQ(Snapshot(Work()), original);
}

// ------------------------------------------------------------------------- 1,000 files

TEST_F(WorkFolderTest, MoreThanAThousandFilesAskFirstAndNoEndsTheEncryption) {
  for (int i = 0; i < 1001; ++i) Put("many/f" + std::to_string(i), {static_cast<uint8_t>(i)});
  const auto before = Snapshot(Work());
  auto work = Make();
  ui_.yesNoAnswers = {false};
  const WorkFolderReport report = work->EncryptWorkFolder();
  EXPECT_EQ(report.outcome, Outcome::Declined);
  EXPECT_EQ(report.collected, 1001u);
  EXPECT_EQ(ui_.questions, std::vector<std::string>{Tr(TextId::WorkFolderTooManyFiles)});
  EXPECT_EQ(Snapshot(Work()), before);
}

TEST_F(WorkFolderTest, ExactlyAThousandFilesGoOnWithoutTheQuestion) {
  // Read-only files keep the run short: the walk takes every one of them out after the count
  // check, which shows that the encryption went on past it. The notice is suppressed.
  for (int i = 0; i < 1000; ++i) {
    Put("many/f" + std::to_string(i), {static_cast<uint8_t>(i)});
    ASSERT_TRUE(SetReadOnlyAttribute(Work() / "many" / ("f" + std::to_string(i))));
  }
  // Containers do not count: they are not encrypted.
  Put("kept1.zqf", Pattern(100, 1));
  Put("kept2.zqf", Pattern(100, 2));
  Values().stopDlg = 1;
  auto work = Make();
  const WorkFolderReport report = work->EncryptWorkFolder();  // a question would fail the test
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_EQ(report.outcome, Outcome::Done);
  EXPECT_EQ(report.collected, 1002u);
  EXPECT_EQ(report.readOnly.size(), 1000u);
  EXPECT_EQ(report.encrypted, 0u);
  EXPECT_TRUE(ui_.MessageTexts().empty());
}

// ------------------------------------------------------------ files that are taken out

TEST_F(WorkFolderTest, ReadOnlyFilesAreLeftOutAndTheTickedNoticeIsSavedAtOnce) {
  for (const char* name : {"r1.txt", "r2.txt", "r3.txt"}) {
    Put(name, Bytes(std::string("read only ") + name));
    ASSERT_TRUE(SetReadOnlyAttribute(Work() / name));
  }
  Put("w.txt", Bytes("writable"));
  // Walking from the end: r3 (not ticked), r2 (ticked), r1 (no notice any more).
  ui_.checkAnswers = {false, true};
  auto work = Make();
  const WorkFolderReport report = work->EncryptWorkFolder();
  EXPECT_EQ(report.outcome, Outcome::Done);
  EXPECT_FALSE(report.Complete());
  EXPECT_EQ(report.readOnly,
            (std::vector<fs::path>{Work() / "r1.txt", Work() / "r2.txt", Work() / "r3.txt"}));
  EXPECT_EQ(CountText(ui_.MessageTexts(), Tr(TextId::WorkFolderReadOnlyFile)), 2u);
  EXPECT_EQ(Values().stopDlg, 1);
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(SavedSettings().stopDlg, 1);
  EXPECT_EQ(Names(Snapshot(Work())),
            (std::vector<std::string>{"r1.txt", "r2.txt", "r3.txt", "w.txt.zqf"}));
  EXPECT_EQ(ReadAll(Work() / "r2.txt"), Bytes("read only r2.txt"));

  // From now on the notice stays away.
  Put("w2.txt", Bytes("more"));
  ui_.messages.clear();
  const WorkFolderReport second = work->EncryptWorkFolder();
  EXPECT_EQ(second.readOnly.size(), 3u);
  EXPECT_EQ(CountText(ui_.MessageTexts(), Tr(TextId::WorkFolderReadOnlyFile)), 0u);
  EXPECT_EQ(saves_, 1);
}

TEST_F(WorkFolderTest, AFileHeldOpenForWritingIsLeftOutUnwipedAndTheNoticeCanBeSilenced) {
  Put("held.txt", Bytes("being edited"));
  Put("free.txt", Bytes("closed"));
  // Another open file description writing to it, as an editor would hold it.
  const int fd = ::open((Work() / "held.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (ProbeFileUse(Work() / "held.txt") != FileUse::HeldOpen)
    GTEST_SKIP() << "this file system does not tell whether a file is held open";

  ui_.checkAnswers = {true};
  auto work = Make();
  const WorkFolderReport report = work->EncryptWorkFolder();
  EXPECT_EQ(report.outcome, Outcome::Done);
  EXPECT_EQ(report.inUse, std::vector<fs::path>{Work() / "held.txt"});
  EXPECT_EQ(report.encrypted, 1u);
  EXPECT_EQ(CountText(ui_.MessageTexts(), Tr(TextId::WorkFolderFileInUse)), 1u);
  EXPECT_EQ(Values().autoEncComplusion, 1);
  EXPECT_EQ(SavedSettings().autoEncComplusion, 1);
  EXPECT_EQ(ReadAll(Work() / "held.txt"), Bytes("being edited"));
  EXPECT_FALSE(fs::exists(Work() / "held.txt.zqf"));
  EXPECT_FALSE(fs::exists(Work() / "free.txt"));

  ui_.messages.clear();
  EXPECT_EQ(work->EncryptWorkFolder().inUse.size(), 1u);
  EXPECT_EQ(CountText(ui_.MessageTexts(), Tr(TextId::WorkFolderFileInUse)), 0u);
}

// ---------------------------------------------------------------------- the transitions

TEST_F(WorkFolderTest, EachTransitionRunsOnceUntilTheOppositeOneHasRun) {
  Put("a.txt", Bytes("alpha"));
  Put("b/c.txt", Bytes("gamma"));
  const auto original = Snapshot(Work());
  auto work = Make();

  // Start with the medium present: nothing to decrypt yet, but the folder counts as decrypted.
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::Done);
  EXPECT_TRUE(work->DecryptedNow());
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::NotNeeded);

  // The medium goes: the folder is encrypted with the key held in memory.
  RemoveMedium();
  const WorkFolderReport encrypted = work->OnKeyMediumChange();
  EXPECT_EQ(encrypted.outcome, Outcome::Done);
  EXPECT_EQ(encrypted.encrypted, 2u);
  EXPECT_TRUE(work->ReencryptedNow());
  EXPECT_FALSE(work->DecryptedNow());
  const auto sealed = Snapshot(Work());
  EXPECT_EQ(Names(sealed), (std::vector<std::string>{"a.txt.zqf", "b/c.txt.zqf"}));
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::NotNeeded);
  EXPECT_EQ(Snapshot(Work()), sealed);

  // It comes back: decrypted once more; and it can go again.
  ReturnMedium();
  const WorkFolderReport decrypted = work->OnKeyMediumChange();
  EXPECT_EQ(decrypted.outcome, Outcome::Done);
  EXPECT_EQ(decrypted.decrypted, 2u);
  EXPECT_EQ(Snapshot(Work()), original);
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::NotNeeded);
  RemoveMedium();
  EXPECT_EQ(work->OnKeyMediumChange().encrypted, 2u);
  EXPECT_TRUE(ui_.MessageTexts().empty()) << ui_.MessageTexts().front();
}

TEST_F(WorkFolderTest, AnEncryptionAtExitOrIdleTimeCountsAsTheReEncryption) {
  Put("a.txt", Bytes("alpha"));
  auto work = Make();
  ASSERT_EQ(work->OnKeyMediumChange().outcome, Outcome::Done);
  ASSERT_EQ(work->EncryptWorkFolder().encrypted, 1u);
  // Removing the medium afterwards does not start a second run ...
  RemoveMedium();
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::NotNeeded);
  // ... and its return decrypts again.
  ReturnMedium();
  EXPECT_EQ(work->OnKeyMediumChange().decrypted, 1u);
  EXPECT_EQ(ReadAll(Work() / "a.txt"), Bytes("alpha"));
}

TEST_F(WorkFolderTest, NothingHappensWithoutAutomaticProcessing) {
  Put("a.txt", Bytes("alpha"));
  Values().encAndDec = 0;
  auto work = Make();
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::NotNeeded);
  RemoveMedium();
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::NotNeeded);
  EXPECT_FALSE(work->DecryptedNow());
  EXPECT_FALSE(work->ReencryptedNow());
  EXPECT_EQ(Names(Snapshot(Work())), std::vector<std::string>{"a.txt"});
}

TEST_F(WorkFolderTest, DecliningTheKeyMediumQuestionDecryptsNothingAndIsNotAskedAgain) {
  Put("a.txt", Bytes("alpha"));
  auto work = Make();
  ASSERT_EQ(work->EncryptWorkFolder().encrypted, 1u);
  Values().inquireUSB = 1;
  ui_.yesNoAnswers = {false};
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::Declined);
  EXPECT_EQ(Names(Snapshot(Work())), std::vector<std::string>{"a.txt.zqf"});
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::NotNeeded);  // no second question
  EXPECT_EQ(ui_.questions.size(), 1u);
}

TEST_F(WorkFolderTest, WithoutTheKeyMediumAndNoKeyInMemoryNothingIsEncrypted) {
  Put("a.txt", Bytes("alpha"));
  RemoveMedium();
  auto work = Make();
  const WorkFolderReport report = work->OnKeyMediumChange();
  EXPECT_EQ(report.outcome, Outcome::KeysUnavailable);
  const std::string privateKey = FolderSetup().privateKey.string();
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{
                                    TrFormat(TextId::OwnPrivateKeyOpenFailed, privateKey.c_str())});
  EXPECT_EQ(ReadAll(Work() / "a.txt"), Bytes("alpha"));
}

TEST_F(WorkFolderTest, AMissingFolderIsReportedOnceAndNotMarkedDecrypted) {
  WorkFolderSetup setup = FolderSetup();
  setup.folder = dir_ / "not-yet";
  auto work = Make(setup);
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::FolderMissing);
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::FolderMissing);
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{Tr(TextId::WorkFolderMissing)});
  EXPECT_FALSE(work->DecryptedNow());

  // Once it exists it is processed (here: empty).
  fs::create_directories(setup.folder / "only" / "folders");
  EXPECT_EQ(work->OnKeyMediumChange().outcome, Outcome::Empty);
  EXPECT_TRUE(work->DecryptedNow());
  EXPECT_EQ(ui_.MessageTexts(),
            (std::vector<std::string>{Tr(TextId::WorkFolderMissing), Tr(TextId::WorkFolderEmpty)}));
}

TEST_F(WorkFolderTest, AnEmptyFolderIsReportedForBothDirections) {
  fs::create_directories(Work() / "nested" / "empty");
  Put("Thumbs.db", Bytes("x"));  // not a file of the folder as far as the collection goes
  auto work = Make();
  EXPECT_EQ(work->EncryptWorkFolder().outcome, Outcome::Empty);
  EXPECT_EQ(work->KeyMediumPresent().outcome, Outcome::Empty);
  EXPECT_EQ(ui_.MessageTexts(),
            (std::vector<std::string>{Tr(TextId::WorkFolderEmpty), Tr(TextId::WorkFolderEmpty)}));
  EXPECT_TRUE(ui_.questions.empty());
}

TEST_F(WorkFolderTest, ATransitionAskedForDuringAWalkDoesNothing) {
  Put("a.txt", Bytes("alpha"));
  Put("b.txt", Bytes("beta"));
  auto work = Make();
  std::vector<Outcome> nested;
  ui_.onCancelCheck = [&] {
    nested.push_back(work->EncryptWorkFolder().outcome);
    nested.push_back(work->OnKeyMediumChange().outcome);
    EXPECT_TRUE(work->Processing());
  };
  EXPECT_EQ(work->EncryptWorkFolder().encrypted, 2u);
  ASSERT_FALSE(nested.empty());
  for (Outcome outcome : nested) EXPECT_EQ(outcome, Outcome::Busy);
  EXPECT_FALSE(work->Processing());
}

TEST_F(WorkFolderTest, AStopDuringTheWalkChangesNothing) {
  Put("a.txt", Bytes("alpha"));
  Put("b.txt", Bytes("beta"));
  const auto before = Snapshot(Work());
  auto work = Make();
  ui_.cancel = true;
  EXPECT_EQ(work->EncryptWorkFolder().outcome, Outcome::Stopped);
  EXPECT_EQ(Snapshot(Work()), before);
}

// A cancel request while a large file of the folder is enciphered or deciphered stops the
// transition after that chunk, at the first, a middle and the last chunk alike: the folder is
// left exactly as it was (no plaintext wiped, no container removed, nothing half-written).
TEST_F(WorkFolderTest, ACancelInsideAFileLeavesTheFolderAsItWasInBothDirections) {
  Put("big.bin", Pattern(3 * 1024000 + 428000, 5));
  Put("big.bin.zqf", Bytes("an older container"));
  Put("z.txt", Bytes("after the big one"));
  const auto plain = Snapshot(Work());
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{4}}) {
    SCOPED_TRACE("encryption, cancel at chunk " + std::to_string(chunk));
    ui_.chunkReports = 0;
    ui_.cancelAtChunk = chunk;
    const WorkFolderReport report = Make()->EncryptWorkFolder();
    EXPECT_EQ(report.outcome, Outcome::Stopped);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.encrypted, 0u);
    EXPECT_EQ(ui_.chunkReports, chunk) << "the cipher went on after the cancel request";
    EXPECT_EQ(Snapshot(Work()), plain);
  }

  fs::remove(Work() / "big.bin.zqf");
  ui_.cancelAtChunk = 0;
  ASSERT_EQ(Make()->EncryptWorkFolder().encrypted, 2u);
  const auto encrypted = Snapshot(Work());
  ASSERT_EQ(Names(encrypted), (std::vector<std::string>{"big.bin.zqf", "z.txt.zqf"}));
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{4}}) {
    SCOPED_TRACE("decryption, cancel at chunk " + std::to_string(chunk));
    ui_.chunkReports = 0;
    ui_.cancelAtChunk = chunk;
    const WorkFolderReport report = Make()->KeyMediumPresent();
    EXPECT_EQ(report.outcome, Outcome::Stopped);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.decrypted, 0u);
    EXPECT_EQ(ui_.chunkReports, chunk) << "the cipher went on after the cancel request";
    EXPECT_EQ(Snapshot(Work()), encrypted);
  }
}

}  // namespace
}  // namespace sorvane::test
