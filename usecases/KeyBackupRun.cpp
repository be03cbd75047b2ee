#include "usecases/KeyBackupRun.h"

#include <string>
#include <utility>

#include "backup/HalfKeyFile.h"
#include "backup/KeyRepair.h"
#include "core/common/UserInterface.h"
#include "net/MailSettings.h"
#include "texts/Catalogue.h"

namespace sorvane::usecases {

namespace fs = std::filesystem;

CKeyBackupRun::CKeyBackupRun(IUserInterface& ui, fs::path appFolder)
    : ui_(ui), session_(ui, std::move(appFolder)) {}

CKeyBackupRun::Status CKeyBackupRun::Load() {
  if (session_.Load() != SessionStatus::Open) return Status::SessionFailed;
  const fs::path settingsFile = session_.SettingsFile();
  if (session_.Store().InstallationIdCreated() && !session_.Store().Save(settingsFile)) {
    ui_.Error(TrFormat(TextId::CannotWriteFile, settingsFile.string().c_str()));
    return Status::SettingsNotSaved;
  }
  CKeyManager& keys = session_.Keys();
  setup_.appFolder = session_.AppFolder();
  setup_.installationId = session_.Store().Values().installationId;
  setup_.privateKeyFile = keys.PrivateKeyPath();
  setup_.recoveryMailbox = CurrentMailSettings().keyRecoveryMailbox;

  handOff_.appFolder = session_.AppFolder();
  handOff_.ownPublicKey = keys.PublicKeyPath();
  handOff_.ownPrivateKey = keys.PrivateKeyPath();
  handOff_.ownName = keys.OwnerName();
  handOff_.ownMail = keys.OwnerMail();
  handOff_.mail = CurrentMailSettings();
  return Status::Ready;
}

CKeyBackup CKeyBackupRun::Make() {
  return CKeyBackup(ui_, setup_, MakeKeyBackupOperations(ui_, handOff_));
}

CKeyBackupRun::HalfCheck CKeyBackupRun::CheckHalfToSend(const CKeyBackup& backup, const fs::path& half) {
  const std::string name = half.filename().string();
  const std::string userSuffix = kUserHalfSuffix;
  if ((!backup.Paths().userHalf.empty() && half == backup.Paths().userHalf) ||
      (name.size() >= userSuffix.size() &&
       name.compare(name.size() - userSuffix.size(), userSuffix.size(), userSuffix) == 0)) {
    return HalfCheck::UserHalf;
  }
  // Only a readable half key is worth encrypting and mailing.
  CBigNum value;
  const HalfKeyStatus status = half.empty() ? HalfKeyStatus::Missing : ReadHalfKeyFile(half, value);
  if (status != HalfKeyStatus::Ok) {
    ui_.Error(HalfKeyStatusText(status, half));
    return HalfCheck::Unreadable;
  }
  return HalfCheck::Sendable;
}

bool CKeyBackupRun::SendRepairFragment() {
  bool mailFailed = false;
  const MailSettings mail = handOff_.mail;
  CKeyRepair repair(ui_, setup_.appFolder, setup_.recoveryMailbox, [&](const BackupMail& message) {
    mailFailed = HandOverBackupMail(ui_, mail, message) == MailHandOff::Failed;
    return !mailFailed;
  });
  repair.Run();
  return !mailFailed;
}

OutboxCleanup CleanBackupOutbox(const fs::path& appFolder) {
  OutboxCleanup cleanup;
  cleanup.wiped = ClearBackupOutbox(appFolder, cleanup.failed);
  return cleanup;
}

}  // namespace sorvane::usecases
