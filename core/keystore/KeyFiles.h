#pragma once
// Reading and checking key files, and the small file operations of the key store (read-only
// attribute, moving key files, list files replaced through a temporary file).

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/keystore/KeyFileNames.h"

namespace sorvane {

struct KeyFileCheck {
  KeyFileKind kind = KeyFileKind::Other;
  // ".vpub": size = L + 4; "-auth.vpub": size = 284; ".vpri": size = L + 52; other: never.
  bool valid = false;
};

// The kind of a key file by its name and whether its size fits that kind.
KeyFileCheck CheckKeyFile(const std::filesystem::path& file);
// Size checks of the two files of a key pair.
bool IsWellFormedPublicKeyFile(const std::filesystem::path& file);
bool IsWellFormedPrivateKeyFile(const std::filesystem::path& file);

// The blob of a key file (the bytes after its length word; for an auth key the certifier's
// public-key blob). False when the file cannot be opened or its length word is impossible.
bool ReadPublicKeyBlob(const std::filesystem::path& file, std::vector<uint8_t>& blob);
// The public key of a public-key or auth key file can be used: the provider imports its blob
// and encrypts a trial block with it. A file of the right length whose modulus is no usable RSA
// modulus (even, or of a size the provider refuses) fails here.
bool PublicKeyUsable(const std::filesystem::path& file);
// The whole public-key file image (length word and blob) of a public-key or auth key file.
bool ReadPublicKeyFileImage(const std::filesystem::path& file, std::vector<uint8_t>& image);
// Fingerprint of a key file's blob as stored (no cipher pass): the authentication history's
// fingerprint. nullopt when the file cannot be read.
std::optional<uint64_t> KeyFileFingerprint(const std::filesystem::path& file);

enum class SenderKeyRead { Ok, CannotOpen, NotFound };
// The sender's public-key file (length word and blob) that a container carries after its
// body: the u32 body length B sits 32 bytes before the end, the key file at B + 80. NotFound
// when the container is too short or the offsets or the length point outside it.
SenderKeyRead ReadContainerSenderKey(const std::filesystem::path& container,
                                     std::vector<uint8_t>& keyFileImage);

// Last-write time of a file as calendar seconds; nullopt when it cannot be taken.
std::optional<std::time_t> LastWriteTime(const std::filesystem::path& file);

// Read-only attribute: no write permission for anyone, or write permission for the owner.
bool SetReadOnly(const std::filesystem::path& file);
bool ClearReadOnly(const std::filesystem::path& file);

// Moves a file, replacing an existing target; a move across file systems copies and then
// removes the source. Moving a file onto itself succeeds without touching it.
bool MoveFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string* error = nullptr);

// Small record files (lists, histories): whole reads bounded by maxSize, and replacement
// through a temporary file renamed into place.
enum class SmallFileRead { Ok, Missing, Failed };
SmallFileRead ReadSmallFile(const std::filesystem::path& file, uint64_t maxSize,
                            std::vector<uint8_t>& bytes);
bool ReplaceSmallFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
// Moves a file that could not be read out of the way as <name>.damaged (replacing an older
// one), so that writing a new file never destroys the only copy of the old data.
bool KeepDamagedFile(const std::filesystem::path& file);

// Files and folders of one folder, sorted by name (file names are UTF-8).
struct FolderEntries {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};
// False when the folder cannot be read.
bool ReadFolderEntries(const std::filesystem::path& folder, FolderEntries& out);

}  // namespace sorvane
