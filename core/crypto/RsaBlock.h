#pragma once
// One-block RSA encryption and decryption with PKCS #1 v1.5 encryption padding (block type 2),
// with the ciphertext held least significant byte first: OpenSSL's big-endian output is
// reversed on the way out and the stored form reversed back on the way in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/crypto/OpenSslHandles.h"

namespace sorvane {

// Encrypts length bytes (at most the key size minus 11) into a block of the key's size,
// least significant byte first. False with a failure in error.
bool RsaEncryptBlock(EVP_PKEY* key, const uint8_t* data, size_t length,
                     std::vector<uint8_t>& cipherLsbFirst, CryptoResult& error);
// Decrypts a block stored least significant byte first and removes the padding. A block
// whose padding does not check out is an error (never a substitute message).
bool RsaDecryptBlock(EVP_PKEY* key, const uint8_t* cipherLsbFirst, size_t length,
                     SecureBuffer& plain, CryptoResult& error);

}  // namespace sorvane
