#pragma once
// Full paths composed from the settings: the own key files live in the key-pair folder
// ("KeyPairRoot", or the application folder when that is empty), the member list in the
// application folder, and each key pair's lists in the key-list folder "KeyList_" followed by
// the base name of its public-key file.

#include <filesystem>
#include <string>

#include "settings/Settings.h"

namespace sorvane {

// "KeyPairRoot" as a folder: the application folder when empty; a relative value is taken
// relative to the application folder.
std::filesystem::path KeyPairFolder(const Settings& settings,
                                    const std::filesystem::path& appFolder);

// Key-pair folder + "PublicKeyName" / "PrivateKeyName"; empty when the name is empty.
std::filesystem::path PublicKeyPath(const Settings& settings,
                                    const std::filesystem::path& appFolder);
std::filesystem::path PrivateKeyPath(const Settings& settings,
                                     const std::filesystem::path& appFolder);
// Application folder + "MemberFileName"; empty when the name is empty.
std::filesystem::path MemberFilePath(const Settings& settings,
                                     const std::filesystem::path& appFolder);

// The base name of a key file: its file name up to the last '.' (the whole name without one).
std::string KeyBaseName(const std::filesystem::path& keyFile);
// "KeyList_" + the base name of the public-key file.
std::string KeyListFolderNameForKeyFile(const std::filesystem::path& publicKeyFile);
// Key-pair folder + KeyListFolderNameForKeyFile(public key); empty when no public key is selected.
std::filesystem::path KeyListFolder(const Settings& settings,
                                    const std::filesystem::path& appFolder);

}  // namespace sorvane
