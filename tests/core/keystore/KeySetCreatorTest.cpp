// Creating a complete key set: the wizard's name check, the files and folders made, the
// self auth key's registration, the settings, and taking everything back on failure.

#include <string>
#include <vector>

#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/AuthManager.h"
#include "core/keystore/KeySetCreator.h"
#include "platform/CodePage932.h"
#include "tests/core/keystore/KeySetFixture.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Covers CKeySetCreator from both sides: its static helpers (the two name checks, RootFolderFor
// and FindExistingKeySets) and a full Create run. The Create helper builds a Request with a fixed
// owner and mail and an optional root; an empty root means the application folder. After a
// successful run the tests inspect the key pair, the key list folder, the saved settings and the
// key store. The key list folder holds the self auth key, member list, auth history and personal
// info. Failure tests check two outcomes: a run stopped partway removes what it made, while a
// settings write failure keeps the finished key set.
class KeySetCreatorTest : public KeySetTest {
 protected:
  CKeySetCreator::Result Create(const std::string& name, const fs::path& root = fs::path()) {
    CKeySetCreator creator(keys, settings, ui);
    CKeySetCreator::Request request;
    request.name = name;
    request.owner = "佐藤花子";
    request.mail = "hana@example.jp";
    request.rootFolder = root;
    return creator.Create(request);
  }
};

TEST_F(KeySetCreatorTest, NameCheckShowsTheMessageOfTheFirstFailingRule) {
  const fs::path root = App() / "keys";
  // Sets up the existing-name rule: a key list folder in the root, a public key in the application
  // folder, and a public key and a private key in the root.
  fs::create_directories(root / "KeyList_Saburo");
  WriteAll(App() / "Taro.vpub", {0});
  WriteAll(root / "Jiro.vpub", {0});
  WriteAll(root / "ShiroPrivate.vpri", {0});

  struct Case {
    std::string name;
    CKeySetCreator::NameCheck expected;
    std::string message;  // empty: accepted without a message
  };
  const std::string empty = Tr(TextId::KeyNameEmpty);
  const std::string tooLong = Tr(TextId::KeyNameTooLong);
  const std::string badCharacter = Tr(TextId::KeyNameBadCharacter);
  const std::string exists = Tr(TextId::KeyNameExists);
  // Rules are tried in order and only the first failure is reported. A name starting with a space
  // counts as empty, and a name that is both too long and holds a slash gets the length message.
  // 58 characters pass the 60-byte limit but fail the auth-key limit, whose message names 57, and
  // 57 characters are accepted.
  std::vector<Case> cases = {
      {"", CKeySetCreator::kNameEmpty, empty},
      {" Hana", CKeySetCreator::kNameEmpty, empty},
      {std::string(61, 'a') + "/", CKeySetCreator::kNameTooLong,
       tooLong},  // length before characters
      {std::string(58, 'a'), CKeySetCreator::kNameTooLong,
       TrFormat(TextId::KeySetNameTooLongForAuthKey, 57)},
      {std::string(57, 'a'), CKeySetCreator::kNameAccepted, ""},
      {"a.b", CKeySetCreator::kNameBadCharacter, badCharacter},
      {"a\tb", CKeySetCreator::kNameBadCharacter, badCharacter},
      {"Taro", CKeySetCreator::kNameExists, exists},    // public key in the application folder
      {"Jiro", CKeySetCreator::kNameExists, exists},    // public key in the root
      {"Shiro", CKeySetCreator::kNameExists, exists},   // private key in the root
      {"Saburo", CKeySetCreator::kNameExists, exists},  // key list folder in the root
      {"花子", CKeySetCreator::kNameAccepted, ""},
  };
  // Adds one case for each forbidden character, the full stop included, placed between two
  // ordinary letters.
  for (const char c : std::string("\\/:*?\"<>|.")) {
    cases.push_back({std::string("x") + c + "y", CKeySetCreator::kNameBadCharacter, badCharacter});
  }
  for (const Case& c : cases) {
    ui.messages.clear();
    // The check reports through ui itself, with at most one warning per name.
    EXPECT_EQ(CKeySetCreator::CheckKeyName(ui, c.name, App(), root), c.expected) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty()) << c.name;
    } else {
      ASSERT_EQ(ui.messages.size(), 1u) << c.name;
      EXPECT_EQ(ui.messages[0].text, c.message) << c.name;
      EXPECT_EQ(ui.messages[0].kind, MessageKind::Warning) << c.name;
    }
  }
}

// Compared with CheckKeyName, this check allows 60 bytes instead of 57, accepts a full stop, takes
// a single folder, and reports an existing key with the generator's KeyFilesAlreadyExist text.
TEST_F(KeySetCreatorTest, TheSingleDialogsNameCheckTakesTheGeneratorsCharactersAndBothKeyFiles) {
  WriteAll(App() / "Taro.vpub", {0});
  WriteAll(App() / "JiroPrivate.vpri", {0});
  const struct {
    std::string name;
    CKeySetCreator::NameCheck expected;
    std::string message;  // empty: accepted without a message
  } cases[] = {
      {"", CKeySetCreator::kNameEmpty, Tr(TextId::KeyNameEmpty)},
      {std::string(61, 'a'), CKeySetCreator::kNameTooLong, Tr(TextId::KeyNameTooLong)},
      {std::string(60, 'a'), CKeySetCreator::kNameAccepted, ""},
      {"a/b", CKeySetCreator::kNameBadCharacter, Tr(TextId::KeyNameBadCharacter)},
      // The full stop is refused by the wizard only.
      {"a.b", CKeySetCreator::kNameAccepted, ""},
      {"Taro", CKeySetCreator::kNameExists, Tr(TextId::KeyFilesAlreadyExist)},
      {"Jiro", CKeySetCreator::kNameExists, Tr(TextId::KeyFilesAlreadyExist)},
      {"Hana", CKeySetCreator::kNameAccepted, ""},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    EXPECT_EQ(CKeySetCreator::CheckSingleDialogName(ui, c.name, App()), c.expected) << c.name;
    EXPECT_EQ(ui.MessageTexts(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.name;
  }
}

TEST_F(KeySetCreatorTest, MakesEveryFileAndFolderOfTheKeySetAndSelectsIt) {
  const fs::path root = App() / "keys";
  fs::create_directories(root);
  const CKeySetCreator::Result result = Create("Hana", root);
  ASSERT_EQ(result.status, CKeySetCreator::kCreated)
      << (ui.messages.empty() ? "" : ui.messages[0].text);
  // No question is asked because no send-offer hook was set.
  EXPECT_TRUE(ui.questions.empty());

  const fs::path list = root / "KeyList_Hana";
  const fs::path selfAuthKey = list / "Hana))Hana-auth.vpub";
  EXPECT_EQ(result.publicKey, root / "Hana.vpub");
  EXPECT_EQ(result.privateKey, root / "HanaPrivate.vpri");
  EXPECT_EQ(result.keyListFolder, list);
  EXPECT_EQ(result.selfAuthKey, selfAuthKey);
  EXPECT_TRUE(IsReadOnly(result.publicKey));
  EXPECT_TRUE(IsReadOnly(result.privateKey));
  EXPECT_EQ(ReadAll(selfAuthKey).size(), 284u);
  EXPECT_TRUE(IsReadOnly(selfAuthKey));
  EXPECT_FALSE(Exists(root / "Hana))Hana-auth.vpub")) << "the self auth key was moved, not copied";

  // The owner is stored converted to code page 932, and each line ends in CR LF.
  const std::string personal = Utf8ToCp932("佐藤花子") + "\r\nhana@example.jp\r\n";
  EXPECT_EQ(ReadAll(list / "personalinfo.dat"),
            std::vector<uint8_t>(personal.begin(), personal.end()));

  std::vector<UserData> members;
  ASSERT_EQ(CKeyManager::LoadListFile(list / "member.dat", members), CKeyManager::kListLoaded);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "自身のファイル暗号化用");
  EXPECT_EQ(members[0].mail, "");
  EXPECT_EQ(members[0].keyFileName, "Hana))Hana-auth.vpub");
  EXPECT_EQ(members[0].issuerCode, 1);
  EXPECT_TRUE(members[0].expiry.IsZero()) << "the self auth key has no expiry";
  EXPECT_FALSE(Exists(list / "pubkey_member.dat")) << "an empty list is not written";

  CAuthManager history;
  ASSERT_EQ(history.Load(list / "authhistory.dat"), CAuthManager::kLoaded);
  ASSERT_EQ(history.Records().size(), 1u);
  EXPECT_EQ(history.Records()[0].fileName, "Hana))Hana-auth.vpub");

  // The self auth key opens with the new private key and names the owner.
  AuthRecord record;
  // Reading the record back with the new private key shows that the auth key was written for this
  // pair.
  ASSERT_EQ(ReadAuthRecord(ui, selfAuthKey, result.privateKey, record), kAuthRecordRead);
  EXPECT_EQ(record.name, "佐藤花子");
  EXPECT_EQ(record.mail, "hana@example.jp");

  const Settings onDisk = SettingsOnDisk();
  // The root is stored because it is not the application folder.
  EXPECT_EQ(onDisk.keyPairRoot, root.string());
  EXPECT_EQ(onDisk.publicKeyName, "Hana.vpub");
  EXPECT_EQ(onDisk.privateKeyName, "HanaPrivate.vpri");
  EXPECT_EQ(onDisk.memberFileName, "member_Hana.dat");

  // The key store holds the new pair with its list open.
  EXPECT_EQ(keys.PublicKeyPath(), result.publicKey);
  EXPECT_EQ(keys.CheckKeyPairFiles(), 1);
  EXPECT_EQ(keys.OwnerName(), "佐藤花子");
  ASSERT_EQ(keys.Count(), 1);
  // The single entry in the open list is the self auth key.
  EXPECT_TRUE(keys.IsSelfAuthKey(0));
}

TEST_F(KeySetCreatorTest, AKeyListFolderChosenAsRootStandsForItsParent) {
  fs::create_directories(App() / "KeyList_Old");
  // The trailing slash is accepted; RootFolderFor turns a KeyList_ folder into its parent, so the
  // keys go in the application folder.
  const CKeySetCreator::Result result = Create("Taro", App() / "KeyList_Old/");
  ASSERT_EQ(result.status, CKeySetCreator::kCreated);
  EXPECT_EQ(result.publicKey, App() / "Taro.vpub");
  EXPECT_TRUE(Exists(App() / "KeyList_Taro" / "Taro))Taro-auth.vpub"));
  EXPECT_EQ(SettingsOnDisk().keyPairRoot, "") << "the application folder is the default root";
}

TEST_F(KeySetCreatorTest, SendOfferIsAskedOnlyWithAHook) {
  std::vector<fs::path> sent;
  CKeySetCreator creator(keys, settings, ui);
  // The hook receives the public key path only after the queued yes answer to the send question.
  creator.SetSendOffer([&](const fs::path& publicKey) { sent.push_back(publicKey); });
  CKeySetCreator::Request request;
  request.name = "Ken";
  request.owner = "Ken";
  request.mail = "ken@example.jp";
  ui.yesNoAnswers = {true};
  const CKeySetCreator::Result result = creator.Create(request);
  ASSERT_EQ(result.status, CKeySetCreator::kCreated);
  EXPECT_TRUE(result.sendRequested);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], Tr(TextId::GenKeySendNow));
  EXPECT_EQ(sent, std::vector<fs::path>{App() / "Ken.vpub"});
}

TEST_F(KeySetCreatorTest, AFailedSelfAuthenticationTakesBackEverythingItMade) {
  // A stale self auth key beside the new keys: declining to overwrite it stops the run.
  WriteAll(App() / "Mio))Mio-auth.vpub", {7, 7, 7});
  // Answers no to the overwrite question, which stops the run after the key pair has been
  // generated.
  ui.yesNoAnswers = {false};
  const CKeySetCreator::Result result = Create("Mio");
  // The status names the key list stage, even though the already generated pair was then removed.
  EXPECT_EQ(result.status, CKeySetCreator::kKeyListFailed);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], TrFormat(TextId::AuthKeyWillBeOverwritten, "Mio))Mio-auth.vpub"));
  EXPECT_FALSE(Exists(App() / "Mio.vpub"));
  EXPECT_FALSE(Exists(App() / "MioPrivate.vpri"));
  EXPECT_FALSE(Exists(App() / "KeyList_Mio"));
  EXPECT_EQ(ReadAll(App() / "Mio))Mio-auth.vpub"), (std::vector<uint8_t>{7, 7, 7}))
      << "not ours to remove";
  EXPECT_FALSE(Exists(SettingsFile())) << "nothing selected, nothing written";
  EXPECT_FALSE(keys.HasOwnPublicKey()) << "the key store is back to no key pair";
}

TEST_F(KeySetCreatorTest, SettingsThatCannotBeWrittenAreReported) {
  fs::create_directories(SettingsFile());  // a folder where Values.dat should be
  const CKeySetCreator::Result result = Create("Rin");
  EXPECT_EQ(result.status, CKeySetCreator::kSettingsFailed);
  ASSERT_FALSE(ui.messages.empty());
  // The last message is the settings failure, formatted with the settings file's path.
  EXPECT_EQ(ui.messages.back().text,
            TrFormat(TextId::KeySetSettingsWriteFailed, SettingsFile().string().c_str()));
  EXPECT_TRUE(Exists(App() / "KeyList_Rin" / "Rin))Rin-auth.vpub")) << "a complete key set is kept";
}

TEST_F(KeySetCreatorTest, RootFolderForAKeyListFolderIsItsParent) {
  // Only a last component that starts with KeyList_, in any case and with or without a trailing
  // slash, is replaced by its parent. A name that merely contains KeyList_ is kept.
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/x/KeyList_Taro", "/x"},
      {"/x/keylist_taro/", "/x"},
      {"/x/KEYLIST_A_B", "/x"},
      {"/x/Keys", "/x/Keys"},
      {"/x/MyKeyList_Taro", "/x/MyKeyList_Taro"},
  };
  for (const auto& [chosen, root] : cases)
    EXPECT_EQ(CKeySetCreator::RootFolderFor(chosen), root) << chosen;
}

TEST_F(KeySetCreatorTest, FindsOnlyCompleteKeySets) {
  const fs::path root = App() / "keys";
  fs::create_directories(root);
  // A is made by Create, so its set is complete with real files.
  ASSERT_EQ(Create("A", root).status, CKeySetCreator::kCreated);
  // B lacks its self auth key, C its key list folder; d is complete (by name) in lower case.
  WriteAll(root / "BPrivate.vpri", {0});
  WriteAll(root / "B.vpub", {0});
  fs::create_directories(root / "KeyList_B");
  // C has no key list folder, and its private key also lacks the Private ending.
  WriteAll(root / "C.vpri", {0});
  WriteAll(root / "C.vpub", {0});
  WriteAll(root / "dprivate.vpri", {0});
  WriteAll(root / "d.vpub", {0});
  fs::create_directories(root / "KeyList_d");
  WriteAll(root / "KeyList_d" / "d))d-auth.vpub", {0});

  // Choosing the root or any KeyList_ folder in it, even B's incomplete one, resolves to the same
  // root and the same two sets.
  for (const fs::path& chosen : {root, root / "KeyList_A", root / "KeyList_B"}) {
    const CKeySetCreator::ExistingKeySets found = CKeySetCreator::FindExistingKeySets(chosen);
    EXPECT_EQ(found.rootFolder, root) << chosen;
    ASSERT_EQ(found.sets.size(), 2u) << chosen;
    // The expected order here is A, then d.
    EXPECT_EQ(found.sets[0].keyName, "A");
    EXPECT_EQ(found.sets[0].publicKey, root / "A.vpub");
    EXPECT_EQ(found.sets[0].privateKey, root / "APrivate.vpri");
    EXPECT_EQ(found.sets[1].keyName, "d");
    EXPECT_EQ(found.sets[1].privateKey, root / "dprivate.vpri");
  }
  // A folder that does not exist gives a result whose found() is false, rather than an error.
  EXPECT_FALSE(CKeySetCreator::FindExistingKeySets(App() / "nothing").found());
}

}  // namespace
}  // namespace sorvane::test
