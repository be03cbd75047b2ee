#pragma once
// How key files and key folders are named:
//   own public key      <key name>.vpub
//   own private key     <key name>Private.vpri (any name ending in ".vpri" is accepted)
//   auth key            <certified>))<certifier>-auth.vpub: the base name of the certified
//                       person's public key first, the certifier's own key name second
//   self auth key       <key name>))<key name>-auth.vpub
//   key list folder     KeyList_<key name>
// Names are compared with ASCII letters folded to lower case where the kind of a file is
// decided; file names themselves are UTF-8.

#include <filesystem>
#include <string>

#include "settings/KeyPaths.h"  // KeyBaseName: a key file's name up to its last "."

namespace sorvane {

enum class KeyFileKind { PrivateKey, AuthKey, PublicKey, Other };

std::string AsciiLower(std::string text);
bool EndsWithNoCase(const std::string& text, const std::string& suffix);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// The kind of a key file by the ending of its name: ".vpri", "-auth.vpub", ".vpub", other.
KeyFileKind KindOfKeyFileName(const std::string& fileName);
bool IsAuthKeyFileName(const std::string& fileName);

std::string AuthKeyFileName(const std::string& certified, const std::string& certifier);
std::string SelfAuthKeyFileName(const std::string& keyName);

// Splits an auth key's file name: the text up to the first "))" is the certified person's key
// name, the text from there to the next "-auth" the certifier's. False when the name has no
// "))" or no "-auth" after it.
bool ParseAuthKeyFileName(const std::string& fileName, std::string& certified,
                          std::string& certifier);
// The auth key of the opposite direction: X))Y-auth.vpub gives Y))X-auth.vpub. Empty when the
// name cannot be parsed.
std::string ReverseAuthKeyFileName(const std::string& fileName);

std::string KeyListFolderName(const std::string& keyName);
// The key name of a key list folder: the text of the folder's name after its first "_"
// ("KeyList_A_B" gives "A_B"); the whole name when it has no "_".
std::string KeyNameOfListFolder(const std::string& folderName);

}  // namespace sorvane
