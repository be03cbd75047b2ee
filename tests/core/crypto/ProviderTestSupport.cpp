/*
 * Makes two key pairs with CKeyPairMaker on first use and keeps them in one temporary folder for
 * the rest of the test program. Alongside them it gives OpenSSL-only views of key files. BlobOf
 * strips the length word, and PlainKeyFromBlob builds an EVP_PKEY from the numbers at fixed blob
 * offsets. PlainEncrypt and PlainDecrypt run PKCS #1 v1.5 and reverse the byte order, so blocks
 * are least significant byte first like the program's.
 */
#include "tests/core/crypto/ProviderTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <stdexcept>

#include "core/crypto/KeyPairMaker.h"
#include "tests/support/RecordingUserInterface.h"

namespace sorvane::test {
namespace {

struct SharedKeys {
  // The folder is declared first so that it already exists when the constructor calls Make.
  TempDir folder;
  KeyPairFiles alice;
  KeyPairFiles bob;

  SharedKeys() {
    alice = Make("alice");
    bob = Make("bob");
  }

  KeyPairFiles Make(const std::string& name) {
    CKeyPairMaker maker;
    KeyPairFiles files{folder / (name + ".vpub"), folder / (name + "Private.vpri")};
    if (!maker.GenerateKeyPair() || !maker.ExportPublicKey(files.publicFile) ||
        !maker.ExportPrivateKey(files.privateFile)) {
      // Any failed step throws, so a test never runs against a half-written pair.
      throw std::runtime_error("could not make the test key pair " + name);
    }
    return files;
  }
};

SharedKeys& Shared() {
  // A function-local static is built on the first call, is initialised only once even across
  // threads, and lives until the program ends.
  static SharedKeys keys;
  return keys;
}

// Little-endian read: the bytes 148, 0, 0, 0 give 148. The caller must make sure that at + 4 does
// not exceed the size.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

const KeyPairFiles& AliceKeys() { return Shared().alice; }
const KeyPairFiles& BobKeys() { return Shared().bob; }
const std::filesystem::path& SharedKeyFolder() { return Shared().folder.path(); }

std::vector<uint8_t> BlobOf(const std::filesystem::path& keyFile) {
  const std::vector<uint8_t> bytes = ReadAll(keyFile);
  if (bytes.size() < 4) throw std::runtime_error("key file too short");
  const size_t length = Le32(bytes, 0);
  // The length word may not claim more bytes than follow it. Any bytes after the blob are dropped.
  if (bytes.size() < 4 + length) throw std::runtime_error("key file shorter than its length word");
  return std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(length));
}

PlainKey PlainKeyFromBlob(const std::vector<uint8_t>& blob) {
  // Only the two blob sizes of a 1024-bit key are accepted: 148 means a public blob and 596 a
  // private one.
  const bool isPrivate = blob.size() == 596;
  if (blob.size() != 148 && !isPrivate) throw std::runtime_error("not a 1024-bit key blob");
  auto number = [&](size_t offset, size_t size) {
    return BN_lebin2bn(blob.data() + offset, static_cast<int>(size), nullptr);
  };
  // Documented offsets: modulus 20; prime1 148, prime2 212, exponent1 276, exponent2 340,
  // coefficient 404 (64 bytes each); private exponent 468 (128 bytes).
  BIGNUM* n = number(20, 128);
  BIGNUM* e = BN_new();
  // The public exponent is the 4-byte little-endian word at blob offset 16.
  BN_set_word(e, Le32(blob, 16));
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n);
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
  std::vector<BIGNUM*> parts;
  if (isPrivate) {
    const struct {
      const char* name;
      size_t offset, size;
    } layout[] = {
        {OSSL_PKEY_PARAM_RSA_FACTOR1, 148, 64},      {OSSL_PKEY_PARAM_RSA_FACTOR2, 212, 64},
        {OSSL_PKEY_PARAM_RSA_EXPONENT1, 276, 64},    {OSSL_PKEY_PARAM_RSA_EXPONENT2, 340, 64},
        {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, 404, 64}, {OSSL_PKEY_PARAM_RSA_D, 468, 128}};
    for (const auto& part : layout) {
      parts.push_back(number(part.offset, part.size));
      OSSL_PARAM_BLD_push_BN(build, part.name, parts.back());
    }
  }
  // The builder reads the BIGNUMs when it produces the parameters. They are freed only after that,
  // with the private parts wiped.
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(ctx);
  EVP_PKEY_fromdata(ctx, &key, isPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  for (BIGNUM* bn : parts) BN_clear_free(bn);
  BN_free(n);
  BN_free(e);
  // If EVP_PKEY_fromdata refuses the parameters, it leaves the key null.
  if (key == nullptr) throw std::runtime_error("OpenSSL refused the blob");
  return PlainKey(key);
}

std::vector<uint8_t> PlainEncrypt(EVP_PKEY* key, const uint8_t* data, size_t length) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  // The output has the key's size in bytes, 128 for these keys. It is reversed after encryption to
  // get least-significant-byte-first order.
  std::vector<uint8_t> out(static_cast<size_t>(EVP_PKEY_get_size(key)));
  size_t outLength = out.size();
  const bool ok = EVP_PKEY_encrypt_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                  EVP_PKEY_encrypt(ctx, out.data(), &outLength, data, length) == 1;
  EVP_PKEY_CTX_free(ctx);
  if (!ok) throw std::runtime_error("OpenSSL encryption failed");
  out.resize(outLength);
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<uint8_t> PlainDecrypt(EVP_PKEY* key, const uint8_t* blockLsbFirst, size_t length) {
  std::vector<uint8_t> block(blockLsbFirst, blockLsbFirst + length);
  // The block is reversed back into OpenSSL's most-significant-byte-first order before decryption.
  std::reverse(block.begin(), block.end());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  std::vector<uint8_t> out(static_cast<size_t>(EVP_PKEY_get_size(key)));
  size_t outLength = out.size();
  const bool ok = EVP_PKEY_decrypt_init(ctx) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                  EVP_PKEY_decrypt(ctx, out.data(), &outLength, block.data(), block.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  // A wrong key or a bad padding gives an empty vector, which callers can compare against the
  // expected record.
  if (!ok) return {};
  out.resize(outLength);
  return out;
}

}  // namespace sorvane::test
