// The key-pair generator: its four results, and that it never replaces or half-writes keys.

#include <string>
#include <vector>

#include "core/keystore/KeyPairGenerator.h"
#include "platform/LittleEndian.h"
#include "tests/core/keystore/KeySetFixture.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

using KeyPairGeneratorTest = KeySetTest;

// Tests CKeyPairGenerator against its four results: a refused name (too long or a forbidden
// character), a generated pair, and a write failure caused by an existing key file or a missing
// root folder. Each test builds a generator on the fixture's ui, points it at a folder with
// SetRootFolder, and calls Generate. It then checks the files on disk, the name and paths the
// generator remembers, and the messages the ui recorded. FilesIn counts the entries in a folder so
// a test can show that nothing extra, such as a leftover temporary file, was written.
size_t FilesIn(const fs::path& folder) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    // Every entry counts, file or folder alike, and subfolders are not entered.
    ++count;
  }
  return count;
}

TEST_F(KeyPairGeneratorTest, RefusedNamesWriteNothing) {
  struct Case {
    std::string name;
    CKeyPairGenerator::Result expected;
  };
  const std::vector<Case> cases = {
      {std::string(61, 'a'), CKeyPairGenerator::kNameTooLong},
      // 31 kanji: 62 bytes in code page 932, which is what counts.
      {"鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵",
       CKeyPairGenerator::kNameTooLong},
      {"", CKeyPairGenerator::kForbiddenCharacter},
      {"a\\b", CKeyPairGenerator::kForbiddenCharacter},
      {"a/b", CKeyPairGenerator::kForbiddenCharacter},
      {"a:b", CKeyPairGenerator::kForbiddenCharacter},
      {"a*b", CKeyPairGenerator::kForbiddenCharacter},
      {"a?b", CKeyPairGenerator::kForbiddenCharacter},
      {"a\"b", CKeyPairGenerator::kForbiddenCharacter},
      {"a<b", CKeyPairGenerator::kForbiddenCharacter},
      {"a>b", CKeyPairGenerator::kForbiddenCharacter},
      {"a|b", CKeyPairGenerator::kForbiddenCharacter},
      {"a\nb", CKeyPairGenerator::kForbiddenCharacter},
  };
  CKeyPairGenerator generator(ui);
  generator.SetRootFolder(App());
  // One generator is reused for all cases, so the Name check also shows that each refused call
  // replaces the remembered name.
  for (const Case& c : cases) {
    EXPECT_EQ(generator.Generate(c.name), c.expected) << c.name;
    EXPECT_EQ(generator.Name(), c.name) << "the generator remembers the name";
  }
  // After all thirteen refusals the root folder must still be empty.
  EXPECT_EQ(FilesIn(App()), 0u);
  EXPECT_TRUE(ui.messages.empty()) << "name refusals are the caller's to report";
}

TEST_F(KeyPairGeneratorTest, WritesTwoReadOnlyKeyFilesOfTheLongestName) {
  // 60 bytes is the longest accepted name, and the refusal test shows that 61 is refused.
  const std::string name(60, 'k');
  CKeyPairGenerator generator(ui);
  generator.SetRootFolder(App());
  ASSERT_EQ(generator.Generate(name), CKeyPairGenerator::kGenerated);
  const fs::path publicKey = App() / (name + ".vpub");
  const fs::path privateKey = App() / (name + "Private.vpri");
  EXPECT_EQ(generator.PublicKeyPath(), publicKey);
  EXPECT_EQ(generator.PrivateKeyPath(), privateKey);
  const std::vector<uint8_t> publicBytes = ReadAll(publicKey);
  const std::vector<uint8_t> privateBytes = ReadAll(privateKey);
  // Each file starts with a little-endian 32-bit length read by LoadU32. For the public key, 4 +
  // 148 = 152, so the prefix covers the rest of the file. For the private key, 4 + 596 = 600 of
  // its 648 bytes.
  ASSERT_EQ(publicBytes.size(), 152u);
  ASSERT_EQ(privateBytes.size(), 648u);
  EXPECT_EQ(LoadU32(publicBytes.data()), 148u);
  EXPECT_EQ(LoadU32(privateBytes.data()), 596u);
  EXPECT_TRUE(IsReadOnly(publicKey));
  EXPECT_TRUE(IsReadOnly(privateKey));
  EXPECT_EQ(FilesIn(App()), 2u) << "no temporary file is left";
}

TEST_F(KeyPairGeneratorTest, FullStopAndMultiByteNamesAreTheWizardsConcern) {
  CKeyPairGenerator generator(ui);
  generator.SetRootFolder(App());
  // The generator accepts a full stop; refusing it is left to the key-set wizard's name check.
  EXPECT_EQ(generator.Generate("a.b"), CKeyPairGenerator::kGenerated);
  EXPECT_TRUE(Exists(App() / "a.b.vpub"));
  // 25 kanji are 75 bytes of UTF-8 but 50 bytes in code page 932.
  const std::string kanji = "鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵鍵";
  // The name is 50 bytes in code page 932, under the 60-byte limit, so it is accepted even though
  // its UTF-8 form is longer.
  EXPECT_EQ(generator.Generate(kanji), CKeyPairGenerator::kGenerated);
  EXPECT_TRUE(Exists(App() / (kanji + "Private.vpri")));
}

TEST_F(KeyPairGeneratorTest, NeverReplacesAnExistingKeyFile) {
  // Only the private key exists beforehand, yet the generator must refuse, leave it unchanged and
  // not write the public key either.
  WriteAll(App() / "TaroPrivate.vpri", {1, 2, 3});
  CKeyPairGenerator generator(ui);
  generator.SetRootFolder(App());
  EXPECT_EQ(generator.Generate("Taro"), CKeyPairGenerator::kWriteFailed);
  EXPECT_EQ(ReadAll(App() / "TaroPrivate.vpri"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(Exists(App() / "Taro.vpub"));
  EXPECT_TRUE(Shown(TextId::KeyFilesAlreadyExist));
}

TEST_F(KeyPairGeneratorTest, MissingRootFolderIsAWriteFailure) {
  CKeyPairGenerator generator(ui);
  generator.SetRootFolder(App() / "nowhere");
  EXPECT_EQ(generator.Generate("Taro"), CKeyPairGenerator::kWriteFailed);
  EXPECT_TRUE(Shown(TextId::KeyExportFailed));
  // The generator must not create the missing folder itself.
  EXPECT_FALSE(Exists(App() / "nowhere"));
}

}  // namespace
}  // namespace sorvane::test
