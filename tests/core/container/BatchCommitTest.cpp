// Containers put in place a batch at a time: nothing is reported before its batch is on the disk
// and in place, a file of a batch that cannot be put in place is reported with its cause (and its
// plaintext kept), a cancel leaves only whole containers, and reports keep the input order across
// batches committed in the background.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/container/CommitBatch.h"
#include "core/container/PendingOutput.h"
#include "tests/core/container/JobsFixture.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

using Status = EncryptedFile::Status;

bool HasStagedName(const std::filesystem::path& folder) {
  for (const std::string& name : FolderNames(folder))
    if (name.rfind(".sv-", 0) == 0) return true;
  return false;
}

std::unique_ptr<CPendingOutput> Finished(const std::filesystem::path& target,
                                         const std::string& text) {
  auto out = std::make_unique<CPendingOutput>();
  EXPECT_TRUE(out->Create(target));
  std::fputs(text.c_str(), out->Stream());
  return out;
}

// The outputs of a batch reach their names only at the commit; the callbacks come afterwards, in
// the order the outputs were added, on the thread that flushes, also for a batch committed in the
// background. One output whose target is a folder fails with the system's cause, leaves nothing
// behind and does not keep the others from their place.
TEST(CommitBatch, OutputsAreReportedInOrderOnceTheBatchIsInPlace) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "short name");
    const bool previous = CPendingOutput::UseUnnamedFiles(unnamed);
    TempDir folder;
    std::filesystem::create_directory(folder / "c.txt");  // a folder where c.txt should go
    std::vector<std::string> events;
    const std::thread::id caller = std::this_thread::get_id();
    CCommitBatch batch;
    auto add = [&](const std::string& name) {
      const auto target = folder / name;
      EXPECT_EQ(batch.Add(
                    Finished(target, name),
                    [&, target, name] {
                      EXPECT_EQ(std::this_thread::get_id(), caller);
                      // Every output of the batch is in place before the first is reported.
                      EXPECT_TRUE(std::filesystem::exists(folder / "a.txt"));
                      EXPECT_TRUE(std::filesystem::exists(folder / "d.txt"));
                      EXPECT_EQ(ReadAll(target), std::vector<uint8_t>(name.begin(), name.end()));
                      events.push_back(name);
                    },
                    [&, name](int error) { events.push_back(name + ": " + std::strerror(error)); }),
                0);
    };
    add("a.txt");
    add("b.txt");
    EXPECT_EQ(batch.Size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));
    add("c.txt");
    add("d.txt");
    batch.CommitInBackground();
    add("e.txt");  // the next batch, held while the first is committed
    EXPECT_EQ(batch.Size(), 5u);
    EXPECT_TRUE(events.empty());
    batch.Flush();
    EXPECT_EQ(batch.Size(), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"a.txt", "b.txt",
                                                std::string("c.txt: ") + std::strerror(EISDIR),
                                                "d.txt", "e.txt"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "c.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "c.txt"));
    EXPECT_FALSE(HasStagedName(folder.path()));
    CPendingOutput::UseUnnamedFiles(previous);
  }
}

// A callback that shows a message flushes; the outputs after it wait until it and the outputs
// before them were reported, so reports never overtake each other.
TEST(CommitBatch, AFlushFromACallbackWaitsForTheOutputsBeforeIt) {
  TempDir folder;
  std::filesystem::create_directory(folder / "1.txt");
  CCommitBatch batch;
  std::vector<std::string> events;
  for (const char* name : {"1.txt", "2.txt"}) {
    ASSERT_EQ(batch.Add(
                  Finished(folder / name, name), [&, name] { events.push_back(name); },
                  [&, name](int) {
                    events.push_back(std::string("failed ") + name);
                    batch.Flush();  // as a message shown through the job's interface does
                  }),
              0);
  }
  batch.CommitInBackground();
  ASSERT_EQ(batch.Add(Finished(folder / "3.txt", "3"), [&] { events.push_back("3.txt"); }, {}), 0);
  batch.Flush();
  EXPECT_EQ(events, (std::vector<std::string>{"failed 1.txt", "2.txt", "3.txt"}));
}

// An output that was never flushed is discarded with the batch: its target is untouched.
TEST(CommitBatch, ABatchDroppedUnflushedLeavesTheOlderFiles) {
  TempDir folder;
  WriteAll(folder / "old.txt", {1, 2});
  {
    CCommitBatch batch;
    ASSERT_EQ(batch.Add(Finished(folder / "old.txt", "new"), [] { ADD_FAILURE(); }, {}), 0);
  }
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(ReadAll(folder / "old.txt"), (std::vector<uint8_t>{1, 2}));
}

class BatchedEncryptionTest : public JobsTest {
 protected:
  // Every message shown and every container announced, in the order the user learnt of them.
  std::vector<std::string> events_;
  size_t messagesSeen_ = 0;

  void TakeMessages() {
    for (; messagesSeen_ < ui_.messages.size(); ++messagesSeen_)
      events_.push_back(ui_.messages[messagesSeen_].text);
  }
  void Announce(EncryptionRequest& request) {
    request.onEncrypted = [this](const EncryptedFile& file) {
      TakeMessages();
      // Announced only once the container is whole in its place.
      EXPECT_NO_FATAL_FAILURE(OpenSlotAs(file.output, Alice()));
      EXPECT_FALSE(HasStagedName(file.output.parent_path()));
      events_.push_back(file.output.filename().string());
    };
  }
};

// Small files are committed together: when the first container is announced, the others of its
// batch are in place already; the progress never counts a file as done before its container is
// in place.
TEST_F(BatchedEncryptionTest, AContainerIsAnnouncedOnlyOnceItsBatchIsInPlace) {
  std::vector<std::filesystem::path> inputs;
  for (const char* name : {"1.txt", "2.txt", "3.txt"})
    inputs.push_back(WriteInput(name, PatternBytes(100, 70)));
  ui_.onProgress = [&](const std::string&) {
    const uint64_t filesDone = ui_.progressSteps.back().first / CJobProgress::kStepsPerFile;
    size_t inPlace = 0;
    for (const auto& input : inputs) inPlace += std::filesystem::exists(input.string() + ".zqf");
    EXPECT_LE(filesDone, inPlace) << ui_.progressTexts.back();
  };
  EncryptionRequest request = RequestFrom(Alice(), inputs, {Alice().publicKey});
  request.onEncrypted = [&](const EncryptedFile& file) {
    for (const auto& input : inputs) EXPECT_TRUE(std::filesystem::exists(input.string() + ".zqf"));
    events_.push_back(file.output.filename().string());
  };
  const EncryptionResult result = Encrypt(request);
  EXPECT_EQ(result.encryptedCount, 3u);
  EXPECT_EQ(events_, (std::vector<std::string>{"1.txt.zqf", "2.txt.zqf", "3.txt.zqf"}));
  EXPECT_EQ(ui_.progressSteps.back().first, 3 * CJobProgress::kStepsPerFile);
}

// More files than one batch holds, one of them refused and one that cannot be put in place: the
// user learns of every file in the input order, across batches committed in the background.
TEST_F(BatchedEncryptionTest, ReportsKeepTheInputOrderAcrossBatches) {
  const size_t count = CCommitBatch::kMaxFiles + 40;
  std::vector<std::filesystem::path> inputs;
  for (size_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03zu.txt", i);
    inputs.push_back(WriteInput(name, PatternBytes(20, static_cast<uint8_t>(i))));
  }
  const size_t blocked = 100, refused = CCommitBatch::kMaxFiles + 20;
  std::filesystem::create_directory(inputs[blocked].string() + ".zqf");
  inputs[refused] = WriteInput("g.zqf", {1, 2, 3});
  EncryptionRequest request = RequestFrom(Alice(), inputs, {Alice().publicKey});
  request.askOverwrite = false;
  request.reportCount = false;
  Announce(request);
  const EncryptionResult result = Encrypt(request);
  TakeMessages();

  std::vector<std::string> expected;
  for (size_t i = 0; i < count; ++i) {
    if (i == blocked)
      expected.push_back(TrFormat(TextId::FileWriteFailedCause,
                                  (inputs[i].string() + ".zqf").c_str(), std::strerror(EISDIR)));
    else if (i == refused)
      expected.push_back(TrFormat(TextId::EncryptAlreadyEncrypted, inputs[i].c_str()));
    else
      expected.push_back(inputs[i].filename().string() + ".zqf");
  }
  EXPECT_EQ(events_, expected);
  EXPECT_EQ(result.encryptedCount, count - 2);
  EXPECT_FALSE(HasStagedName(dir_.path()));
}

// A file of a batch that cannot be put in place is failed with its container's name and the
// cause; it keeps its plaintext and leaves no part of a container, while the files around it
// are encrypted and wiped.
TEST_F(BatchedEncryptionTest, AFileWhoseCommitFailsIsReportedAndKeepsItsPlaintext) {
  std::vector<std::filesystem::path> inputs;
  for (const char* name : {"1.txt", "2.txt", "3.txt"})
    inputs.push_back(WriteInput(name, PatternBytes(300, 72)));
  const auto blocked = dir_ / "2.txt.zqf";
  std::filesystem::create_directory(blocked);
  EncryptionRequest request = RequestFrom(Alice(), inputs, {Alice().publicKey});
  request.askOverwrite = false;
  request.reportCount = false;
  request.deletePlaintexts = true;
  request.wipeWithoutAsking = true;
  Announce(request);
  const EncryptionResult result = Encrypt(request);
  TakeMessages();

  const std::string failure =
      TrFormat(TextId::FileWriteFailedCause, blocked.c_str(), std::strerror(EISDIR));
  EXPECT_EQ(events_, (std::vector<std::string>{"1.txt.zqf", failure, "3.txt.zqf"}));
  EXPECT_EQ(result.files[1].status, Status::Failed);
  EXPECT_EQ(result.files[1].reason, failure);
  EXPECT_FALSE(result.files[1].wiped);
  EXPECT_TRUE(ReadAll(inputs[1]) == PatternBytes(300, 72));
  EXPECT_TRUE(std::filesystem::is_empty(blocked));
  EXPECT_TRUE(result.files[0].wiped);
  EXPECT_TRUE(result.files[2].wiped);
  EXPECT_EQ(FolderNames(dir_.path()),
            (std::vector<std::string>{"1.txt.zqf", "2.txt", "2.txt.zqf", "3.txt.zqf"}));
}

// A cancel while a file is enciphered, with the files before it finished and waiting for their
// batch: those are put in place whole and announced in order, the file being enciphered leaves
// nothing, the rest are not started, and no staged file is left.
TEST_F(BatchedEncryptionTest, ACancelMidBatchLeavesOnlyWholeContainers) {
  std::vector<std::filesystem::path> inputs;
  for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"})
    inputs.push_back(WriteInput(name, PatternBytes(5000, 71)));
  ui_.onProgress = [&](const std::string& status) {
    if (status == TrFormat(TextId::EncryptingFile, "3.txt")) ui_.cancel = true;
  };
  EncryptionRequest request = RequestFrom(Alice(), inputs, {Alice().publicKey});
  request.reportCount = false;
  Announce(request);
  const EncryptionResult result = Encrypt(request);
  TakeMessages();
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.encryptedCount, 2u);
  EXPECT_EQ(result.files[2].status, Status::NotDone);
  EXPECT_EQ(result.files[2].reason, Tr(TextId::OperationCancelled));
  EXPECT_EQ(events_, (std::vector<std::string>{"1.txt.zqf", "2.txt.zqf"}));
  EXPECT_EQ(FolderNames(dir_.path()), (std::vector<std::string>{"1.txt", "1.txt.zqf", "2.txt",
                                                                "2.txt.zqf", "3.txt", "4.txt"}));
}

}  // namespace
}  // namespace sorvane::test
