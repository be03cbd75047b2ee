#pragma once
// The provider hash text: SHA-1 of a text from the platform's crypto library, rendered as 40
// lowercase hex digits. Key backup derives the x-coordinates of its two-share split from it.

#include <openssl/types.h>

#include <cstddef>
#include <string>

namespace sorvane {

// Result codes of ProviderSha1HexText.
enum ProviderHashResult : int {
  kProviderHashOk = 0,
  kProviderHashNoProvider = 1,    // the SHA-1 implementation could not be obtained
  kProviderHashNoHashObject = 2,  // the hash object could not be created or started
  kProviderHashFailed = 3,        // hashing the text or reading the value failed
};

// Hashes length bytes of text (no terminator) with SHA-1. On success replaces output with the
// 40-digit lowercase hex text and returns kProviderHashOk; on failure returns 1, 2 or 3 and
// leaves output untouched. Shows no message.
int ProviderSha1HexText(const char* text, size_t length, std::string& output);
inline int ProviderSha1HexText(const std::string& text, std::string& output) {
  return ProviderSha1HexText(text.data(), text.size(), output);
}

// As above with SHA-1 taken from the given library context (nullptr: the default one).
int ProviderSha1HexText(OSSL_LIB_CTX* library, const char* text, size_t length,
                        std::string& output);

}  // namespace sorvane
