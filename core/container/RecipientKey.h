#pragma once
// RecipientKey: one recipient of an encryption, and what the container writer takes from it.
// A recipient is a key file, a plain public key (".vpub") or an auth key ("-auth.vpub", the
// kind told by the lower-cased end of the name), or a public-key file image held in memory
// (the maker's built-in support key, the user's own key for the work folder).
//
// For an auth key the writer opens the record inside it with the user's own private key: the
// first 32 bytes are the recipient's KeyIdentityDigest, which goes into the slot so that the
// recipient can tell on decryption that the container came through a key he issued. A record
// the own private key cannot open means the auth key was made for somebody else.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keystore/KeyIdentityDigest.h"

namespace sorvane {

class IUserInterface;
struct OwnKeys;

struct RecipientKey {
  std::filesystem::path file;  // the key file, or the name an in-memory key goes by
  std::vector<uint8_t> image;  // a public-key file image used instead of reading file

  static RecipientKey FromFile(const std::filesystem::path& file) { return RecipientKey{file, {}}; }
  static RecipientKey FromImage(const std::filesystem::path& name, std::vector<uint8_t> image) {
    return RecipientKey{name, std::move(image)};
  }
  bool InMemory() const { return !image.empty(); }
  // The lower-cased file name ends in "-auth.vpub".
  bool IsAuthKey() const;
};

bool IsAuthKeyName(const std::filesystem::path& file);

// What a recipient gives the container writer.
struct RecipientMaterial {
  std::vector<uint8_t> publicBlob;  // the key the slot is wrapped for
  KeyIdentityDigest digest;         // from an auth key's record; zero for a plain public key
  std::string name;                 // from an auth key's record (the certifier), else empty
  std::string mail;
};

enum class RecipientRead {
  Ok,
  KeyFileMissing,    // the key file cannot be read
  NotAuthenticated,  // an auth key without its second block (or with a damaged one)
  WrongKey,          // the record does not open with the own private key, or the key is unusable
};

// Reads a recipient. A provider failure while importing the own private key is shown through
// ui with the single-key prefix and the system's text.
RecipientRead ReadRecipient(const RecipientKey& recipient, const OwnKeys& own, IUserInterface& ui,
                            RecipientMaterial& out);

// Auth record fields the writer reads (the record is 115 bytes before encryption).
namespace auth_record {
inline constexpr size_t kDigestOffset = 0;
inline constexpr size_t kNameOffset = 32;
inline constexpr size_t kNameSize = 20;
inline constexpr size_t kMailOffset = 52;
inline constexpr size_t kMailSize = 30;
inline constexpr size_t kMinimumPlainSize = kMailOffset + kMailSize;
static_assert(kDigestOffset + KeyIdentityDigest::kSize == kNameOffset, "name follows the digest");
static_assert(kNameOffset + kNameSize == kMailOffset, "mail follows the name");
}  // namespace auth_record

}  // namespace sorvane
