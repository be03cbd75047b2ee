/*
 * Checks how key paths follow from the settings. An empty key-pair root means the application
 * folder, and a relative root is taken inside it. An absolute root holds both key files and the
 * key list folder, but the member file always stays in the application folder. Empty file names
 * give empty paths, and the key list folder is "KeyList_" plus the key file's base name up to its
 * last dot.
 */
#include <gtest/gtest.h>

#include "settings/KeyPaths.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

const fs::path kApp = "/opt/sorvane-home";

Settings WithKeys(const std::string& root) {
  Settings s;
  s.keyPairRoot = root;
  s.publicKeyName = "yamada.vpub";
  s.privateKeyName = "yamada.vpri";
  s.memberFileName = "member.dat";
  return s;
}

TEST(KeyPaths, EmptyKeyPairRootMeansTheApplicationFolder) {
  const Settings s = WithKeys("");
  EXPECT_EQ(KeyPairFolder(s, kApp), kApp);
  EXPECT_EQ(PublicKeyPath(s, kApp), kApp / "yamada.vpub");
  EXPECT_EQ(PrivateKeyPath(s, kApp), kApp / "yamada.vpri");
  EXPECT_EQ(KeyListFolder(s, kApp), kApp / "KeyList_yamada");
  EXPECT_EQ(MemberFilePath(s, kApp), kApp / "member.dat");
}

TEST(KeyPaths, KeyPairRootHoldsKeysButNotTheMemberList) {
  // With and without a trailing slash, the paths compare equal once lexically_normal removes any
  // doubled separator.
  for (const std::string root : {"/media/usb/keys", "/media/usb/keys/"}) {
    SCOPED_TRACE(root);
    const Settings s = WithKeys(root);
    EXPECT_EQ(PublicKeyPath(s, kApp).lexically_normal(), fs::path("/media/usb/keys/yamada.vpub"));
    EXPECT_EQ(PrivateKeyPath(s, kApp).lexically_normal(), fs::path("/media/usb/keys/yamada.vpri"));
    EXPECT_EQ(KeyListFolder(s, kApp).lexically_normal(),
              fs::path("/media/usb/keys/KeyList_yamada"));
    // Compared without normalising: the member path must be exactly the application folder joined
    // with the name.
    EXPECT_EQ(MemberFilePath(s, kApp), kApp / "member.dat");
  }
  // A relative root is taken inside the application folder.
  EXPECT_EQ(PublicKeyPath(WithKeys("keys"), kApp), kApp / "keys" / "yamada.vpub");
}

TEST(KeyPaths, NoSelectedKeyGivesNoPaths) {
  Settings s = WithKeys("/keys");
  s.publicKeyName.clear();
  s.privateKeyName.clear();
  s.memberFileName.clear();
  EXPECT_TRUE(PublicKeyPath(s, kApp).empty());
  EXPECT_TRUE(PrivateKeyPath(s, kApp).empty());
  EXPECT_TRUE(KeyListFolder(s, kApp).empty());
  EXPECT_TRUE(MemberFilePath(s, kApp).empty());
}

TEST(KeyPaths, KeyListFolderIsNamedAfterTheBaseNameUpToTheLastDot) {
  struct Case {
    const char* file;
    const char* folder;
  };
  const Case cases[] = {
      {"yamada.vpub", "KeyList_yamada"},
      {"/keys/a.b.vpub", "KeyList_a.b"},
      {"noextension", "KeyList_noextension"},
      {"山田太郎.vpub", "KeyList_山田太郎"},
      {".vpub", "KeyList_"},
  };
  // The folder part is dropped and only the last dot ends the name, so "a.b.vpub" keeps its inner
  // dot and ".vpub" leaves an empty name.
  for (const Case& c : cases) EXPECT_EQ(KeyListFolderNameForKeyFile(c.file), c.folder) << c.file;
}

}  // namespace
}  // namespace sorvane
