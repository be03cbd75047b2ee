/*
 * Builds the real key-backup operations from the selected key pair. EncryptForMaker runs the
 * encryption job for the maker's support key into a freshly created numbered folder of the outbox,
 * private to the owner. HandOverBackupMail gives the mail to the mail program, and WipeBackupFile
 * securely deletes a container and drops its send folder once it is empty. MakeKeyBackupOperations
 * binds these three as KeyBackupOperations. ClearBackupOutbox later wipes whatever the mail
 * program left behind.
 */
#include "backup/MakerHandOff.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/container/EncryptionJob.h"
#include "core/files/SecureDelete.h"
#include "core/keystore/BuiltInKeys.h"
#include "net/MapiMail.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Send folders are numbered; this many are tried before giving up.
constexpr int kMaxSendFolders = 10000;

// A new, empty folder of the outbox for one container, private to the user.
std::optional<fs::path> NewSendFolder(const fs::path& appFolder) {
  const fs::path outbox = BackupOutboxFolder(appFolder);
  std::error_code ec;
  fs::create_directories(outbox, ec);
  if (ec || !fs::is_directory(outbox, ec)) return std::nullopt;
  // owner_all with replace leaves the owner full access and takes every right from group and
  // others.
  fs::permissions(outbox, fs::perms::owner_all, fs::perm_options::replace, ec);
  // The lowest number not yet present is taken: with folders 1 and 3 in place, the next call makes
  // 2.
  for (int n = 1; n <= kMaxSendFolders; ++n) {
    const fs::path folder = outbox / std::to_string(n);
    // create_directory is false for an existing folder: only a fresh one is taken.
    if (fs::create_directory(folder, ec) && !ec) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return folder;
    }
  }
  // Reached when every number up to kMaxSendFolders exists or could not be created.
  return std::nullopt;
}

bool IsSendFolder(const fs::path& appFolder, const fs::path& folder) {
  // Only a direct child of the outbox counts, so WipeBackupFile never removes a folder anywhere
  // else.
  return !folder.empty() && folder.parent_path() == BackupOutboxFolder(appFolder);
}

void RemoveIfEmpty(const fs::path& folder) {
  std::error_code ec;
  // A folder that still holds a file, or that cannot be examined, stays.
  if (fs::is_directory(folder, ec) && fs::is_empty(folder, ec)) fs::remove(folder, ec);
}

}  // namespace

MakerHandOffSetup MakerHandOffFor(CKeyManager& keys, const fs::path& appFolder, MailSettings mail) {
  // Personal data is read only when both name and mail are empty; either one being set counts as
  // already loaded.
  if (keys.OwnerName().empty() && keys.OwnerMail().empty()) keys.ReadPersonalData();
  MakerHandOffSetup setup;
  setup.appFolder = appFolder;
  setup.ownPublicKey = keys.PublicKeyPath();
  setup.ownPrivateKey = keys.PrivateKeyPath();
  setup.ownName = keys.OwnerName();
  setup.ownMail = keys.OwnerMail();
  setup.mail = std::move(mail);
  return setup;
}

fs::path BackupOutboxFolder(const fs::path& appFolder) {
  return appFolder / kBackupOutboxFolderName;
}

std::optional<fs::path> EncryptForMaker(IUserInterface& ui, const MakerHandOffSetup& setup,
                                        const fs::path& file) {
  // Both key files are checked before any folder is made, so a missing pair leaves no empty send
  // folder.
  if (!IsRegularFile(setup.ownPublicKey) || !IsRegularFile(setup.ownPrivateKey)) {
    ui.Error(Tr(TextId::KeyBackupNoOwnKeyPair));
    return std::nullopt;
  }
  const std::optional<fs::path> folder = NewSendFolder(setup.appFolder);
  if (!folder) {
    const std::string name = BackupOutboxFolder(setup.appFolder).string();
    ui.Error(TrFormat(TextId::KeyBackupOutboxFailed, name.c_str()));
    return std::nullopt;
  }

  EncryptionRequest request;
  request.recipientSource = RecipientSource::MakerSupportKey;
  request.showFileCount = false;
  // The backup reports what became of the half itself; a count of one encrypted file would
  // only puzzle the user.
  request.reportCount = false;
  request.promptsOn = false;
  request.inputs = {file};
  // The maker key comes from the built-in image; the path under the application folder is the name
  // it goes by.
  request.recipients.push_back(RecipientKey::FromImage(setup.appFolder / kMakerKeyFileName,
                                                       BuiltInPublicKeyFile(kMakerSupportKeyId)));
  request.ownPublicKey = setup.ownPublicKey;
  request.ownPrivateKey = setup.ownPrivateKey;
  request.ownName = setup.ownName;
  request.ownMail = setup.ownMail;
  request.destinationFolder = *folder;

  CEncryptionJob job(ui);
  const EncryptionResult result = job.Run(request);
  // Success needs exactly one output, marked Encrypted, that exists as a regular file; anything
  // else yields nullopt.
  if (result.files.size() == 1 && result.files[0].status == EncryptedFile::Status::Encrypted &&
      IsRegularFile(result.files[0].output)) {
    return result.files[0].output;
  }
  // The job told the user why and left nothing behind.
  RemoveIfEmpty(*folder);
  return std::nullopt;
}

MailHandOff HandOverBackupMail(IUserInterface& ui, const MailSettings& settings,
                               const BackupMail& mail) {
  CMapiMail mapi(ui, settings);
  mapi.Clear();
  // An unusable mailbox leaves the mail without recipient: the user fills it in.
  mapi.AddRecipient(mail.recipient, CMapiMail::kTo);
  for (const fs::path& file : mail.attachments) {
    // An AddAttachment return of 0 counts as failure; the mail is not sent.
    if (mapi.AddAttachment(file) == 0) {
      const std::string name = file.string();
      ui.Error(TrFormat(TextId::KeyBackupAttachmentMissing, name.c_str()));
      return MailHandOff::Failed;
    }
  }
  mapi.Send(mail.subject, mail.body, true);
  // Send's return value is not used; the outcome read afterwards decides the result.
  const CMapiMail::Outcome outcome = mapi.LastOutcome();
  mapi.Clear();
  // Only a hand-over or a saved draft counts; None and Failed both end as MailHandOff::Failed.
  switch (outcome) {
    case CMapiMail::Outcome::HandedToMailProgram:
      return MailHandOff::HandedOver;
    case CMapiMail::Outcome::SavedAsDraft:
      return MailHandOff::Stored;
    case CMapiMail::Outcome::None:
    case CMapiMail::Outcome::Failed:
      break;
  }
  return MailHandOff::Failed;
}

bool WipeBackupFile(const fs::path& appFolder, const fs::path& file) {
  // When the wipe fails the folder is left as it is and false is returned.
  if (!WipeFile(file)) return false;
  if (IsSendFolder(appFolder, file.parent_path())) RemoveIfEmpty(file.parent_path());
  return true;
}

KeyBackupOperations MakeKeyBackupOperations(IUserInterface& ui, MakerHandOffSetup setup) {
  KeyBackupOperations operations;
  // setup is copied into each lambda, so the operations outlive the caller's setup, while ui is
  // captured by reference and must outlive them.
  operations.encryptForMaker = [&ui, setup](const fs::path& file) {
    return EncryptForMaker(ui, setup, file);
  };
  operations.sendMail = [&ui, settings = setup.mail](const BackupMail& mail) {
    return HandOverBackupMail(ui, settings, mail);
  };
  operations.wipe = [appFolder = setup.appFolder](const fs::path& file) {
    return WipeBackupFile(appFolder, file);
  };
  return operations;
}

std::vector<fs::path> ClearBackupOutbox(const fs::path& appFolder, std::vector<fs::path>& failed) {
  std::vector<fs::path> wiped;
  const fs::path outbox = BackupOutboxFolder(appFolder);
  std::error_code ec;
  // With no outbox nothing is wiped; failed is only appended to, never cleared.
  if (!fs::is_directory(outbox, ec)) return wiped;
  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(outbox, ec)) {
    // Only the send folders this program makes; a link is never followed.
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) folders.push_back(entry.path());
  }
  // directory_iterator gives no fixed order; sorting makes wiped and failed list paths
  // deterministically.
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    std::vector<fs::path> files;
    // Every entry of a send folder is wiped, whatever its kind; a folder that cannot be listed
    // gives no files.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      if (WipeFile(file)) {
        wiped.push_back(file);
      } else {
        failed.push_back(file);
      }
    }
    // A folder still holding a file that could not be wiped stays in place.
    RemoveIfEmpty(folder);
  }
  return wiped;
}

}  // namespace sorvane
