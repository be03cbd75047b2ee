// CProviderKey: single-block encryption and decryption, its results as the callers show them
// (with the single-key prefix), and its key lifetime.

#include <gtest/gtest.h>

#include "core/crypto/ProviderKey.h"
#include "core/keystore/CryptoReport.h"
#include "tests/core/crypto/ProviderTestSupport.h"
#include "tests/support/RecordingUserInterface.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::AliceKeys;
using test::BobKeys;
using test::RecordingUserInterface;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + 7 * i);
  return data;
}

const std::string kKeyPrefix = "CryptAPIエラー... : ";

// Shows a result the way the callers of CProviderKey do and hands it back.
CryptoResult Shown(RecordingUserInterface& ui, CryptoResult result) {
  ReportCryptApiKeyError(ui, result);
  return result;
}

TEST(ProviderKey, EncryptedBlockOpensWithPlainOpenSsl) {
  CProviderKey key;
  ASSERT_TRUE(key.ImportKeyFile(AliceKeys().publicFile));
  const std::vector<uint8_t> record = Pattern(115, 3);  // the size of an auth record
  std::vector<uint8_t> block;
  ASSERT_TRUE(key.EncryptBlock(record.data(), record.size(), block));
  ASSERT_EQ(block.size(), 128u);
  EXPECT_FALSE(key.HasKey()) << "a block uses up the imported key";

  test::PlainKey priv = test::PlainKeyFromBlob(test::BlobOf(AliceKeys().privateFile));
  EXPECT_EQ(test::PlainDecrypt(priv.get(), block.data(), block.size()), record);
  // Least significant byte first: read as stored (unreversed) the block is not a valid
  // ciphertext for OpenSSL, except by a rare accident of the padding.
  std::vector<uint8_t> unreversed(block.rbegin(), block.rend());
  EXPECT_NE(test::PlainDecrypt(priv.get(), unreversed.data(), unreversed.size()), record);
}

TEST(ProviderKey, DecryptsWhatPlainOpenSslEncrypted) {
  test::PlainKey pub = test::PlainKeyFromBlob(test::BlobOf(AliceKeys().publicFile));
  const std::vector<uint8_t> record = Pattern(115, 9);
  const std::vector<uint8_t> block = test::PlainEncrypt(pub.get(), record.data(), record.size());

  CProviderKey key;
  ASSERT_TRUE(key.ImportKeyFile(AliceKeys().privateFile));
  SecureBuffer plain;
  ASSERT_TRUE(key.DecryptBlock(block.data(), block.size(), plain));
  ASSERT_EQ(plain.size(), 115u);
  EXPECT_EQ(std::vector<uint8_t>(plain.data(), plain.data() + plain.size()), record);
  EXPECT_FALSE(key.HasKey());

  // The wrong private key fails (and never hands out a substitute message); the callers show
  // nothing for it.
  ASSERT_TRUE(key.ImportKeyFile(BobKeys().privateFile));
  SecureBuffer wrong;
  EXPECT_EQ(key.DecryptBlock(block.data(), block.size(), wrong).Code(),
            CryptoFailure::OperationFailed);
  EXPECT_TRUE(wrong.empty());
  EXPECT_FALSE(key.HasKey());
  // So does decrypting with no key at all.
  EXPECT_EQ(key.DecryptBlock(block.data(), block.size(), wrong).Code(), CryptoFailure::NoKey);
  EXPECT_TRUE(wrong.empty());
}

TEST(ProviderKey, BlockSizeLimits) {
  RecordingUserInterface ui;
  CProviderKey key;
  ASSERT_TRUE(key.ImportKeyFile(AliceKeys().publicFile));
  const std::vector<uint8_t> big = Pattern(257, 1);
  std::vector<uint8_t> out;
  // More than 256 bytes: refused before the key is used; no report, key kept.
  EXPECT_EQ(Shown(ui, key.EncryptBlock(big.data(), 257, out)).Code(), CryptoFailure::BlockTooLong);
  SecureBuffer plain;
  EXPECT_EQ(Shown(ui, key.DecryptBlock(big.data(), 257, plain)).Code(),
            CryptoFailure::BlockTooLong);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(key.HasKey());
  EXPECT_TRUE(out.empty());

  // 256 bytes reach the key, which cannot take more than 117: one report, key released.
  const CryptoResult tooLong = Shown(ui, key.EncryptBlock(big.data(), 256, out));
  EXPECT_EQ(tooLong.Code(), CryptoFailure::OperationFailed);
  EXPECT_FALSE(tooLong.SystemText().empty()) << "the library says why";
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.rfind(kKeyPrefix, 0), 0u) << ui.messages[0].text;
  EXPECT_GT(ui.messages[0].text.size(), kKeyPrefix.size()) << "the system text follows";
  EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);
  EXPECT_FALSE(key.HasKey());

  // With no key, encryption is a reported failure.
  EXPECT_EQ(Shown(ui, key.EncryptBlock(big.data(), 100, out)).Code(), CryptoFailure::NoKey);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, kKeyPrefix + Tr(TextId::CryptoNoKey));
}

TEST(ProviderKey, DeriveFromTextIsRefused) {
  TheCatalogue().SetLanguage(Language::Japanese);
  test::TempDir dir;
  RecordingUserInterface ui;
  CProviderKey key;
  ASSERT_TRUE(key.ImportKeyFile(AliceKeys().publicFile));
  EXPECT_EQ(Shown(ui, key.DeriveFromText("taro@example.com")).Code(),
            CryptoFailure::CannotDeriveRsaKey);
  EXPECT_FALSE(key.HasKey()) << "a held key is released first";
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "CryptAPIエラー... : ハッシュ値からRSA鍵を導出することはできません"
            "（無効なアルゴリズムが指定されました）。");

  // The mail dialog's next step then finds no key, reports and writes no file.
  EXPECT_EQ(Shown(ui, key.ExportPublicKeyFile(dir / "taro-temporary.vpub")).Code(),
            CryptoFailure::NoKey);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, "CryptAPIエラー... : 鍵が読み込まれていません。");
  EXPECT_FALSE(std::filesystem::exists(dir / "taro-temporary.vpub"));

  TheCatalogue().SetLanguage(Language::English);
  EXPECT_FALSE(Shown(ui, key.DeriveFromText("x")));
  EXPECT_EQ(ui.messages.back().text,
            "CryptAPI error... : An RSA key cannot be derived from a hash value "
            "(invalid algorithm specified).");
  TheCatalogue().SetLanguage(Language::Japanese);
}

TEST(ProviderKey, PublicKeyFileFromAPrivateKey) {
  test::TempDir dir;
  CProviderKey key;
  ASSERT_TRUE(key.ImportKeyFile(AliceKeys().privateFile));
  ASSERT_TRUE(key.ExportPublicKeyFile(dir / "copy.vpub"));
  EXPECT_EQ(test::ReadAll(dir / "copy.vpub"), test::ReadAll(AliceKeys().publicFile));
  EXPECT_TRUE(key.HasKey()) << "exporting keeps the key";
}

TEST(ProviderKey, ImportsAnInMemoryBlob) {
  const std::vector<uint8_t> priv = test::BlobOf(BobKeys().privateFile);
  RecordingUserInterface ui;
  CProviderKey key;
  ASSERT_TRUE(key.ImportKeyBlob(SecureBuffer(priv.data(), priv.size())));
  // Encrypting with the public half of the private blob, decrypting with Bob's file.
  const std::vector<uint8_t> data = Pattern(32, 5);
  std::vector<uint8_t> block;
  ASSERT_TRUE(key.EncryptBlock(data.data(), data.size(), block));
  ASSERT_EQ(block.size(), 128u);
  ASSERT_TRUE(key.ImportKeyFile(BobKeys().privateFile));
  SecureBuffer plain;
  ASSERT_TRUE(key.DecryptBlock(block.data(), block.size(), plain));
  EXPECT_EQ(std::vector<uint8_t>(plain.data(), plain.data() + plain.size()), data);

  // A refused blob: reported once with the key prefix, nothing held.
  std::vector<uint8_t> bad = priv;
  bad[8] = 'X';
  EXPECT_EQ(Shown(ui, key.ImportKeyBlob(SecureBuffer(bad.data(), bad.size()))).Code(),
            CryptoFailure::BadKeyBlob);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, kKeyPrefix + Tr(TextId::CryptoBadKeyBlob));
  EXPECT_FALSE(key.HasKey());
}

}  // namespace
}  // namespace sorvane
