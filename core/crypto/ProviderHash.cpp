/*
 * Hashes a text with SHA-1 fetched from an OpenSSL library context and writes the value as
 * lowercase hex, mapping each failing step to its own result code.
 */
#include "core/crypto/ProviderHash.h"

#include <openssl/evp.h>

#include <memory>

#include "core/common/SecureBuffer.h"

namespace sorvane {
namespace {

struct MdDeleter {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct MdContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

int ProviderSha1HexText(OSSL_LIB_CTX* library, const char* text, size_t length,
                        std::string& output) {
  const std::unique_ptr<EVP_MD, MdDeleter> sha1(EVP_MD_fetch(library, "SHA1", nullptr));
  if (!sha1) return kProviderHashNoProvider;
  const std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex2(context.get(), sha1.get(), nullptr) != 1)
    return kProviderHashNoHashObject;
  // A zero length skips the update, so an empty or null text hashes as the empty message.
  if (length > 0 && (text == nullptr || EVP_DigestUpdate(context.get(), text, length) != 1))
    return kProviderHashFailed;
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int valueLength = 0;
  // Any length other than 20 bytes, the size of a SHA-1 value, counts as a failure.
  if (EVP_DigestFinal_ex(context.get(), value, &valueLength) != 1 || valueLength != 20)
    return kProviderHashFailed;
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * valueLength);
  for (unsigned int i = 0; i < valueLength; ++i) {
    // High nibble first: a byte 0xA7 becomes the two characters a and 7.
    hex.push_back(kDigits[value[i] >> 4]);
    hex.push_back(kDigits[value[i] & 0x0F]);
  }
  SecureWipe(value, sizeof value);
  output = std::move(hex);
  return kProviderHashOk;
}

int ProviderSha1HexText(const char* text, size_t length, std::string& output) {
  // A null context selects OpenSSL's default library context.
  return ProviderSha1HexText(nullptr, text, length, output);
}

}  // namespace sorvane
