#pragma once
// CKeyBackupRun: what every key-backup operation works with, from either front end: the
// settings (with the installation identifier, made and saved on first use), the selected key
// pair, and the backup wired to the encryption job, the mail program and secure deletion.

#include <filesystem>
#include <vector>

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

  // Reads the settings and the selected key pair; the mail settings in force at this call go
  // into every mail the backup hands over.
  Status Load();

  // The private-key file to split in place of the selected one.
  void UsePrivateKeyFile(const std::filesystem::path& file) { setup_.privateKeyFile = file; }
  const KeyBackupSetup& Setup() const { return setup_; }

  // The backup operations of this run.
  CKeyBackup Make();

  enum class HalfCheck {
    Sendable,
    UserHalf,    // the user's own half: it never leaves (nothing reported)
    Unreadable,  // missing or damaged (reported)
  };
  // Whether half may be sent to the maker (sending wipes it).
  HalfCheck CheckHalfToSend(const CKeyBackup& backup, const std::filesystem::path& half);

  // The repair window's mail: the application folder's "keyFragment.vbky" as it is (it stays).
  // False when the mail could not be handed over.
  bool SendRepairFragment();

 private:
  IUserInterface& ui_;
  CKeyStoreSession session_;
  KeyBackupSetup setup_;
  MakerHandOffSetup handOff_;
};

// The outbox clean-up: wipes the containers left for a mail program in appFolder's outbox.
struct OutboxCleanup {
  std::vector<std::filesystem::path> wiped;
  std::vector<std::filesystem::path> failed;
};
OutboxCleanup CleanBackupOutbox(const std::filesystem::path& appFolder);

}  // namespace sorvane::usecases
