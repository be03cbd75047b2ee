// The built-in public keys and the test-only stand-in for the maker's support key.

#include <gtest/gtest.h>

#include <set>

#include "core/crypto/ProviderKey.h"
#include "core/keystore/BuiltInKeys.h"
#include "core/keystore/KeyFiles.h"
#include "platform/LittleEndian.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// The public file is loaded as an override for the maker support key id; the private file decrypts
// what was encrypted to that override.
const fs::path kTestMakerPublic =
    fs::path(SORVANE_TEST_DATA) / "test_only_maker_key_DO_NOT_SHIP.vpub";
const fs::path kTestMakerPrivate =
    fs::path(SORVANE_TEST_DATA) / "test_only_maker_key_DO_NOT_SHIP.vpri";

TEST(BuiltInKeys, EightDistinctPublicKeysOfTheProgramsKind) {
  // Whole file images go into a set, so the final size of 8 holds only if every id in the built-in
  // range gives different bytes; two equal keys would shrink the set.
  std::set<std::vector<uint8_t>> seen;
  for (int id = kFirstBuiltInKeyId; id <= kLastBuiltInKeyId; ++id) {
    const std::vector<uint8_t> file = BuiltInPublicKeyFile(id);
    // 152 = 4-byte length word + 8-byte blob header + 12 bytes of RSA key fields + 128-byte
    // modulus of a 1024-bit key. The length word read next excludes itself: 152 - 4 = 148. The id
    // is streamed so a failure names the key.
    ASSERT_EQ(file.size(), 152u) << id;
    EXPECT_EQ(LoadU32(file.data()), 148u);
    EXPECT_EQ(file[4], 6);                              // public-key blob
    EXPECT_EQ(file[5], 2);                              // version
    EXPECT_EQ(LoadU32(file.data() + 8), 0xA400u);       // RSA key exchange
    EXPECT_EQ(LoadU32(file.data() + 12), 0x31415352u);  // "RSA1"
    // Bit length and public exponent follow the magic word; every built-in key is checked for the
    // same pair.
    EXPECT_EQ(LoadU32(file.data() + 16), 1024u);
    EXPECT_EQ(LoadU32(file.data() + 20), 65537u);
    seen.insert(file);
  }
  EXPECT_EQ(seen.size(), 8u);
  // An id with no built-in key gives an empty vector rather than an error.
  EXPECT_TRUE(BuiltInPublicKeyFile(338).empty());
  EXPECT_TRUE(BuiltInPublicKeyFile(347).empty());
}

TEST(BuiltInKeys, OverridesAreCheckedAndCleared) {
  const std::vector<uint8_t> original = BuiltInPublicKeyFile(kMakerSupportKeyId);
  // An override of the right size but all zeros is refused, so its content is checked and not just
  // its length.
  EXPECT_FALSE(SetBuiltInKeyOverride(kMakerSupportKeyId, std::vector<uint8_t>(152, 0)));
  // A well-formed image is still refused for an id outside the built-in set.
  EXPECT_FALSE(SetBuiltInKeyOverride(400, BuiltInPublicKeyFile(339)));
  // A private key file is refused as an override; only a public key file of the program's kind is
  // taken.
  EXPECT_FALSE(LoadBuiltInKeyOverride(kMakerSupportKeyId, kTestMakerPrivate));
  ASSERT_TRUE(LoadBuiltInKeyOverride(kMakerSupportKeyId, kTestMakerPublic));
  EXPECT_NE(BuiltInPublicKeyFile(kMakerSupportKeyId), original);
  // An override replaces only its own id; another id still gives the same image on every call.
  EXPECT_EQ(BuiltInPublicKeyFile(339), BuiltInPublicKeyFile(339));
  // Clearing brings back the built-in image, so later tests see the real key again.
  ClearBuiltInKeyOverrides();
  EXPECT_EQ(BuiltInPublicKeyFile(kMakerSupportKeyId), original);
}

TEST(BuiltInKeys, WhatIsSentToTheStandInMakerKeyOpensWithTheTestOnlyPrivateKey) {
  test::TempDir dir;
  test::RecordingUserInterface ui;
  ASSERT_TRUE(LoadBuiltInKeyOverride(kMakerSupportKeyId, kTestMakerPublic));
  fs::path written;
  // The override only needs to last for this write; the written file keeps the replaced key after
  // the clear.
  ASSERT_TRUE(WriteMakerKeyFile(dir.path(), &written));
  ClearBuiltInKeyOverrides();
  EXPECT_EQ(written, dir / "quillmark_cl.vpub");
  EXPECT_TRUE(IsWellFormedPublicKeyFile(written));
  // The file is written without owner write permission, so the second write at the end has to
  // replace a read-only file.
  EXPECT_EQ((fs::status(written).permissions() & fs::perms::owner_write), fs::perms::none);

  const uint8_t message[] = "support request";
  std::vector<uint8_t> block;
  CProviderKey encryptor;
  ASSERT_TRUE(encryptor.ImportKeyFile(written));
  ASSERT_TRUE(encryptor.EncryptBlock(message, sizeof message, block));
  // A 1024-bit key gives a 128-byte block whatever the message length.
  ASSERT_EQ(block.size(), 128u);
  SecureBuffer plain;
  CProviderKey decryptor;
  ASSERT_TRUE(decryptor.ImportKeyFile(kTestMakerPrivate));
  ASSERT_TRUE(decryptor.DecryptBlock(block.data(), block.size(), plain));
  // sizeof includes the terminating zero, so 16 bytes are encrypted and compared: 15 characters
  // plus the zero.
  EXPECT_EQ(std::vector<uint8_t>(plain.data(), plain.data() + plain.size()),
            std::vector<uint8_t>(message, message + sizeof message));

  // The real built-in key is written when nothing replaces it, over the older copy.
  ASSERT_TRUE(WriteMakerKeyFile(dir.path()));
  // With no override in place, the same call rewrites the file with the built-in image.
  EXPECT_EQ(test::ReadAll(written), BuiltInPublicKeyFile(kMakerSupportKeyId));
  // Neither write reported anything to the user interface.
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace sorvane
