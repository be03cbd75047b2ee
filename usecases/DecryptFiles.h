#pragma once
// CDecryptFiles: a decryption with the selected key pair, as the user orders it from either
// front end. The key store's known correspondents may be brought up to date by what the
// containers carry, when the user can be asked.

#include <filesystem>
#include <vector>

#include "core/container/DecryptionJob.h"

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

class CKeyStoreSession;

struct DecryptOrder {
  std::vector<std::filesystem::path> containers;
  std::filesystem::path destinationFolder;  // empty = beside each container
  bool directMode = false;                  // opened directly: the history records the decryption
  bool keepStoredNames = false;    // no save question: the names stored at encryption are used
  bool offerSenderUpdates = true;  // ask whether to update a correspondent's entry
  DecryptedNotice onDecrypted;     // told about each container as soon as it is done
};

struct DecryptOutcome {
  enum class Status {
    Ran,
    OwnKeysUnreadable,  // the selected key pair's files could not be read: nothing was done
  };
  Status status = Status::Ran;
  // True when every container was decrypted and the job was not stopped.
  bool allDone = false;
  std::vector<DecryptedContainer> containers;  // in order
};

class CDecryptFiles {
 public:
  // ui answers the job's questions (the save dialog among them); session is open on the
  // selected key pair (CKeyStoreSession::OpenSelected).
  CDecryptFiles(IUserInterface& ui, CKeyStoreSession& session) : ui_(ui), session_(session) {}

  DecryptOutcome Run(const DecryptOrder& order);

 private:
  IUserInterface& ui_;
  CKeyStoreSession& session_;
};

}  // namespace sorvane::usecases
