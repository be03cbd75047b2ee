#pragma once
// CExpiredKeySweep: the start-up removal of expired auth keys. It walks the key list folder
// of the key store and every folder below it, drops the member entries whose expiry lies
// more than a minute in the past, saves the lists of those folders, destroys the expired key
// files by secure deletion and shows the list of what was removed.

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane {

class CKeyManager;

struct ExpiredKey {
  std::string name;               // the entry's name
  std::filesystem::path keyFile;  // full path of the key file
  std::string expiryText;         // expiry as "%Y/%m/%d"
  bool wiped = false;             // the key file was destroyed
};

class CExpiredKeySweep {
 public:
  CExpiredKeySweep(CKeyManager& keys, IUserInterface& ui) : keys_(keys), ui_(ui) {}

  // Runs the sweep at the current time. With report, a non-empty result is shown as the list
  // ExpiredKeysText (name, key file, expiry per line). The folder that was open
  // in the key store is open again afterwards.
  std::vector<ExpiredKey> Run(bool report = true);

  // The report text of a result: the title, the text, a line per key, and a line for each
  // key file that could not be destroyed.
  static std::string ReportText(const std::vector<ExpiredKey>& expired);

 private:
  CKeyManager& keys_;
  IUserInterface& ui_;
};

}  // namespace sorvane
