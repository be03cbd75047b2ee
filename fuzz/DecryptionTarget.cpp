// The whole decryption: the fuzzer's bytes are a container in a folder of its own, opened by the
// decryption job with a fixed key pair (slot search, slot tails, the arithmetic route, the
// history, the sender block, output naming) into an output folder. Whatever the bytes are,
// nothing may be written outside the output folder (the key files stay as they were, no other
// file appears, nothing is left half-written), a container that was not decrypted is left
// exactly as it was (unless it had expired and was wiped), and a decrypted container gives
// one plaintext inside the output folder.
//
// The key pair and the seeds are the test-only reference containers of the test data: Bob's
// key opens report.bin.zqf (limit, history, auth-key slot) and note.txt.zqf; letter.txt.zqf is
// not his. The clock stands an hour after they were made, so that their limits have not run out.

#include <fstream>
#include <system_error>

#include "core/common/UserInterface.h"
#include "core/container/DecryptionJob.h"
#include "core/container/SenderDirectory.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputFile.h"
#include "platform/Clock.h"
#include "platform/SystemTime.h"

namespace sorvane::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kData = SORVANE_FUZZ_REFERENCE_DATA;

// Answers every question the way that lets the job go furthest without a person.
class SilentUserInterface : public IUserInterface {
 public:
  void ShowMessage(const std::string&, MessageKind) override {}
  bool ShowMessageWithCheck(const std::string&, const std::string&, MessageKind) override {
    return false;
  }
  bool AskYesNo(const std::string&) override { return true; }
  int AskChoice(const std::string&, const std::string&, const std::vector<std::string>&) override {
    return -1;
  }
  std::optional<fs::path> ChooseFile(const FileChoice&) override { return std::nullopt; }
  void Progress(uint64_t, uint64_t, const std::string&) override {}
};

// Knows every sender and finds its data changed, so that the update is offered; changes nothing.
class DifferingSenders : public ISenderDirectory {
 public:
  Match MatchSender(const ContainerSender&) override { return Match::Differs; }
  int UpdateSender(const ContainerSender&) override { return kNothingDone; }
};

// The local time the job sees while one input runs.
class FixedClock : public IClock {
 public:
  FixedClock() {
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 1;
    st.wDay = 15;
    st.wHour = 13;
    now_ = TimeTFromSystemTime(st);
    previous_ = SetCurrentClock(this);
  }
  ~FixedClock() override { SetCurrentClock(previous_); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
  std::time_t Now() const override { return now_; }
  SYSTEMTIME LocalNow() const override { return SystemTimeFromTimeT(now_); }
  uint32_t TickCount() const override { return 1000; }

 private:
  std::time_t now_ = 0;
  IClock* previous_ = nullptr;
};

// The folder of the process's runs, made once: the key pair, then per input a container folder
// and an output folder made afresh.
struct Workspace {
  Workspace() {
    fs::create_directory(root / "keys");
    fs::copy_file(kData / "TestOnlyBob.vpub", publicKey);
    fs::copy_file(kData / "TestOnlyBobPrivate.vpri", privateKey);
    publicImage = FileBytes(publicKey);
    privateImage = FileBytes(privateKey);
  }
  ScratchFolder root;
  fs::path publicKey = root / "keys/TestOnlyBob.vpub";
  fs::path privateKey = root / "keys/TestOnlyBobPrivate.vpri";
  fs::path box = root / "box";
  fs::path out = root / "out";
  std::vector<uint8_t> publicImage;
  std::vector<uint8_t> privateImage;
};

Workspace& TheWorkspace() {
  static Workspace workspace;
  return workspace;
}

bool Fail(std::string& violation, const std::string& what) {
  violation = what;
  return false;
}

bool RunDecryption(const uint8_t* data, size_t size, std::string& violation) {
  Workspace& w = TheWorkspace();
  std::error_code ec;
  fs::remove_all(w.box, ec);
  fs::remove_all(w.out, ec);
  fs::create_directory(w.box);
  fs::create_directory(w.out);
  const fs::path container = w.box / "input.zqf";
  const std::vector<uint8_t> input(data, data + size);
  std::ofstream(container, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  FixedClock clock;
  SilentUserInterface ui;
  DifferingSenders senders;
  DecryptionRequest request;
  request.containers = {container};
  request.publicKeyFile = w.publicKey;
  request.privateKeyFile = w.privateKey;
  request.destinationFolder = w.out;
  request.directMode = true;  // records history when the container keeps one
  request.keepStoredNames = true;
  CDecryptionJob job(ui, &senders);
  const DecryptionResult result = job.Run(request);

  if (result.containers.size() != 1) return Fail(violation, "one result per container");
  const DecryptedContainer& item = result.containers[0];
  // Nothing but the three folders under the root; the key files unchanged.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(w.root / ".")) {
    ++entries;
    const std::string name = entry.path().filename().string();
    if (name != "keys" && name != "box" && name != "out")
      return Fail(violation, "written beside the folders: " + name);
  }
  if (entries != 3) return Fail(violation, "a folder is missing");
  if (FileBytes(w.publicKey) != w.publicImage || FileBytes(w.privateKey) != w.privateImage)
    return Fail(violation, "a key file changed");
  size_t keyFiles = 0;
  for (const auto& entry : fs::directory_iterator(w.root / "keys")) {
    (void)entry;
    ++keyFiles;
  }
  if (keyFiles != 2) return Fail(violation, "a file appeared among the keys");
  // The container folder holds the container alone (or nothing once it was wiped).
  for (const auto& entry : fs::directory_iterator(w.box)) {
    if (entry.path() != container)
      return Fail(violation, "written beside the container: " + entry.path().string());
  }
  const bool containerThere = fs::exists(container);
  if (!containerThere && !item.expiredAndWiped) return Fail(violation, "container vanished");
  // The output folder: one plain file for a decrypted container, none otherwise.
  size_t outputs = 0;
  for (const auto& entry : fs::directory_iterator(w.out)) {
    ++outputs;
    if (!entry.is_regular_file() || entry.is_symlink())
      return Fail(violation, "not a plain file: " + entry.path().string());
    if (item.status != DecryptedContainer::Status::Done || entry.path() != item.output)
      return Fail(violation, "left in the output folder: " + entry.path().string());
  }
  if (item.status == DecryptedContainer::Status::Done) {
    if (outputs != 1) return Fail(violation, "decrypted without a plaintext");
    if (item.output.parent_path() != w.out) return Fail(violation, "plaintext outside the folder");
  } else if (!item.expiredAndWiped && FileBytes(container) != input) {
    return Fail(violation, "a container that was not decrypted changed");
  }
  return true;
}

std::vector<std::vector<uint8_t>> DecryptionSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* name : {"report.bin.zqf", "note.txt.zqf", "letter.txt.zqf"})
    seeds.push_back(FileBytes(kData / name));
  return seeds;
}

}  // namespace

const FuzzTarget kDecryptionTarget = {"decryption", RunDecryption, DecryptionSeeds};

}  // namespace sorvane::fuzz
