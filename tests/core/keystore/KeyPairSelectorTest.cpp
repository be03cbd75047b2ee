// Selecting another key pair: finding the public key beside a "...Private.vpri" file, the
// check, putting the previous pair back on failure, and making a missing key list folder.

#include <optional>
#include <string>
#include <vector>

#include "core/keystore/KeyPairGenerator.h"
#include "core/keystore/KeyPairSelector.h"
#include "core/keystore/KeySetCreator.h"
#include "tests/core/keystore/KeySetFixture.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Exercises CKeyPairSelector, which makes another key pair the current one in the fixture's key
// store and settings. Inputs are built in two ways. MakeKeyFiles writes only a public and a
// private key through CKeyPairGenerator. MakeKeySet runs CKeySetCreator, which also makes the key
// list folder and selects the new pair. Selector installs an owner page that records each key name
// it is asked for and answers with made-up owner data, so a test can tell whether a missing key
// list folder triggered it. Tests drive SelectFiles or Select, then compare the key store, the
// recorded messages and questions, and the settings read back from disk.
class KeyPairSelectorTest : public KeySetTest {
 protected:
  // Key files only (no key list folder) in folder.
  void MakeKeyFiles(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    CKeyPairGenerator generator(ui);
    generator.SetRootFolder(folder);
    // ASSERT_EQ inside a void helper returns only from the helper, so the calling test keeps
    // running after a failed generation.
    ASSERT_EQ(generator.Generate(name), CKeyPairGenerator::kGenerated);
  }

  // A complete key set, selected afterwards.
  void MakeKeySet(const fs::path& folder, const std::string& name, const std::string& owner) {
    fs::create_directories(folder);
    CKeySetCreator creator(keys, settings, ui);
    CKeySetCreator::Request request;
    request.name = name;
    request.owner = owner;
    request.mail = owner + "@example.jp";
    request.rootFolder = folder;
    ASSERT_EQ(creator.Create(request).status, CKeySetCreator::kCreated);
  }

  static void Rename(const fs::path& from, const fs::path& to) { fs::rename(from, to); }

  CKeyPairSelector Selector() {
    CKeyPairSelector selector(keys, settings, ui);
    selector.SetOwnerPage(
        [this](const std::string& keyName) -> std::optional<CKeyPairSelector::OwnerData> {
          ownerPageCalls.push_back(keyName);
          return CKeyPairSelector::OwnerData{"Owner of " + keyName, "owner@example.jp"};
        });
    return selector;
  }

  // Key names passed to the owner page, in call order; an empty list means no key list folder had
  // to be made.
  std::vector<std::string> ownerPageCalls;
};

TEST_F(KeyPairSelectorTest, MatchingPublicKeyIgnoresTheCaseOfTheEnding) {
  // A public key is found only for a name ending in "Private" and ".vpri", in any case. Those
  // endings are dropped and ".vpub" is appended, so the space before PRIVATE survives as "TARO
  // .vpub". A plain ".vpri", an extra extension or a missing dot gives an empty path.
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/k/TaroPrivate.vpri", "/k/Taro.vpub"},   {"/k/Taroprivate.vpri", "/k/Taro.vpub"},
      {"/k/TARO PRIVATE.VPRI", "/k/TARO .vpub"}, {"/k/Taro.vpri", ""},
      {"/k/TaroPrivate.vpri.bak", ""},           {"/k/TaroPrivatevpri", ""},
  };
  for (const auto& [privateKey, publicKey] : cases) {
    EXPECT_EQ(CKeyPairSelector::MatchingPublicKey(privateKey), publicKey) << privateKey;
  }
}

TEST_F(KeyPairSelectorTest, LowerCaseEndingSelectsBothFilesWithoutAsking) {
  const fs::path folder = App() / "pairs";
  MakeKeySet(folder, "Taro", "taro");
  // Clears the pair MakeKeySet selected, so this selection starts from nothing in memory.
  keys.SetOwnKeyFiles(fs::path(), fs::path());  // nothing selected in memory
  // The lower-case ending still matches, so the public key beside it is found without a dialog.
  Rename(folder / "TaroPrivate.vpri", folder / "Taroprivate.vpri");
  ui.messages.clear();

  CKeyPairSelector selector = Selector();
  EXPECT_EQ(selector.SelectFiles(folder / "Taroprivate.vpri"), CKeyPairSelector::kSelected);
  EXPECT_TRUE(ui.questions.empty()) << "no public-key dialog";
  EXPECT_TRUE(ownerPageCalls.empty()) << "the key list folder exists";
  EXPECT_FALSE(selector.KeyListFolderCreated());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, TrFormat(TextId::KeyPairChanged, "Taro.vpub", "Taroprivate.vpri"));

  EXPECT_EQ(keys.PublicKeyPath(), folder / "Taro.vpub");
  EXPECT_EQ(keys.PrivateKeyPath(), folder / "Taroprivate.vpri");
  EXPECT_EQ(keys.OwnerName(), "taro") << "read from the key list folder";
  EXPECT_EQ(keys.Count(), 1);
  const Settings onDisk = SettingsOnDisk();
  // The folder is stored because it is not the application folder; a pair in the application
  // folder is saved with an empty root.
  EXPECT_EQ(onDisk.keyPairRoot, folder.string());
  EXPECT_EQ(onDisk.publicKeyName, "Taro.vpub");
  EXPECT_EQ(onDisk.privateKeyName, "Taroprivate.vpri");
  EXPECT_EQ(onDisk.memberFileName, "member_Taro.dat");
}

TEST_F(KeyPairSelectorTest, AnyOtherNameAsksForThePublicKey) {
  const fs::path folder = App() / "pairs";
  MakeKeyFiles(folder, "Jiro");
  // The new name lacks the Private ending, so no public key is matched and the selector must ask
  // for it.
  Rename(folder / "JiroPrivate.vpri", folder / "mine.vpri");

  // The whole command: private key chosen, public key dialog cancelled.
  ui.fileAnswers = {folder / "mine.vpri", std::nullopt};
  CKeyPairSelector selector = Selector();
  EXPECT_EQ(selector.Select(), CKeyPairSelector::kCancelled);
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0], Tr(TextId::SelectPrivateKeyTitle));
  EXPECT_EQ(ui.questions[1], Tr(TextId::SelectPublicKeyTitle));
  EXPECT_FALSE(keys.HasOwnPublicKey());
  // No settings file existed before, so its absence shows nothing was saved.
  EXPECT_FALSE(Exists(SettingsFile())) << "a cancelled choice changes nothing";

  // Again with the public key chosen.
  ui.fileAnswers = {folder / "Jiro.vpub"};
  EXPECT_EQ(selector.SelectFiles(folder / "mine.vpri"), CKeyPairSelector::kSelected);
  EXPECT_EQ(keys.PublicKeyPath(), folder / "Jiro.vpub");
  EXPECT_EQ(SettingsOnDisk().privateKeyName, "mine.vpri");
}

TEST_F(KeyPairSelectorTest, AMissingKeyListFolderIsMadeWithOwnerDataAndSelfAuthKey) {
  const fs::path folder = App() / "pairs";
  MakeKeyFiles(folder, "Saburo");
  CKeyPairSelector selector = Selector();
  EXPECT_EQ(selector.SelectFiles(folder / "SaburoPrivate.vpri"), CKeyPairSelector::kSelected);
  // MakeKeyFiles made no key list folder, so the selector asks the owner page once for the data it
  // writes into the new one.
  EXPECT_EQ(ownerPageCalls, std::vector<std::string>{"Saburo"}) << "the owner page is shown once";
  EXPECT_TRUE(selector.KeyListFolderCreated());

  const fs::path list = folder / "KeyList_Saburo";
  // The self auth key is created inside the key list folder, and no copy is left beside the key
  // pair.
  EXPECT_TRUE(Exists(list / "Saburo))Saburo-auth.vpub"));
  EXPECT_FALSE(Exists(folder / "Saburo))Saburo-auth.vpub"));
  std::vector<UserData> members;
  ASSERT_EQ(CKeyManager::LoadListFile(list / "member.dat", members), CKeyManager::kListLoaded);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "自身のファイル暗号化用");
  EXPECT_EQ(members[0].keyFileName, "Saburo))Saburo-auth.vpub");
  // Owner name and mail each end in CR LF; being plain ASCII, their bytes are the same in code
  // page 932.
  const std::string personal = "Owner of Saburo\r\nowner@example.jp\r\n";
  EXPECT_EQ(ReadAll(list / "personalinfo.dat"),
            std::vector<uint8_t>(personal.begin(), personal.end()));
  EXPECT_EQ(keys.OwnerName(), "Owner of Saburo");
  EXPECT_EQ(SettingsOnDisk().publicKeyName, "Saburo.vpub");
}

TEST_F(KeyPairSelectorTest, ADamagedPairPutsThePreviousOneBackInMemoryAndInTheSettings) {
  // This selected pair is the state every damaged case must leave untouched, in memory and on
  // disk.
  MakeKeySet(App(), "Hana", "hana");
  const fs::path bad = App() / "bad";
  // B and C are two valid pairs in one folder; mixing their halves produces the damaged inputs.
  MakeKeyFiles(bad, "B");
  MakeKeyFiles(bad, "C");
  const std::vector<uint8_t> publicB = ReadAll(bad / "B.vpub");
  const std::vector<uint8_t> privateB = ReadAll(bad / "BPrivate.vpri");
  const std::vector<uint8_t> privateC = ReadAll(bad / "CPrivate.vpri");

  struct Case {
    const char* what;
    std::vector<uint8_t> publicFile;
    std::vector<uint8_t> privateFile;
  };
  // 600 bytes is the 4-byte length prefix plus the 596 bytes it declares, cutting off the rest of
  // the 648-byte private key.
  std::vector<uint8_t> truncated(privateB.begin(), privateB.begin() + 600);  // L + 4 bytes
  std::vector<uint8_t> longer = publicB;
  longer.push_back(0);
  const std::vector<Case> cases = {
      {"halves of two different keys", publicB, privateC},
      {"private key file of L + 4 bytes", publicB, truncated},
      {"public key file with a trailing byte", longer, privateB},
  };
  const fs::path pairs = App() / "pairs";
  fs::create_directories(pairs);
  // The same X file names are written afresh for each case, followed by a new selector.
  for (const Case& c : cases) {
    WriteAll(pairs / "X.vpub", c.publicFile);
    WriteAll(pairs / "XPrivate.vpri", c.privateFile);
    ui.messages.clear();
    CKeyPairSelector selector = Selector();
    EXPECT_EQ(selector.SelectFiles(pairs / "XPrivate.vpri"), CKeyPairSelector::kDamaged) << c.what;
    ASSERT_EQ(ui.messages.size(), 1u) << c.what;
    EXPECT_EQ(ui.messages[0].text, Tr(TextId::SelectedKeyPairDamaged));
    EXPECT_EQ(ui.messages[0].kind, MessageKind::Error);

    // The key store must still point at the pair that was selected before the attempt.
    EXPECT_EQ(keys.PublicKeyPath(), App() / "Hana.vpub") << c.what;
    EXPECT_EQ(keys.PrivateKeyPath(), App() / "HanaPrivate.vpri") << c.what;
    EXPECT_EQ(keys.ListFolder(), App() / "KeyList_Hana") << c.what;
    EXPECT_EQ(keys.OwnerName(), "hana") << c.what;
    EXPECT_EQ(keys.Count(), 1) << c.what;
    EXPECT_EQ(settings.Values().publicKeyName, "Hana.vpub") << c.what;
    const Settings onDisk = SettingsOnDisk();
    EXPECT_EQ(onDisk.publicKeyName, "Hana.vpub") << c.what;
    EXPECT_EQ(onDisk.privateKeyName, "HanaPrivate.vpri") << c.what;
    // Empty because the previous pair lives in the application folder.
    EXPECT_EQ(onDisk.keyPairRoot, "") << c.what;
    EXPECT_EQ(onDisk.memberFileName, "member_Hana.dat") << c.what;
    // Damage is detected before any key list folder is made, so the owner page is never called.
    EXPECT_FALSE(Exists(pairs / "KeyList_X")) << c.what;
    EXPECT_TRUE(ownerPageCalls.empty());
  }
}

TEST_F(KeyPairSelectorTest, FilesInTwoFoldersAreRefusedBeforeAnythingChanges) {
  MakeKeyFiles(App() / "a", "K");
  fs::create_directories(App() / "b");
  // The copied public key still matches, so the only thing wrong is that the halves sit in
  // different folders.
  fs::copy_file(App() / "a" / "K.vpub", App() / "b" / "K.vpub");
  CKeyPairSelector selector = Selector();
  // This overload takes the public key explicitly, so no dialog is shown.
  EXPECT_EQ(selector.SelectFiles(App() / "a" / "KPrivate.vpri", App() / "b" / "K.vpub"),
            CKeyPairSelector::kFoldersDiffer);
  EXPECT_TRUE(Shown(TextId::KeySetPairFoldersDiffer));
  // Nothing was selected and no settings file was written, which is what refusing before anything
  // changes means here.
  EXPECT_FALSE(keys.HasOwnPublicKey());
  EXPECT_FALSE(Exists(SettingsFile()));
}

TEST_F(KeyPairSelectorTest, KeyPairFilesMatchTellsTheTwoHalvesOfOneKey) {
  MakeKeyFiles(App(), "P");
  MakeKeyFiles(App(), "Q");
  EXPECT_TRUE(CKeyPairSelector::KeyPairFilesMatch(App() / "P.vpub", App() / "PPrivate.vpri"));
  EXPECT_FALSE(CKeyPairSelector::KeyPairFilesMatch(App() / "P.vpub", App() / "QPrivate.vpri"));
  // Passing the same private key file as both halves does not count as a match.
  EXPECT_FALSE(
      CKeyPairSelector::KeyPairFilesMatch(App() / "PPrivate.vpri", App() / "PPrivate.vpri"));
  // A missing file gives false rather than an error.
  EXPECT_FALSE(CKeyPairSelector::KeyPairFilesMatch(App() / "P.vpub", App() / "missing.vpri"));
}

}  // namespace
}  // namespace sorvane::test
