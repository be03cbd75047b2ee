/*
 * Maps key store file names to their roles and back. Suffix tests fold only ASCII letters, so the
 * other bytes of UTF-8 names compare exactly. The builders and the parser use the same "))" and
 * "-auth" markers, so a name built by AuthKeyFileName parses back into its two key names, provided
 * the certified name holds no "))" and the certifier name holds no "-auth" in any case.
 */
#include "core/keystore/KeyFileNames.h"

#include "core/keystore/KeyFileLayout.h"

namespace sorvane {

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    // Only A to Z change, and each byte maps to one byte, so the length stays the same and offsets
    // found in the lower-cased copy also hold in the original.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (suffix.size() > text.size()) return false;
  return AsciiLower(text.substr(text.size() - suffix.size())) == AsciiLower(suffix);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  return AsciiLower(text.substr(0, prefix.size())) == AsciiLower(prefix);
}

// The order matters: "-auth.vpub" also ends in ".vpub", so the auth test must come before the
// public-key test or auth keys would be reported as PublicKey.
KeyFileKind KindOfKeyFileName(const std::string& fileName) {
  if (EndsWithNoCase(fileName, keyfile::kPrivateKeyExtension)) return KeyFileKind::PrivateKey;
  if (EndsWithNoCase(fileName, keyfile::kAuthKeySuffix)) return KeyFileKind::AuthKey;
  if (EndsWithNoCase(fileName, keyfile::kPublicKeyExtension)) return KeyFileKind::PublicKey;
  return KeyFileKind::Other;
}

bool IsAuthKeyFileName(const std::string& fileName) {
  return EndsWithNoCase(fileName, keyfile::kAuthKeySuffix);
}

std::string AuthKeyFileName(const std::string& certified, const std::string& certifier) {
  return certified + keyfile::kAuthNameSeparator + certifier + keyfile::kAuthKeySuffix;
}

std::string SelfAuthKeyFileName(const std::string& keyName) {
  return AuthKeyFileName(keyName, keyName);
}

bool ParseAuthKeyFileName(const std::string& fileName, std::string& certified,
                          std::string& certifier) {
  const std::string separator = keyfile::kAuthNameSeparator;
  const size_t split = fileName.find(separator);
  if (split == std::string::npos) return false;
  const size_t start = split + separator.size();
  // The search runs on a lower-cased copy, so "-AUTH" also ends the certifier. For
  // "Ann))Bob-auth.vpub", split is 3, start is 5 and end is 8, which gives certified "Ann" and
  // certifier "Bob".
  const size_t end = AsciiLower(fileName).find(keyfile::kAuthKeyMarker, start);
  if (end == std::string::npos) return false;
  certified = fileName.substr(0, split);
  certifier = fileName.substr(start, end - start);
  return true;
}

std::string ReverseAuthKeyFileName(const std::string& fileName) {
  std::string certified, certifier;
  if (!ParseAuthKeyFileName(fileName, certified, certifier)) return std::string();
  return AuthKeyFileName(certifier, certified);
}

std::string KeyListFolderName(const std::string& keyName) {
  return keyfile::kKeyListFolderPrefix + keyName;
}

std::string KeyNameOfListFolder(const std::string& folderName) {
  // This uses the first "_" anywhere in the name and does not check that the name starts with
  // "KeyList_".
  const size_t underscore = folderName.find('_');
  return underscore == std::string::npos ? folderName : folderName.substr(underscore + 1);
}

}  // namespace sorvane
