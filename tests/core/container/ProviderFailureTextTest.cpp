// The jobs word the failures the provider classes return: a damaged own key file met while
// searching the slots is shown with the slot-record prefix and the catalogue text, and the
// container is not opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/container/DecryptionJob.h"
#include "core/container/EncryptionJob.h"
#include "platform/LittleEndian.h"
#include "tests/core/container/JobsFixture.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

using ProviderFailureTextTest = JobsTest;

TEST_F(ProviderFailureTextTest, DamagedOwnKeyFileIsShownWithTheSlotPrefix) {
  TheCatalogue().SetLanguage(Language::Japanese);
  const fs::path input = WriteInput("src/note.txt", PatternBytes(300, 7));
  EncryptionRequest request = RequestFrom(Alice(), {input}, {Bob().publicKey});
  request.destinationFolder = dir_ / "box";
  fs::create_directories(request.destinationFolder);
  const EncryptionResult encrypted = Encrypt(request);
  ASSERT_EQ(encrypted.encryptedCount, 1u);
  const fs::path container = encrypted.files[0].output;
  const std::vector<uint8_t> sealed = ReadAll(container);

  // Bob's private-key file whose length word asks for more bytes than the file holds.
  std::vector<uint8_t> damaged = ReadAll(Bob().privateKey);
  StoreU32(damaged.data(), static_cast<uint32_t>(damaged.size()));
  User reader = Bob();
  reader.privateKey = dir_ / "BobDamagedPrivate.vpri";
  WriteAll(reader.privateKey, damaged);

  ui_.messages.clear();
  DecryptionRequest decrypt = RequestAs(reader, {container});
  decrypt.destinationFolder = dir_ / "out";
  fs::create_directories(decrypt.destinationFolder);
  const DecryptionResult result = Decrypt(decrypt);
  EXPECT_EQ(result.doneCount, 0u);
  const std::vector<std::string> shown = ui_.MessageTexts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0],
            std::string(Tr(TextId::CryptApiErrorPrefix)) + Tr(TextId::CryptoKeyFileDamaged));
  EXPECT_EQ(shown[0].rfind("CryptAPIエラー: 鍵ファイルが壊れています", 0), 0u);
  EXPECT_TRUE(fs::is_empty(decrypt.destinationFolder));
  EXPECT_EQ(ReadAll(container), sealed);
}

}  // namespace
}  // namespace sorvane::test
