#pragma once
// The user's own key store as the settings of the application folder place it: the settings
// file, the member list, the key files of the key-pair folder and the application folder, and
// every key list folder ("KeyList_...") in either. Encryption with deletion and the wipe
// command leave these files alone.

#include <filesystem>

#include "core/files/KeyStoreArea.h"

namespace sorvane::usecases {

// Empty when appFolder is empty.
CKeyStoreArea OwnKeyStoreArea(const std::filesystem::path& appFolder);

}  // namespace sorvane::usecases
