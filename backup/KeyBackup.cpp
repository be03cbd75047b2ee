#include "backup/KeyBackup.h"

#include <exception>
#include <utility>

#include "backup/EvaluationPoints.h"
#include "backup/HalfKeyFile.h"
#include "backup/KeyHalves.h"
#include "core/crypto/KeySplitter.h"
#include "platform/PathQueries.h"
#include "platform/StagedFile.h"
#include "settings/Settings.h"
#include "texts/Catalogue.h"

namespace sorvane {
CKeyBackup::CKeyBackup(IUserInterface& ui, KeyBackupSetup setup, KeyBackupOperations operations)
    : ui_(ui), setup_(std::move(setup)), operations_(std::move(operations)) {
  // The identifier becomes part of file names: only a well-formed one gives paths.
  if (IsValidInstallationId(setup_.installationId) && !setup_.appFolder.empty()) {
    paths_ = MakeHalfKeyPaths(setup_.appFolder, setup_.installationId);
  }
}

CreateBackupOutcome CKeyBackup::CreateBackup(bool offerToSend) {
  auto fail = [this] {
    ui_.Warn(Tr(TextId::KeyBackupCreateFailed));
    return CreateBackupOutcome::Failed;
  };
  if (paths_.userHalf.empty() || setup_.privateKeyFile.empty()) return fail();

  CBigNum userPoint;
  if (!UserEvaluationPoint(setup_.installationId, userPoint)) return fail();
  // The maker's half is the first share, the user's half the second.
  const CKeySplitter splitter(MakerEvaluationPoint(), userPoint);

  bool replaceOldHalves = false;
  if (PathExists(paths_.userHalf)) {
    if (PathExists(paths_.makerHalf)) {
      // An earlier backup whose maker's half was never sent: offer to send it, make nothing.
      // A damaged one is worthless to the maker; the user is told and may replace the backup.
      CBigNum pending;
      const HalfKeyStatus status = ReadHalfKeyFile(paths_.makerHalf, pending);
      if (status == HalfKeyStatus::Ok) {
        if (!offerToSend) return CreateBackupOutcome::PendingKept;
        return SendPending();
      }
      ui_.Warn(HalfKeyStatusText(status, paths_.makerHalf));
    }
    if (!ui_.AskYesNo(Tr(TextId::AskOverwriteKeyBackup))) {
      return CreateBackupOutcome::OverwriteDeclined;
    }
    replaceOldHalves = true;
  }

  // The new halves are written completely before the old ones are touched, so a failure
  // leaves the old backup as it was.
  CStagedFile makerStage(FileAccess::PrivateReadOnly, /*secret=*/true);
  CStagedFile userStage(FileAccess::PrivateReadOnly, /*secret=*/true);
  if (StageHalfKeyFiles(setup_.privateKeyFile, paths_, splitter, makerStage, userStage) !=
      MakeHalvesStatus::Ok) {
    return fail();
  }
  if (replaceOldHalves) {
    // Replacing by renaming would leave the old contents on the disk; wipe them first.
    WipeOrReport(paths_.userHalf);
    if (PathExists(paths_.makerHalf)) WipeOrReport(paths_.makerHalf);
  }
  if (!CommitHalfKeyPair(makerStage, userStage, nullptr)) return fail();

  if (!offerToSend || !ui_.AskYesNo(Tr(TextId::AskSendNewKeyBackup))) {
    return CreateBackupOutcome::Created;
  }
  return WasSent(SendHalf(paths_.makerHalf, HalfKeyKind::Backup))
             ? CreateBackupOutcome::CreatedAndSent
             : CreateBackupOutcome::CreatedSendFailed;
}

CreateBackupOutcome CKeyBackup::SendPending() {
  if (!ui_.AskYesNo(Tr(TextId::AskSendPendingKeyBackup))) return CreateBackupOutcome::PendingKept;
  return WasSent(SendHalf(paths_.makerHalf, HalfKeyKind::Backup))
             ? CreateBackupOutcome::PendingSent
             : CreateBackupOutcome::PendingSendFailed;
}

SendOutcome CKeyBackup::SendHalf(const std::filesystem::path& half, HalfKeyKind kind) {
  keptContainer_.clear();
  if (!operations_.encryptForMaker || !operations_.sendMail) {
    ui_.Warn(Tr(TextId::KeyBackupSendUnavailable));
    return SendOutcome::EncryptFailed;
  }
  const std::optional<std::filesystem::path> container = operations_.encryptForMaker(half);
  if (!container) return SendOutcome::EncryptFailed;

  const BackupMail mail =
      HalfKeyMail(kind, *container, setup_.recoveryMailbox, setup_.installationId);
  const MailHandOff handOff = operations_.sendMail(mail);
  if (handOff == MailHandOff::Failed) {
    // The half stays, so the next backup offers to send it again; the container is ours.
    WipeOrReport(*container);
    return SendOutcome::MailFailed;
  }
  // Only now is the maker's half safely on its way: it must not stay on this computer. The
  // container is an encrypted copy that only the maker can open.
  if (kind == HalfKeyKind::Backup) WipeOrReport(half);
  if (handOff == MailHandOff::HandedOver) {
    keptContainer_ = *container;
    const std::string name = container->string();
    ui_.Inform(TrFormat(TextId::KeyBackupContainerKept, name.c_str()));
    return SendOutcome::SentContainerKept;
  }
  WipeOrReport(*container);
  return SendOutcome::Sent;
}

RepairRequestOutcome CKeyBackup::RequestRepair() {
  if (paths_.userHalf.empty() || !PathExists(paths_.userHalf)) {
    ui_.Warn(Tr(TextId::UserHalfKeyMissing));
    return RepairRequestOutcome::HalfMissing;
  }
  // A damaged half would reach the maker useless; say so now.
  CBigNum half;
  const HalfKeyStatus status = ReadHalfKeyFile(paths_.userHalf, half);
  if (status != HalfKeyStatus::Ok) {
    ui_.Warn(HalfKeyStatusText(status, paths_.userHalf));
    return RepairRequestOutcome::HalfDamaged;
  }
  if (!ui_.AskYesNo(Tr(TextId::AskRequestKeyRecovery))) return RepairRequestOutcome::Declined;
  return WasSent(SendHalf(paths_.userHalf, HalfKeyKind::Repair)) ? RepairRequestOutcome::Sent
                                                                 : RepairRequestOutcome::SendFailed;
}

void CKeyBackup::WipeOrReport(const std::filesystem::path& file) {
  if (operations_.wipe && operations_.wipe(file)) return;
  const std::string name = file.string();
  ui_.Warn(TrFormat(TextId::WipeFailed, name.c_str()));
}

}  // namespace sorvane
