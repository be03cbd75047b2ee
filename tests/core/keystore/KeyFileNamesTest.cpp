// How auth keys, key list folders and key names are named and parsed.

#include <gtest/gtest.h>

#include "core/keystore/KeyFileNames.h"

namespace sorvane {
namespace {

// A name is formed as certified + "))" + certifier + "-auth.vpub". Parsing recovers both parts,
// and reversing swaps their roles. Underscores, hyphens and multibyte names pass through
// unchanged.
TEST(KeyFileNames, AuthKeyNamesAndTheirReverse) {
  struct Case {
    const char* certified;
    const char* certifier;
    const char* name;
  } cases[] = {
      {"Taro", "Hana", "Taro))Hana-auth.vpub"},
      {"Hana", "Hana", "Hana))Hana-auth.vpub"},
      {"A_B", "C-D", "A_B))C-D-auth.vpub"},
      {"山田", "Hana", "山田))Hana-auth.vpub"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AuthKeyFileName(c.certified, c.certifier), c.name);
    std::string certified, certifier;
    ASSERT_TRUE(ParseAuthKeyFileName(c.name, certified, certifier)) << c.name;
    EXPECT_EQ(certified, c.certified);
    EXPECT_EQ(certifier, c.certifier);
    EXPECT_EQ(ReverseAuthKeyFileName(c.name), AuthKeyFileName(c.certifier, c.certified));
  }
  // A self auth key has the same name on both sides.
  EXPECT_EQ(SelfAuthKeyFileName("Hana"), "Hana))Hana-auth.vpub");
}

TEST(KeyFileNames, ParsingIsCaseBlindForTheSuffixAndStopsAtTheFirstSeparators) {
  std::string certified, certifier;
  ASSERT_TRUE(ParseAuthKeyFileName("Hana))Taro-AUTH.VPUB", certified, certifier));
  EXPECT_EQ(certified, "Hana");
  EXPECT_EQ(certifier, "Taro");
  // The certifier's name runs to the first "-auth" after the first "))".
  ASSERT_TRUE(ParseAuthKeyFileName("A))B))C-auth-auth.vpub", certified, certifier));
  EXPECT_EQ(certified, "A");
  EXPECT_EQ(certifier, "B))C");
  // Parsing fails without "))", or without "-auth" after it.
  EXPECT_FALSE(ParseAuthKeyFileName("Taro.vpub", certified, certifier));
  EXPECT_FALSE(ParseAuthKeyFileName("A))B.vpub", certified, certifier));
  // A name that does not parse reverses to an empty string.
  EXPECT_EQ(ReverseAuthKeyFileName("Taro.vpub"), "");
}

// The kind is chosen by the ending, ignoring letter case. An auth key also ends in ".vpub", so its
// longer ending must be recognised first.
TEST(KeyFileNames, KindByEnding) {
  EXPECT_EQ(KindOfKeyFileName("HanaPrivate.vpri"), KeyFileKind::PrivateKey);
  EXPECT_EQ(KindOfKeyFileName("x.VPRI"), KeyFileKind::PrivateKey);
  EXPECT_EQ(KindOfKeyFileName("Hana))Taro-auth.vpub"), KeyFileKind::AuthKey);
  EXPECT_EQ(KindOfKeyFileName("Hana))Taro-AUTH.VPUB"), KeyFileKind::AuthKey);
  EXPECT_EQ(KindOfKeyFileName("Taro.vpub"), KeyFileKind::PublicKey);
  EXPECT_EQ(KindOfKeyFileName("report.zqf"), KeyFileKind::Other);
  // Without the dot, "vpub" is not a key ending.
  EXPECT_EQ(KindOfKeyFileName("vpub"), KeyFileKind::Other);
}

TEST(KeyFileNames, KeyNamesOfFilesAndFolders) {
  EXPECT_EQ(KeyBaseName("/a/b/Taro.vpub"), "Taro");
  EXPECT_EQ(KeyBaseName("/a/b/Hana))Taro-auth.vpub"), "Hana))Taro-auth");
  // Only the file's own extension is dropped; a dot in a folder name is not taken as one.
  EXPECT_EQ(KeyBaseName("/a/b.c/noext"), "noext");
  EXPECT_EQ(KeyListFolderName("Taro"), "KeyList_Taro");
  EXPECT_EQ(KeyNameOfListFolder("KeyList_Taro"), "Taro");
  // Only the leading "KeyList_" is stripped; later underscores belong to the key name.
  EXPECT_EQ(KeyNameOfListFolder("KeyList_A_B"), "A_B");
}

}  // namespace
}  // namespace sorvane
