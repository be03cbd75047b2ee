/*
 * Runs the work folder's encrypt and decrypt transitions on request. Both first go through
 * Prepare, which loads the session, takes the named folder or else the settings' destPath2,
 * requires an own public key, and fills the setup with the absolute folder and the key pair's
 * paths. Any status other than Ran from Prepare is returned as is. Decrypt also needs both key
 * files present and the selected key list folder open, so the senders of the containers can be
 * matched. A missing folder reported by CWorkFolder is shown as an error.
 */
#include "usecases/WorkFolderRun.h"

#include <system_error>

#include "core/common/UserInterface.h"
#include "core/container/KeyStoreSenderDirectory.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;
using Outcome = WorkFolderReport::Outcome;

namespace {

// If fs::absolute fails, the text is kept as given. Either way it is normalized, so "a/./b/../c"
// becomes "a/c".
fs::path Absolute(const std::string& text) {
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(text), ec);
  if (ec) path = fs::path(text);
  return path.lexically_normal();
}

}  // namespace

bool WorkFolderOutcome::Succeeded() const { return status == Status::Ran && report.Complete(); }

WorkFolderOutcome CWorkFolderRun::Prepare(const std::string& folder, WorkFolderSetup& setup) {
  WorkFolderOutcome outcome;
  if (session_.Load() != SessionStatus::Open) {
    outcome.status = WorkFolderOutcome::Status::SessionFailed;
    return outcome;
  }
  // An empty folder argument falls back to the settings' work folder; when that is empty too, the
  // result is NoFolder.
  const std::string folderText = folder.empty() ? session_.Store().Values().destPath2 : folder;
  if (folderText.empty()) {
    outcome.status = WorkFolderOutcome::Status::NoFolder;
    return outcome;
  }
  if (!session_.Keys().HasOwnPublicKey()) {
    ui_.Warn(Tr(TextId::NoKeySetYet));
    outcome.status = WorkFolderOutcome::Status::NoKeyPair;
    return outcome;
  }
  setup.folder = Absolute(folderText);
  setup.publicKey = session_.Keys().PublicKeyPath();
  setup.privateKey = session_.Keys().PrivateKeyPath();
  outcome.folder = setup.folder;
  return outcome;
}

CWorkFolder::SaveSettings CWorkFolderRun::SaveSettings() {
  // A notice's check box is written at once.
  return [this]() {
    const fs::path settingsFile = session_.SettingsFile();
    if (session_.Store().Save(settingsFile)) return true;
    ui_.Error(TrFormat(TextId::KeySetSettingsWriteFailed, settingsFile.string().c_str()));
    return false;
  };
}

WorkFolderOutcome CWorkFolderRun::Encrypt(const std::string& folder) {
  WorkFolderSetup setup;
  WorkFolderOutcome outcome = Prepare(folder, setup);
  if (outcome.status != WorkFolderOutcome::Status::Ran) return outcome;
  CWorkFolder workFolder(ui_, session_.Store().Values(), setup, SaveSettings());
  outcome.report = workFolder.EncryptWorkFolder();
  if (outcome.report.outcome == Outcome::FolderMissing) {
    ui_.Error(TrFormat(TextId::FileNotFound, setup.folder.string().c_str()));
  }
  return outcome;
}

WorkFolderOutcome CWorkFolderRun::Decrypt(const std::string& folder) {
  WorkFolderSetup setup;
  WorkFolderOutcome outcome = Prepare(folder, setup);
  if (outcome.status != WorkFolderOutcome::Status::Ran) return outcome;
  // Decryption needs the key medium: the key pair's two files.
  std::error_code ec;
  // With an error code, is_regular_file returns false when the check fails, so an unreadable path
  // also gives KeyPairMissing.
  if (!fs::is_regular_file(setup.publicKey, ec) || !fs::is_regular_file(setup.privateKey, ec)) {
    outcome.status = WorkFolderOutcome::Status::KeyPairMissing;
    return outcome;
  }
  // The key store with its key list folder open, for matching the senders of the containers.
  if (session_.OpenSelected() != SessionStatus::Open) {
    outcome.status = WorkFolderOutcome::Status::SessionFailed;
    return outcome;
  }
  // senders is declared before workFolder, so it outlives the pointer that workFolder holds to it.
  CKeyStoreSenderDirectory senders(session_.Keys());
  CWorkFolder workFolder(ui_, session_.Store().Values(), setup, SaveSettings(), &senders);
  outcome.report = workFolder.KeyMediumPresent();
  if (outcome.report.outcome == Outcome::FolderMissing) {
    ui_.Error(TrFormat(TextId::FileNotFound, setup.folder.string().c_str()));
  }
  return outcome;
}

}  // namespace sorvane::usecases
