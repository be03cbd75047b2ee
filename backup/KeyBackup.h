#pragma once
// CKeyBackup: key backup by splitting the own private-key file into two half keys, and the
// user's side of a repair.
//
// Create backup makes the user's half ("<installation id>_user.vbky") and the maker's half
// ("<installation id>_qm.vbky") in the application folder and offers to mail the maker's half.
// Sending a half encrypts it for the maker's recovery key and mails the container. The maker's
// half itself is wiped once its mail has been handed over (never earlier, so that a failed
// mail leaves it for the next attempt). The container is wiped as soon as nothing needs it
// any more: right after a failed mail, and after a mail whose attachments were copied into
// the message (a saved draft). A mail program that took the message may read the attachment
// only when the user sends it, so then the container stays where it is (the outbox of the
// application folder) and the user is told; it is wiped later on request. Request repair
// mails the user's half, which stays.
//
// Questions and reports go through IUserInterface; encryption, mail and secure deletion are
// the injected KeyBackupOperations.

#include <filesystem>
#include <string>

#include "backup/BackupMail.h"
#include "backup/HalfKeyPaths.h"
#include "backup/KeyBackupOperations.h"
#include "core/common/UserInterface.h"

namespace sorvane {

struct KeyBackupSetup {
  std::filesystem::path appFolder;       // where the half keys live
  std::string installationId;            // names the installation (settings "InstallationId")
  std::filesystem::path privateKeyFile;  // the own private-key file (settings)
  std::string recoveryMailbox;           // the maker's key-recovery mailbox (mail settings)
};

enum class CreateBackupOutcome {
  Created,            // new halves in place; sending declined or not offered
  CreatedAndSent,     // new halves; the maker's half was mailed and wiped
  CreatedSendFailed,  // new halves; sending failed, the maker's half stays for a later attempt
  PendingSent,        // both halves were there already; the maker's half was mailed and wiped
  PendingKept,        // both halves were there already; the user did not send
  PendingSendFailed,  // both halves were there already; sending failed, nothing changed
  OverwriteDeclined,  // the user's half was there; the user kept it (nothing changed)
  Failed,             // making the halves failed (reported); nothing changed
};

enum class SendOutcome {
  Sent,               // stored in a mail (draft); the container (and for a backup the half) wiped
  SentContainerKept,  // a mail program took it; for a backup the half wiped, the container kept
                      // for the mail program (KeptContainer(), the user was told)
  EncryptFailed,      // reported by the encryption job; nothing wiped
  MailFailed,         // reported by the mail hand-off; the container wiped, the half kept
};

inline bool WasSent(SendOutcome outcome) {
  return outcome == SendOutcome::Sent || outcome == SendOutcome::SentContainerKept;
}

enum class RepairRequestOutcome {
  Sent,
  HalfMissing,  // "the user's half is not in its place" shown
  HalfDamaged,  // the user's half is not a readable half key (shown)
  Declined,
  SendFailed,
};

class CKeyBackup {
 public:
  CKeyBackup(IUserInterface& ui, KeyBackupSetup setup, KeyBackupOperations operations);

  // The half-key paths of this installation (empty when the identifier is unusable).
  const HalfKeyPaths& Paths() const { return paths_; }

  // offerToSend: ask whether to mail the maker's half (always true in the program).
  CreateBackupOutcome CreateBackup(bool offerToSend = true);

  // Encrypts the half for the maker, mails the container, then wipes (backup kind) the half
  // and, unless a mail program still needs it, the container.
  SendOutcome SendHalf(const std::filesystem::path& half, HalfKeyKind kind);

  // The container the last send left for the mail program (empty when none).
  const std::filesystem::path& KeptContainer() const { return keptContainer_; }

  // Checks the user's half, asks, and sends it for a repair.
  RepairRequestOutcome RequestRepair();

 private:
  CreateBackupOutcome SendPending();
  void WipeOrReport(const std::filesystem::path& file);

  IUserInterface& ui_;
  KeyBackupSetup setup_;
  KeyBackupOperations operations_;
  HalfKeyPaths paths_;
  std::filesystem::path keptContainer_;
};

}  // namespace sorvane
