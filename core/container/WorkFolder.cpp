/*
 * Keeps a work folder encrypted while the key medium is absent and decrypted while it is present.
 * OnKeyMediumChange picks KeyMediumPresent or KeyMediumAbsent from whether both key files exist.
 * The decrypted_ and reencrypted_ flags make each direction run once per change, and processing_
 * refuses any run that starts while one is active. Encrypt runs an encryption job with the own
 * public key as sole recipient, then wipes only the completed plaintexts. Decrypt runs a
 * decryption job over the folder's containers and removes them unless zqfKeep is set. Every run
 * returns a WorkFolderReport.
 */
#include "core/container/WorkFolder.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/common/UserInterface.h"
#include "core/container/DecryptionJob.h"
#include "core/container/EncryptionJob.h"
#include "core/container/JobProgress.h"
#include "core/container/OwnKeys.h"
#include "core/container/RecipientKey.h"
#include "core/files/FolderCollector.h"
#include "core/files/WipeReport.h"
#include "platform/FileProbe.h"
#include "settings/Settings.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using Outcome = WorkFolderReport::Outcome;

std::string Upper(std::string text) {
  // Casting to unsigned char keeps toupper defined for bytes above 0x7F.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// IsContainer tests the end of the whole name ("a.b.Zqf" counts); IsPrivateKey tests only the last
// extension.
bool IsContainer(const fs::path& file) { return EndsWith(Upper(file.filename().string()), ".ZQF"); }
bool IsPrivateKey(const fs::path& file) { return Upper(file.extension().string()) == ".VPRI"; }

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // An empty b, a missing file or any error gives false, so an unset public key excludes nothing.
  return !b.empty() && fs::equivalent(a, b, ec) && !ec;
}

// Passes everything to the real interface; the job's progress (in thousandths of a file) becomes
// the folder's EncryptingFolderCount.
class FolderProgressUi : public IUserInterface {
 public:
  explicit FolderProgressUi(IUserInterface& inner) : inner_(inner) {}

  void ShowMessage(const std::string& text, MessageKind kind) override {
    inner_.ShowMessage(text, kind);
  }
  bool ShowMessageWithCheck(const std::string& text, const std::string& checkLabel,
                            MessageKind kind) override {
    return inner_.ShowMessageWithCheck(text, checkLabel, kind);
  }
  bool AskYesNo(const std::string& text) override { return inner_.AskYesNo(text); }
  int AskChoice(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) override {
    return inner_.AskChoice(title, text, buttons);
  }
  std::optional<fs::path> ChooseFile(const FileChoice& request) override {
    return inner_.ChooseFile(request);
  }
  std::optional<fs::path> ChooseFileWithCheck(const FileChoice& request, bool& ticked) override {
    return inner_.ChooseFileWithCheck(request, ticked);
  }
  // Total 0 is the indeterminate state and passes through unchanged.
  void Progress(uint64_t done, uint64_t total, const std::string& status) override {
    if (total == 0) {
      inner_.Progress(done, total, status);
      return;
    }
    const uint64_t files = total / CJobProgress::kStepsPerFile;
    // For 3 files, halfway through the second one this gives 1 + 1 = 2 of 3. At done == total it
    // would give 4, so min holds it at 3.
    const uint64_t current = std::min(done / CJobProgress::kStepsPerFile + 1, files);
    inner_.Progress(done, total,
                    TrFormat(TextId::EncryptingFolderCount, static_cast<int>(current),
                             static_cast<int>(files)));
  }
  bool CancelRequested() override { return inner_.CancelRequested(); }

 private:
  IUserInterface& inner_;
};

// Sets a flag for the lifetime of the object.
class FlagGuard {
 public:
  // The destructor clears the flag on every return path, so an early return cannot leave the
  // folder marked busy.
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

WorkFolderReport Report(Outcome outcome) {
  WorkFolderReport report;
  report.outcome = outcome;
  return report;
}

}  // namespace

// Done counts as complete only when every problem list is empty. NotNeeded, Empty and Declined are
// complete unless some folder was unreadable. The other outcomes are never complete.
bool WorkFolderReport::Complete() const {
  switch (outcome) {
    case Outcome::Done:
      return readOnly.empty() && inUse.empty() && notEncrypted.empty() && wipeFailed.empty() &&
             notDecrypted.empty() && removeFailed.empty() && unreadableFolders.empty();
    case Outcome::NotNeeded:
    case Outcome::Empty:
    case Outcome::Declined:
      return unreadableFolders.empty();
    case Outcome::Busy:
    case Outcome::FolderMissing:
    case Outcome::KeysUnavailable:
    case Outcome::Stopped:
      return false;
  }
  // Reached only for a value outside the listed outcomes.
  return false;
}

CWorkFolder::CWorkFolder(IUserInterface& ui, Settings& settings, WorkFolderSetup setup,
                         SaveSettings saveSettings, ISenderDirectory* senders)
    : ui_(ui),
      settings_(settings),
      setup_(std::move(setup)),
      saveSettings_(std::move(saveSettings)),
      senders_(senders) {}

CWorkFolder::~CWorkFolder() = default;

bool CWorkFolder::KeyPairPresent() const {
  std::error_code ec;
  // Serves as the test for the key medium being present; empty paths count as absent.
  return !setup_.publicKey.empty() && !setup_.privateKey.empty() &&
         fs::is_regular_file(setup_.publicKey, ec) && fs::is_regular_file(setup_.privateKey, ec);
}

// The members are replaced only when both files read and the public image checks out, so a failed
// reload keeps the earlier keys.
bool CWorkFolder::LoadKeys() {
  std::vector<uint8_t> publicImage;
  SecureBuffer privateImage;
  if (!OwnKeys::ReadKeyFile(setup_.publicKey, publicImage) || !IsPublicKeyFileImage(publicImage) ||
      !OwnKeys::ReadKeyFile(setup_.privateKey, privateImage) || privateImage.empty())
    return false;
  publicImage_ = std::move(publicImage);
  privateImage_ = std::move(privateImage);
  return true;
}

WorkFolderReport CWorkFolder::EncryptWorkFolder() {
  // Unlike KeyMediumAbsent, this does not check reencrypted_, so an explicit request always runs.
  if (processing_) return Report(Outcome::Busy);
  FlagGuard busy(processing_);
  return Encrypt();
}

WorkFolderReport CWorkFolder::OnKeyMediumChange() {
  // Any value other than 1 turns the medium-driven runs off.
  if (settings_.encAndDec != 1) return Report(Outcome::NotNeeded);
  return KeyPairPresent() ? KeyMediumPresent() : KeyMediumAbsent();
}

WorkFolderReport CWorkFolder::KeyMediumPresent() {
  if (processing_) return Report(Outcome::Busy);
  // This stays set until Encrypt clears it, so repeated change notices while the medium is in
  // decrypt only once.
  if (decrypted_) return Report(Outcome::NotNeeded);
  FlagGuard busy(processing_);
  return Decrypt();
}

WorkFolderReport CWorkFolder::KeyMediumAbsent() {
  if (processing_) return Report(Outcome::Busy);
  if (reencrypted_) return Report(Outcome::NotNeeded);
  FlagGuard busy(processing_);
  return Encrypt();
}

bool CWorkFolder::FolderThere() {
  std::error_code ec;
  if (!setup_.folder.empty() && fs::is_directory(setup_.folder, ec)) {
    missingReported_ = false;
    return true;
  }
  // Warns once per stretch of absence; finding the folder again re-arms the warning.
  if (!missingReported_) {
    ui_.Warn(Tr(TextId::WorkFolderMissing));
    missingReported_ = true;
  }
  return false;
}

bool CWorkFolder::Collect(std::vector<fs::path>& files, WorkFolderReport& report) {
  files.clear();
  CFolderCollector collector(&ui_);
  const bool finished = collector.Collect(setup_.folder, true, files);
  // Unreadable folders and the count are recorded even when the run stops here.
  report.unreadableFolders = collector.UnreadableFolders();
  report.collected = files.size();
  if (!finished) {  // the user asked to stop
    report.outcome = Outcome::Stopped;
    report.cancelled = true;
    return false;
  }
  if (files.empty()) {
    ui_.Inform(Tr(TextId::WorkFolderEmpty));
    report.outcome = Outcome::Empty;
    return false;
  }
  return true;
}

void CWorkFolder::Save() {
  if (saveSettings_) saveSettings_();
}

void CWorkFolder::TakeOutUnusable(std::vector<fs::path>& files, WorkFolderReport& report) {
  // The list is walked from the end, as the notices come in that order; what is taken out is
  // reported in list order.
  std::vector<bool> takenOut(files.size(), false);
  // i-- > 0 visits 2, 1, 0 for three files and stops without wrapping the unsigned index.
  for (size_t i = files.size(); i-- > 0;) {
    const fs::path& file = files[i];
    // Read-only is tested first, so a read-only file that is also open elsewhere is listed only as
    // read-only.
    if (IsReadOnly(file)) {
      takenOut[i] = true;
      report.readOnly.push_back(file);
      if (settings_.stopDlg != 1 &&
          ui_.ShowMessageWithCheck(Tr(TextId::WorkFolderReadOnlyFile), Tr(TextId::DoNotShowAgain),
                                   MessageKind::Warning)) {
        // Ticking the box stores the setting and saves at once, so the notice stays off after a
        // crash.
        settings_.stopDlg = 1;
        Save();
      }
    } else if (IsHeldOpenByOtherProgram(file)) {
      takenOut[i] = true;
      report.inUse.push_back(file);
      if (settings_.autoEncComplusion != 1 &&
          ui_.ShowMessageWithCheck(Tr(TextId::WorkFolderFileInUse), Tr(TextId::DoNotShowAgain),
                                   MessageKind::Warning)) {
        settings_.autoEncComplusion = 1;
        Save();
      }
    }
  }
  // The lists were filled back to front; reversing restores list order.
  std::reverse(report.readOnly.begin(), report.readOnly.end());
  std::reverse(report.inUse.begin(), report.inUse.end());
  std::vector<fs::path> kept;
  kept.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (!takenOut[i]) kept.push_back(std::move(files[i]));
  }
  files = std::move(kept);
}

WorkFolderReport CWorkFolder::Encrypt() {
  // Whatever the outcome, the folder now counts as re-encrypted: the medium's removal does not
  // start a second run, and the medium's return decrypts again.
  reencrypted_ = true;
  // Clearing this lets the medium's next arrival decrypt again.
  decrypted_ = false;

  WorkFolderReport report;
  if (!FolderThere()) {
    report.outcome = Outcome::FolderMissing;
    return report;
  }
  // Total 0 shows the status without a count until the file list is known.
  ui_.Progress(0, 0, Tr(TextId::EncryptInProgress));
  std::vector<fs::path> files;
  if (!Collect(files, report)) return report;
  // Existing containers, private keys and the own public-key file are never encrypted.
  files.erase(std::remove_if(files.begin(), files.end(),
                             [this](const fs::path& f) {
                               return IsContainer(f) || IsPrivateKey(f) ||
                                      SameFile(f, setup_.publicKey);
                             }),
              files.end());
  // The question counts files before read-only and in-use files are taken out.
  if (files.size() > kLargeFolderFileCount && !ui_.AskYesNo(Tr(TextId::WorkFolderTooManyFiles))) {
    report.outcome = Outcome::Declined;
    return report;
  }
  TakeOutUnusable(files, report);
  // Everything may have been taken out; the outcome is Done, but Complete() reports false because
  // the lists are not empty.
  if (files.empty()) {
    report.outcome = Outcome::Done;
    return report;
  }

  // Keys held from an earlier load are reused. Otherwise they are read now, which fails if the
  // medium is gone and Decrypt never loaded them.
  if (!HoldsKeys() && !LoadKeys()) {
    ui_.Error(TrFormat(TextId::OwnPrivateKeyOpenFailed, setup_.privateKey.string().c_str()));
    report.outcome = Outcome::KeysUnavailable;
    return report;
  }
  EncryptionRequest request = EncryptionRequest::Unattended();
  request.inputs = files;
  // The own public key is the only recipient, so only this key pair can open the containers.
  request.recipients.push_back(RecipientKey::FromImage(setup_.publicKey, publicImage_));
  request.ownPublicKey = setup_.publicKey;
  request.ownPrivateKey = setup_.privateKey;
  request.ownPublicKeyImage = publicImage_;
  request.ownPrivateKeyImage = privateImage_;
  request.deletePlaintexts = false;  // wiped below, only where the container was completed

  FolderProgressUi progressUi(ui_);
  CEncryptionJob job(progressUi);
  const EncryptionResult result = job.Run(request);

  std::vector<fs::path> toWipe;
  // Only inputs with status Encrypted are wiped; every other status keeps its plaintext and is
  // listed.
  for (const EncryptedFile& file : result.files) {
    if (file.status == EncryptedFile::Status::Encrypted)
      toWipe.push_back(file.input);
    else
      report.notEncrypted.push_back(file.input);
  }
  report.encrypted = result.encryptedCount;
  for (size_t i = 0; i < toWipe.size(); ++i) {
    ui_.Progress(i, toWipe.size(), Tr(TextId::CliWipeProgress));
    if (WipeAndReport(ui_, toWipe[i])) {
      ++report.wiped;
    } else {
      report.wipeFailed.push_back(toWipe[i]);
    }
  }
  // Shows a full bar after the last wipe, since the loop reports only i of n before each file.
  if (!toWipe.empty()) ui_.Progress(toWipe.size(), toWipe.size(), Tr(TextId::CliWipeProgress));
  // A job that ended early is reported as Stopped, even though its completed files were wiped.
  report.outcome = result.ended ? Outcome::Stopped : Outcome::Done;
  report.cancelled = result.cancelled;
  return report;
}

WorkFolderReport CWorkFolder::Decrypt() {
  WorkFolderReport report;
  if (!FolderThere()) {
    report.outcome = Outcome::FolderMissing;
    return report;
  }
  // The flags change only once the folder is found, so a missing folder leaves decrypted_ false
  // and the next arrival tries again.
  decrypted_ = true;
  reencrypted_ = false;
  // The key stays in memory for the re-encryption after the medium has gone.
  LoadKeys();

  ui_.Progress(0, 0, Tr(TextId::DecryptInProgress));
  std::vector<fs::path> files;
  if (!Collect(files, report)) return report;
  // The question comes after collecting, so an empty folder is reported without asking.
  if (settings_.inquireUSB == 1 && !ui_.AskYesNo(Tr(TextId::AskDecryptOnUsbConnected))) {
    report.outcome = Outcome::Declined;
    return report;
  }

  DecryptionRequest request;
  for (const fs::path& file : files) {
    // Only container files are handed to the job; other files stay as they are.
    if (IsContainer(file)) request.containers.push_back(file);
  }
  report.containers = request.containers.size();
  if (request.containers.empty()) {
    report.outcome = Outcome::Done;
    return report;
  }
  request.publicKeyFile = setup_.publicKey;
  request.privateKeyFile = setup_.privateKey;
  request.keepStoredNames =
      true;  // each plaintext goes beside its container, under its stored name

  CDecryptionJob job(ui_, senders_);
  const DecryptionResult result = job.Run(request);
  const bool keep = settings_.zqfKeep == 1;
  for (const DecryptedContainer& item : result.containers) {
    if (item.status != DecryptedContainer::Status::Done) {
      std::error_code ec;
      // A container is listed as not decrypted only if it still exists; symlink_status also counts
      // a dangling link.
      if (fs::exists(fs::symlink_status(item.container, ec)))
        report.notDecrypted.push_back(item.container);
      continue;
    }
    ++report.decrypted;
    if (keep) continue;
    std::error_code ec;
    // Counts as removed only when remove returns true with no error code.
    if (fs::remove(item.container, ec) && !ec) {
      ++report.containersRemoved;
    } else {
      ui_.Error(TrFormat(TextId::WipeFailed, item.container.string().c_str()));
      report.removeFailed.push_back(item.container);
    }
  }
  report.outcome = result.stopped ? Outcome::Stopped : Outcome::Done;
  report.cancelled = result.cancelled;
  return report;
}

}  // namespace sorvane
