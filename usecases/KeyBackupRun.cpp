/*
 * Wires a key-store session to a CKeyBackup and to the repair mail for the front ends. Load must
 * come first: it opens the session, saves a newly made installation identifier and fills setup_
 * and handOff_. Backup builds the CKeyBackup lazily from those, so Create, SendMakerHalf and
 * RequestRepair work with what Load left. Each operation maps the backup's outcome onto a Result,
 * with the user's declining counted as success.
 */
#include "usecases/KeyBackupRun.h"

#include <string>
#include <utility>

#include "backup/HalfKeyFile.h"
#include "backup/HalfKeyPaths.h"
#include "backup/KeyRepair.h"
#include "core/common/UserInterface.h"
#include "net/MailSettings.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

CKeyBackupRun::CKeyBackupRun(IUserInterface& ui, fs::path appFolder)
    : ui_(ui), session_(ui, std::move(appFolder)) {}

CKeyBackupRun::~CKeyBackupRun() = default;

CKeyBackupRun::Status CKeyBackupRun::Load() {
  if (session_.Load() != SessionStatus::Open) return Status::SessionFailed;
  const fs::path settingsFile = session_.SettingsFile();
  // A newly created identifier is saved before it is used; if it cannot be saved, nothing further
  // is set up.
  if (session_.Store().InstallationIdCreated() && !session_.Store().Save(settingsFile)) {
    ui_.Error(TrFormat(TextId::CannotWriteFile, settingsFile.string().c_str()));
    return Status::SettingsNotSaved;
  }
  CKeyManager& keys = session_.Keys();
  setup_.appFolder = session_.AppFolder();
  setup_.installationId = session_.Store().Values().installationId;
  setup_.privateKeyFile = keys.PrivateKeyPath();
  setup_.recoveryMailbox = CurrentMailSettings().keyRecoveryMailbox;

  handOff_ = MakerHandOffFor(keys, session_.AppFolder(), CurrentMailSettings());
  return Status::Ready;
}

CKeyBackup& CKeyBackupRun::Backup() {
  // Built on first use from setup_ and handOff_, which Load fills, and kept for every later call.
  if (!backup_) {
    backup_ = std::make_unique<CKeyBackup>(ui_, setup_, MakeKeyBackupOperations(ui_, handOff_));
  }
  return *backup_;
}

std::filesystem::path CKeyBackupRun::FragmentPath() const {
  // An empty application folder gives an empty path instead of calling KeyFragmentPath.
  return setup_.appFolder.empty() ? fs::path() : KeyFragmentPath(setup_.appFolder);
}

CKeyBackupRun::Result CKeyBackupRun::Create() {
  CKeyBackup& backup = Backup();
  Result result;
  switch (backup.CreateBackup(true)) {
    case CreateBackupOutcome::Created:
    case CreateBackupOutcome::CreatedAndSent:
    case CreateBackupOutcome::PendingSent:
    case CreateBackupOutcome::PendingKept:
    // Declining to overwrite and keeping a pending half both count as success.
    case CreateBackupOutcome::OverwriteDeclined:
      result.succeeded = true;
      break;
    case CreateBackupOutcome::CreatedSendFailed:
    case CreateBackupOutcome::PendingSendFailed:
    case CreateBackupOutcome::Failed:
      break;
  }
  // A half path is reported only when the file exists after the attempt, so even a failed create
  // can show a half it left.
  if (PathExists(backup.Paths().userHalf)) result.userHalf = backup.Paths().userHalf;
  if (PathExists(backup.Paths().makerHalf)) result.makerHalf = backup.Paths().makerHalf;
  result.keptContainer = backup.KeptContainer();
  return result;
}

CKeyBackupRun::SendResult CKeyBackupRun::SendMakerHalf(const fs::path& half) {
  CKeyBackup& backup = Backup();
  SendResult sent;
  sent.half = half.empty() ? backup.Paths().makerHalf : half;
  const std::string name = sent.half.filename().string();
  const std::string userSuffix = kUserHalfSuffix;
  // The user's half is recognised two ways: this installation's user-half path, or any file name
  // ending in kUserHalfSuffix, e.g. a copy kept elsewhere.
  if ((!backup.Paths().userHalf.empty() && sent.half == backup.Paths().userHalf) ||
      (name.size() >= userSuffix.size() &&
       name.compare(name.size() - userSuffix.size(), userSuffix.size(), userSuffix) == 0)) {
    sent.check = HalfCheck::UserHalf;
    return sent;
  }
  // Only a readable half key is worth encrypting and mailing.
  CBigNum value;
  const HalfKeyStatus status =
      sent.half.empty() ? HalfKeyStatus::Missing : ReadHalfKeyFile(sent.half, value);
  if (status != HalfKeyStatus::Ok) {
    ui_.Error(HalfKeyStatusText(status, sent.half));
    sent.check = HalfCheck::Unreadable;
    return sent;
  }
  sent.result.succeeded = WasSent(backup.SendHalf(sent.half, HalfKeyKind::Backup));
  sent.result.keptContainer = backup.KeptContainer();
  return sent;
}

CKeyBackupRun::Result CKeyBackupRun::RequestRepair() {
  CKeyBackup& backup = Backup();
  Result result;
  switch (backup.RequestRepair()) {
    case RepairRequestOutcome::Sent:
    case RepairRequestOutcome::Declined:
      result.succeeded = true;
      break;
    case RepairRequestOutcome::HalfMissing:
    case RepairRequestOutcome::HalfDamaged:
    case RepairRequestOutcome::SendFailed:
      break;
  }
  result.keptContainer = backup.KeptContainer();
  return result;
}

bool CKeyBackupRun::AskAndSendRepairFragment() { return RepairFragment(true); }

bool CKeyBackupRun::SendRepairFragment() { return RepairFragment(false); }

bool CKeyBackupRun::RepairFragment(bool ask) {
  bool mailFailed = false;
  // mailFailed is set by each mail the repair hands over, so it reflects the last one.
  const MailSettings mail = handOff_.mail;
  CKeyRepair repair(ui_, setup_.appFolder, setup_.recoveryMailbox, [&](const BackupMail& message) {
    mailFailed = HandOverBackupMail(ui_, mail, message) == MailHandOff::Failed;
    return !mailFailed;
  });
  if (ask) {
    // If no mail is handed over, mailFailed stays false and the call returns true.
    repair.Run();
  } else {
    repair.Accept();
  }
  return !mailFailed;
}

OutboxCleanup CleanBackupOutbox(const fs::path& appFolder) {
  OutboxCleanup cleanup;
  // ClearBackupOutbox fills failed and returns the paths it wiped.
  cleanup.wiped = ClearBackupOutbox(appFolder, cleanup.failed);
  return cleanup;
}

}  // namespace sorvane::usecases
