#pragma once
// Helpers shared by the provider tests: key pairs made once per test program, and plain
// OpenSSL counterparts (written from the documented blob layout, independent of KeyBlob.cpp)
// that check our layer from the outside.

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace sorvane::test {

struct KeyPairFiles {
  std::filesystem::path publicFile;
  std::filesystem::path privateFile;
};

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using PlainKey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Two key pairs ("alice", "bob") written once by CKeyPairMaker into a folder that lives for
// the whole test program.
const KeyPairFiles& AliceKeys();
const KeyPairFiles& BobKeys();
const std::filesystem::path& SharedKeyFolder();

// The blob of a key file (after its length word), read without our reader.
std::vector<uint8_t> BlobOf(const std::filesystem::path& keyFile);

// An OpenSSL key built straight from a public- or private-key blob of a 1024-bit key, reading
// the numbers at their documented offsets.
PlainKey PlainKeyFromBlob(const std::vector<uint8_t>& blob);

// PKCS #1 v1.5 with plain OpenSSL; blocks are least significant byte first like the program's.
std::vector<uint8_t> PlainEncrypt(EVP_PKEY* key, const uint8_t* data, size_t length);
// Empty when OpenSSL refuses the block.
std::vector<uint8_t> PlainDecrypt(EVP_PKEY* key, const uint8_t* blockLsbFirst, size_t length);

}  // namespace sorvane::test
