#pragma once
// The key-pair check at start-up: when the key pair the settings name is not where they say
// and this is not the first start ("FirstStart" 0), the user is asked whether the key folder
// was moved; on yes, folders are chosen until one holds both key files or the user cancels.
// The folder found becomes "KeyPairRoot" and the settings are written.

#include <filesystem>

namespace sorvane {
class IUserInterface;
}

namespace sorvane::usecases {

enum class KeyPairSearch {
  NotNeeded,  // no pair named, the pair is there, or the first start
  Found,      // the settings now point at the folder chosen
  Declined,   // the user answered no
  Cancelled,  // the user cancelled the folder choice
  NotSaved,   // found, but the settings could not be written (reported)
};

KeyPairSearch SearchMovedKeyPair(IUserInterface& ui, const std::filesystem::path& appFolder);

}  // namespace sorvane::usecases
