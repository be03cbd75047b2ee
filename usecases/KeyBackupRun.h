#pragma once
// CKeyBackupRun: what every key-backup operation works with, from either front end: the
// settings (with the installation identifier, made and saved on first use), the selected key
// pair, and the backup wired to the encryption job, the mail program and secure deletion.

#include <filesystem>
#include <memory>
#include <vector>

#include "backup/HalfKeyPaths.h"
#include "backup/KeyBackup.h"
#include "backup/MakerHandOff.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

class CKeyBackupRun {
 public:
  enum class Status {
    Ready,
    SessionFailed,     // the settings could not be read (reported)
    SettingsNotSaved,  // a new installation identifier could not be saved (reported)
  };

  // appFolder: the resolved application folder (empty after the front end reported a failure).
  CKeyBackupRun(IUserInterface& ui, std::filesystem::path appFolder);
  ~CKeyBackupRun();

  // Reads the settings and the selected key pair; the mail settings in force at this call go
  // into every mail the backup hands over.
  Status Load();

  // The private-key file to split in place of the selected one.
  void UsePrivateKeyFile(const std::filesystem::path& file) { setup_.privateKeyFile = file; }
  const KeyBackupSetup& Setup() const { return setup_; }
  // The half-key files of this installation (empty when the identifier is unusable), and the
  // key-fragment file the repair window mails.
  const HalfKeyPaths& Paths() { return Backup().Paths(); }
  std::filesystem::path FragmentPath() const;

  // What a backup operation leaves for the user to see.
  struct Result {
    bool succeeded = false;               // done, or declined by the user
    std::filesystem::path userHalf;       // create: the user's half, when it exists
    std::filesystem::path makerHalf;      // create: the maker's half, when it exists
    std::filesystem::path keptContainer;  // a container left for a mail program (the user was
                                          // told); empty when none
  };

  // Splits the private key into the two halves and offers to send the maker's half.
  Result Create();

  // half: the maker's half to send (empty: the one in the application folder). Sending wipes
  // it, so the user's own half never goes, and only a readable half is sent.
  enum class HalfCheck {
    Sendable,
    UserHalf,    // the user's own half: nothing sent, nothing reported
    Unreadable,  // missing or damaged (reported)
  };
  struct SendResult {
    HalfCheck check = HalfCheck::Sendable;
    std::filesystem::path half;  // the half looked at
    Result result;
  };
  SendResult SendMakerHalf(const std::filesystem::path& half);

  // Mails the user's half, encrypted, for a repair (the half stays).
  Result RequestRepair();

  // The repair window's mail: the application folder's "keyFragment.vbky" as it is (it stays).
  // False when the mail could not be handed over. AskAndSendRepairFragment asks the repair
  // window's question first (for a front end without that window); SendRepairFragment is
  // its Yes.
  bool AskAndSendRepairFragment();
  bool SendRepairFragment();

 private:
  CKeyBackup& Backup();
  bool RepairFragment(bool ask);

  IUserInterface& ui_;
  CKeyStoreSession session_;
  KeyBackupSetup setup_;
  MakerHandOffSetup handOff_;
  std::unique_ptr<CKeyBackup> backup_;  // made on first use, after Load
};

// The outbox clean-up: wipes the containers left for a mail program in appFolder's outbox.
struct OutboxCleanup {
  std::vector<std::filesystem::path> wiped;
  std::vector<std::filesystem::path> failed;
};
OutboxCleanup CleanBackupOutbox(const std::filesystem::path& appFolder);

}  // namespace sorvane::usecases
