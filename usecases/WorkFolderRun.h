#pragma once
// CWorkFolderRun: the work folder's two transitions on the user's demand, with the key pair
// and the folder the settings select (or a folder the user names). encrypt is the
// re-encryption the program runs at exit; decrypt is what it does when the key medium is
// present.

#include <filesystem>
#include <string>

#include "core/container/WorkFolder.h"

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

class CKeyStoreSession;

struct WorkFolderOutcome {
  enum class Status {
    Ran,             // report tells what the transition did
    SessionFailed,   // the settings or the key store could not be opened (reported)
    NoFolder,        // no folder named and none in the settings (nothing reported)
    NoKeyPair,       // no key pair selected yet (reported)
    KeyPairMissing,  // decryption: one of the key pair's files is not there (nothing reported)
  };
  Status status = Status::Ran;
  std::filesystem::path folder;  // the work folder, absolute
  WorkFolderReport report;

  // The transition ran, or had nothing to do, and left nothing behind.
  bool Succeeded() const;
};

class CWorkFolderRun {
 public:
  CWorkFolderRun(IUserInterface& ui, CKeyStoreSession& session) : ui_(ui), session_(session) {}

  // folder: the folder the user named; empty for the settings' work folder.
  WorkFolderOutcome Encrypt(const std::string& folder);
  WorkFolderOutcome Decrypt(const std::string& folder);

 private:
  // Loads the settings, fixes the folder and the key files; Ran when the transition can go.
  WorkFolderOutcome Prepare(const std::string& folder, WorkFolderSetup& setup);
  CWorkFolder::SaveSettings SaveSettings();

  IUserInterface& ui_;
  CKeyStoreSession& session_;
};

}  // namespace sorvane::usecases
