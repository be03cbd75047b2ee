#pragma once
// CEncryptFiles: an encryption with the selected key pair, as the user orders it from either
// front end: the job run over the chosen files for the chosen recipients, then, once the job
// has produced a container, the recipients' entries stamped as used.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/container/EncryptionJob.h"
#include "usecases/InputFiles.h"
#include "usecases/Recipients.h"

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

class CKeyStoreSession;

struct EncryptOrder {
  InputFiles inputs;
  std::vector<Recipient> recipients;  // in order; the self auth key, when chosen, last
  uint32_t limitSeconds = 0;          // 0 = no limit
  bool limitFromFirstDecryption = false;
  bool recordHistory = false;
  std::filesystem::path destinationFolder;  // empty = beside each input
  bool deletePlaintexts = false;
  // Called with each container once it is complete, before the next file is started.
  std::function<void(const std::filesystem::path& container)> onContainer;
};

struct EncryptOutcome {
  // True when every file named directly was encrypted, every plaintext whose wipe was confirmed
  // was wiped, and the job was not ended early. Hidden and link files and files of the own key
  // store met in a folder walk are left out by design and do not count.
  bool allDone = false;
  std::vector<std::filesystem::path> containers;  // in input order
  std::vector<EncryptedFile> files;               // every input, as the job reports it
  std::vector<std::string> addresseeMails;        // for a container mail (not the user's own)
};

class CEncryptFiles {
 public:
  // session: open on the selected key pair (CKeyStoreSession::OpenSelected).
  CEncryptFiles(IUserInterface& ui, CKeyStoreSession& session) : ui_(ui), session_(session) {}

  EncryptOutcome Run(const EncryptOrder& order);

 private:
  IUserInterface& ui_;
  CKeyStoreSession& session_;
};

}  // namespace sorvane::usecases
