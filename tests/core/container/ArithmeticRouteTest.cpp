// The arithmetic route end to end: a slot prepared for a modulus text is found by the scan and
// opened with the private exponent; OpenSSL makes the key and the wrapped block.

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "core/container/ArithmeticSlotScan.h"
#include "core/crypto/Fingerprint.h"
#include "platform/LittleEndian.h"
#include "tests/core/container/ContainerFixture.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn Param(EVP_PKEY* key, const char* name) {
  BIGNUM* b = nullptr;
  EVP_PKEY_get_bn_param(key, name, &b);
  return Bn(b);
}

std::string LowerHex(const BIGNUM* b) {
  char* raw = BN_bn2hex(b);
  std::string s(raw);
  OPENSSL_free(raw);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ArithmeticRoute, ScanFindsAndUnwrapsASlotMadeForTheModulusText) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(1024), EVP_PKEY_free);
  ASSERT_TRUE(key);
  const Bn n = Param(key.get(), OSSL_PKEY_PARAM_RSA_N);
  const Bn d = Param(key.get(), OSSL_PKEY_PARAM_RSA_D);
  const Bn e = Param(key.get(), OSSL_PKEY_PARAM_RSA_E);
  ASSERT_TRUE(n && d && e);

  // Key files hold the modulus least significant byte first; its text is most significant first.
  uint8_t modulusBigEndian[128];
  ASSERT_EQ(BN_bn2binpad(n.get(), modulusBigEndian, 128), 128);
  uint8_t modulusInFile[128];
  std::reverse_copy(modulusBigEndian, modulusBigEndian + 128, modulusInFile);
  const std::string modulusText = HexTextFromLittleEndian(modulusInFile, 128);
  EXPECT_EQ(modulusText, LowerHex(n.get()));
  uint8_t exponentBigEndian[128];
  ASSERT_EQ(BN_bn2binpad(d.get(), exponentBigEndian, 128), 128);
  uint8_t exponentInFile[128];
  std::reverse_copy(exponentBigEndian, exponentBigEndian + 128, exponentInFile);
  const std::string exponentText = HexTextFromLittleEndian(exponentInFile, 128);

  // M: session key in the first 32 bytes (most significant first), kept below n.
  uint8_t m[128] = {};
  for (int i = 0; i < 32; ++i) m[i] = static_cast<uint8_t>(0x01 + i);
  Bn mNum(BN_bin2bn(m, 128, nullptr));
  Bn c(BN_new());
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  ASSERT_EQ(BN_mod_exp(c.get(), mNum.get(), e.get(), n.get(), ctx.get()), 1);
  uint8_t wrapped[128];
  ASSERT_EQ(BN_bn2binpad(c.get(), wrapped, 128), 128);

  test::TempDir dir;
  test::ContainerSpecimen specimen;
  specimen.body = std::vector<uint8_t>(40, 0x61);
  specimen.recipients = 2;
  const auto built = test::BuildContainer(dir / "t.zqf", specimen);
  // Slot 1 becomes a slot of that form: modulus-text fingerprint at 0, wrapped block at 16.
  std::vector<uint8_t> fingerprint(8);
  StoreFingerprint(fingerprint.data(), ModulusTextFingerprint(modulusText));
  test::PatchFile(built.path, 40 + 256, fingerprint);
  test::PatchFile(built.path, 40 + 256 + 16, std::vector<uint8_t>(wrapped, wrapped + 128));

  const ModulusSlotScan scan = ScanForModulusSlot(built.path, modulusText);
  ASSERT_TRUE(scan.found);
  EXPECT_EQ(scan.blockIndex, 1u);
  EXPECT_EQ(scan.bodyLength, std::optional<uint64_t>(40));
  uint32_t sessionKey[8];
  ASSERT_TRUE(UnwrapModulusSlot(scan.record, modulusText, exponentText, sessionKey));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sessionKey[i], LoadU32(m + 4 * i)) << "word " << i;

  EXPECT_FALSE(UnwrapModulusSlot(scan.record, modulusText, "xyz", sessionKey)) << "not hex";
  EXPECT_EQ(sessionKey[0], 0u);
  EXPECT_FALSE(UnwrapModulusSlot(scan.record, std::string(256, '0'), exponentText, sessionKey))
      << "zero modulus";
}

}  // namespace
}  // namespace sorvane
