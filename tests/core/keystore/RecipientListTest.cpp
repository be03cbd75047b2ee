// Registering key files, the list window's operations and the recipient choice.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/keystore/AuthKeyFile.h"
#include "core/keystore/KeyAuthenticator.h"
#include "core/keystore/RecipientChoice.h"
#include "core/keystore/RecipientListEditor.h"
#include "tests/core/keystore/KeystoreTestSupport.h"
#include "tests/support/OtherUser.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

using Form = CRecipientListEditor::EntryForm;

// Hana's key list folder is open, an inbox folder holds incoming files, and the entry dialog is
// answered from the forms queue while each request is recorded.
class RecipientListTest : public KeyStoreTest {
 protected:
  RecipientListTest() {
    // inbox is initialised after the base fixture, so dir already names the temporary folder.
    fs::create_directories(inbox);
    OpenHanaFolder();
    // Each dialog call records its request and takes the first queued form. When the queue is
    // empty it returns no form, and the number of requests shows how often the editor asked.
    editor.SetEntryDialog(
        [this](const CRecipientListEditor::EntryRequest& request) -> std::optional<Form> {
          requests.push_back(request);
          if (forms.empty()) return std::nullopt;
          Form form = forms.front();
          forms.erase(forms.begin());
          return form;
        });
  }

  Form FormFor(const std::string& name, const fs::path& folder = fs::path()) {
    return Form{name, name + "@example.jp", folder.empty() ? ListFolder() : folder};
  }

  // An auth key made by name for Hana, waiting in the inbox.
  fs::path AuthKeyFrom(const std::string& name) {
    // Hana's public key is copied into the inbox so the auth key is made beside it. The copy is
    // then removed, and only the auth key stays in the inbox.
    WriteAll(inbox / "Hana.vpub", CachedKeyPair("Hana").publicFile);
    const fs::path made = MakeAuthKeyAs(name, inbox / "Hana.vpub");
    fs::remove(inbox / "Hana.vpub");
    return made;
  }

  fs::path inbox = dir / "inbox";
  CRecipientListEditor editor{keys, ui};
  std::vector<Form> forms;
  std::vector<CRecipientListEditor::EntryRequest> requests;
};

TEST_F(RecipientListTest, RegisteringAnAuthKeyMovesItInAndTakesItsRecord) {
  SYSTEMTIME expiry;
  expiry.wYear = 2026;
  expiry.wMonth = 6;
  expiry.wDay = 30;
  expiry.wHour = 23;
  expiry.wMinute = 59;
  expiry.wSecond = 59;
  WriteAll(inbox / "Hana.vpub", CachedKeyPair("Hana").publicFile);
  // The explicit expiry lets the registered entry's expiry be compared with what was certified.
  const fs::path authKey = MakeAuthKeyAs("Taro", inbox / "Hana.vpub", expiry);

  forms = {FormFor("Taro")};
  // No form is passed, so the entry dialog supplies Taro's form from the queue.
  ASSERT_EQ(editor.RegisterKeyFile(authKey), CRecipientListEditor::kRegistered);
  EXPECT_TRUE(ui.messages.empty());
  // The auth key is moved out of the inbox into the list folder, not copied.
  EXPECT_FALSE(fs::exists(authKey));
  EXPECT_TRUE(fs::exists(ListFolder() / "Hana))Taro-auth.vpub"));
  // Auth keys are counted as members, and member.dat holds them.
  ASSERT_EQ(keys.MemberCount(), 1);
  const UserData entry = *keys.GetEntry(0);
  EXPECT_EQ(entry.name, "Taro");
  EXPECT_EQ(entry.issuerCode, 1);
  EXPECT_EQ(entry.expiry, expiry);
  std::vector<UserData> saved;
  ASSERT_EQ(CKeyManager::LoadListFile(ListFolder() / "member.dat", saved),
            CKeyManager::kListLoaded);
  EXPECT_EQ(saved.size(), 1u);

  // The same key again, under another name, is found by its key tag.
  const fs::path again = AuthKeyFrom("Taro");
  // The new file gets a name that differs from the one already registered.
  fs::rename(again, inbox / "Hana))Taro2-auth.vpub");
  EXPECT_EQ(editor.RegisterKeyFile(inbox / "Hana))Taro2-auth.vpub"),
            CRecipientListEditor::kAlreadyRegistered);
  EXPECT_EQ(ui.messages.back().text, "Taroは、既に認証済み公開鍵として登録されています");
}

TEST_F(RecipientListTest, RefusalsComeWithTheirTexts) {
  // Not a usable key file.
  WriteAll(inbox / "bad.vpub", std::vector<uint8_t>(151, 0));
  EXPECT_EQ(editor.RegisterKeyFile(inbox / "bad.vpub"), CRecipientListEditor::kNotUsable);
  WriteAll(inbox / "x-auth.vpub", std::vector<uint8_t>(285, 0));
  EXPECT_EQ(editor.RegisterKeyFile(inbox / "x-auth.vpub"), CRecipientListEditor::kNotUsable);
  // The own public key, refused before any lookup.
  EXPECT_EQ(editor.RegisterKeyFile(App() / "Hana.vpub"), CRecipientListEditor::kOwnPublicKey);
  // An auth key Taro made for Jiro: Hana's private key cannot open it.
  WriteAll(inbox / "Jiro.vpub", CachedKeyPair("Jiro").publicFile);
  const fs::path forJiro = MakeAuthKeyAs("Taro", inbox / "Jiro.vpub");
  EXPECT_EQ(editor.RegisterKeyFile(forJiro), CRecipientListEditor::kNotForMe);
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<std::string>{
                "鍵ファイル bad.vpub はZQF-P2P/SORVANEで使用できる公開鍵ではありません。",
                "鍵ファイル x-auth.vpub はZQF-P2P/SORVANEで使用できる公開鍵ではありません。",
                "自分自身の公開鍵なので登録する事は出来ません",
                "この認証鍵は宛先リストには登録できません。"}));
  // No refusal reached the entry dialog, and every refused file is left where it was.
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(fs::exists(forJiro));
  EXPECT_EQ(keys.Count(), 0);

  // Adding it directly is refused with code 3 as well.
  EXPECT_EQ(keys.AddEntry("Jiro", "j@x", forJiro), CKeyManager::kAddRecordUnreadable);
  EXPECT_EQ(keys.Count(), 0);
}

// A public-key file of the right length and header whose modulus the provider cannot use is
// refused when it is registered, not at the first encryption for it.
TEST_F(RecipientListTest, AKeyThatOnlyLooksLikeAPublicKeyIsRefused) {
  const std::vector<uint8_t> good = CachedKeyPair("Jiro").publicFile;
  // Length word (4), blob header (8), RSA header (12), then the modulus, lowest byte first.
  constexpr size_t kModulus = 4 + 8 + 12;
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>& key);
  };
  // Even clears the lowest bit of the modulus's lowest byte, which makes the modulus even; Zero
  // clears every byte from the modulus to the end.
  const Case cases[] = {
      {"Even.vpub", [](std::vector<uint8_t>& key) { key[kModulus] &= 0xFE; }},
      {"Zero.vpub",
       [](std::vector<uint8_t>& key) { std::fill(key.begin() + kModulus, key.end(), 0); }},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh copy of the good key, so the two spoilings never combine.
    std::vector<uint8_t> key = good;
    c.spoil(key);
    WriteAll(inbox / c.name, key);
    EXPECT_EQ(editor.RegisterKeyFile(inbox / c.name), CRecipientListEditor::kNotUsable) << c.name;
    EXPECT_EQ(ui.messages.back().text, TrFormat(TextId::NotUsableKeyFile, c.name));
  }
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(keys.Count(), 0);
  // The unspoilt key passes the same checks.
  WriteAll(inbox / "Jiro.vpub", good);
  forms = {FormFor("Jiro")};
  EXPECT_EQ(editor.RegisterKeyFile(inbox / "Jiro.vpub"), CRecipientListEditor::kRegistered);
}

TEST_F(RecipientListTest, EntryDialogIsAskedAgainUntilItsAnswerPasses) {
  const fs::path taro = PutPublicKey(inbox, "Taro");
  // The first three answers fail in turn (empty name, empty address, the key-pair root itself,
  // which is not below either folder), and each failure gives one message and a new request: 4
  // requests and 3 messages.
  forms = {Form{"", "t@x", ListFolder()}, Form{"Taro", "", ListFolder()},
           Form{"Taro", "t@x", dir.path()}, Form{"Taro", "t@x", ListFolder()}};
  keys.SetApplicationFolder(dir / "app");  // the folders above are not below it...
  keys.SetKeyPairRoot(App());              // ...but the key list folder is allowed
  ASSERT_EQ(editor.RegisterKeyFile(taro), CRecipientListEditor::kRegistered);
  EXPECT_EQ(requests.size(), 4u);
  EXPECT_EQ(ui.MessageTexts(),
            (std::vector<std::string>{
                "公開鍵の持ち主の名前を指定してください",
                "公開鍵の持ち主のメールアドレスを指定してください",
                "アプリケーションが置かれているフォルダより下のフォルダを指定してください"}));
  // A plain .vpub file is counted as a public key, not as a member.
  EXPECT_EQ(keys.PublicKeyCount(), 1);
  EXPECT_EQ(keys.GetMail(0), "t@x");

  // Registered as a public key: another copy is refused.
  const fs::path copy = dir / "taro-again.vpub";
  // It has the same bytes under another file name and in another folder, and it is still refused.
  WriteAll(copy, CachedKeyPair("Taro").publicFile);
  EXPECT_EQ(editor.RegisterKeyFile(copy), CRecipientListEditor::kAlreadyRegistered);
  EXPECT_EQ(ui.messages.back().text, "Taroは、既に公開鍵として登録されています");
}

TEST_F(RecipientListTest, SameNamedCopiesInOtherListsAreReplaced) {
  const fs::path work = ListFolder() / "Work";
  fs::create_directories(work);
  // A stale Taro.vpub (another key) registered in the Work list.
  WriteAll(work / "Taro.vpub", CachedKeyPair("Jiro").publicFile);
  keys.OpenFolder(work);
  ASSERT_EQ(keys.AddEntry("Old Taro", "o@x", "Taro.vpub"), CKeyManager::kAddDone);
  keys.SaveTables();
  keys.OpenFolder(ListFolder());

  const fs::path taro = PutPublicKey(inbox, "Taro");
  // One yes is queued for the question about replacing the same-named copies.
  ui.yesNoAnswers = {true};
  forms = {FormFor("Taro")};
  ASSERT_EQ(editor.RegisterKeyFile(taro), CRecipientListEditor::kRegistered);
  ASSERT_EQ(ui.questions.size(), 1u);
  // The question lists each same-named copy's path, each followed by a newline.
  EXPECT_EQ(ui.questions[0],
            "この鍵は既に以下の場所に登録されています。これらの鍵を更新しますか？\n\n" +
                (work / "Taro.vpub").string() + "\n");
  // After yes, the stale copy in Work and Work's public key table are gone, and the list folder
  // holds Taro's real key.
  EXPECT_FALSE(fs::exists(work / "Taro.vpub"));
  EXPECT_FALSE(fs::exists(work / "pubkey_member.dat"));
  EXPECT_EQ(ReadAll(ListFolder() / "Taro.vpub"), CachedKeyPair("Taro").publicFile);

  // Saying no changes nothing.
  WriteAll(work / "Saburo.vpub", CachedKeyPair("Jiro").publicFile);
  const fs::path saburo = dir / "Saburo.vpub";
  WriteAll(saburo, CachedKeyPair("Saburo").publicFile);
  ui.yesNoAnswers = {false};
  EXPECT_EQ(editor.RegisterKeyFile(saburo), CRecipientListEditor::kCancelled);
  EXPECT_TRUE(fs::exists(work / "Saburo.vpub"));
  EXPECT_TRUE(fs::exists(saburo));
}

TEST_F(RecipientListTest, UpperCaseAuthKeyGoesToTheMemberTable) {
  const fs::path made = AuthKeyFrom("Taro");
  const fs::path upper = ListFolder() / "HANA))TARO-AUTH.VPUB";
  fs::rename(made, upper);
  // Only the file name is given, and it is resolved in the open list folder.
  ASSERT_EQ(keys.AddEntry("Taro", "t@x", upper.filename()), CKeyManager::kAddDone);
  EXPECT_EQ(keys.MemberCount(), 1);
  EXPECT_EQ(keys.PublicKeyCount(), 0);
}

TEST_F(RecipientListTest, UnregisteredKeysAreOfferedAndRegistered) {
  // Both files are put straight into the list folder without entries, so OpenFolder finds them
  // unregistered.
  PutPublicKey(ListFolder(), "Taro");
  fs::rename(AuthKeyFrom("Jiro"), ListFolder() / "Hana))Jiro-auth.vpub");
  ASSERT_EQ(keys.OpenFolder(ListFolder()), 0);
  ui.yesNoAnswers = {true};
  forms = {FormFor("Jiro"), FormFor("Taro")};
  // One question covers both keys, and then one form is taken per key.
  EXPECT_EQ(editor.RegisterUnregisteredKeys(), 2);
  EXPECT_EQ(ui.questions, std::vector<std::string>{
                              "登録されていない鍵が2個発見されました。これらの鍵を登録しますか？"});
  EXPECT_EQ(keys.MemberCount(), 1);
  EXPECT_EQ(keys.PublicKeyCount(), 1);
  EXPECT_TRUE(keys.UnregisteredKeyFiles().empty());
  // With no unregistered keys left, it returns 0 and adds no question.
  EXPECT_EQ(editor.RegisterUnregisteredKeys(), 0);  // nothing left, nothing asked
  EXPECT_EQ(ui.questions.size(), 1u);
}

TEST_F(RecipientListTest, DeletingEntriesAsksAndWipesButNeverTheMakersKey) {
  for (const char* name : {"Taro", "Jiro", "Saburo"}) {
    PutPublicKey(ListFolder(), name);
    ASSERT_EQ(keys.AddEntry(name, "x@x", std::string(name) + ".vpub"), CKeyManager::kAddDone);
  }
  // The entry for quillmark_cl.vpub, index 3 here, is the one the editor refuses to delete, change
  // or move.
  WriteAll(ListFolder() / "quillmark_cl.vpub", CachedKeyPair("Maker").publicFile);
  ASSERT_EQ(keys.AddEntry("Quillmark", "support@example.jp", "quillmark_cl.vpub"),
            CKeyManager::kAddDone);
  keys.SaveTables();

  // An empty selection only shows the choose-an-entry message.
  EXPECT_EQ(editor.DeleteEntries({}), 0);
  EXPECT_EQ(ui.messages.back().text, "削除したい項目を選択してください。");

  ui.yesNoAnswers = {false};
  // A single entry gets one yes/no question, and no keeps its key file.
  EXPECT_EQ(editor.DeleteEntries({0}), 0);
  EXPECT_EQ(ui.questions.back(),
            "Taroの宛先とTaro宛ての暗号化に必要な鍵を削除します。\n削除してもよろしいですか？");
  EXPECT_TRUE(fs::exists(ListFolder() / "Taro.vpub"));

  // Several: DeleteEntryAllButton on the first question deletes the rest without asking; the
  // maker's key stays.
  ui.choiceAnswers = {CRecipientListEditor::kDeleteAll};
  // Index 3 (Quillmark) is refused with its message, while 0 and 1 (Taro, Jiro) are deleted.
  // Afterwards Saburo is entry 0 and Quillmark entry 1, and the saved table holds those 2.
  EXPECT_EQ(editor.DeleteEntries({3, 0, 1}), 2);
  EXPECT_EQ(ui.messages.back().text, "Quillmark宛の公開鍵は削除できません。");
  EXPECT_FALSE(fs::exists(ListFolder() / "Taro.vpub"));
  EXPECT_FALSE(fs::exists(ListFolder() / "Jiro.vpub"));
  ASSERT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.GetName(0), "Saburo");
  std::vector<UserData> saved;
  CKeyManager::LoadListFile(ListFolder() / "pubkey_member.dat", saved);
  EXPECT_EQ(saved.size(), 2u);

  // DeleteEntryAbortButton stops before anything is deleted.
  ui.choiceAnswers = {CRecipientListEditor::kDeleteStop};
  EXPECT_EQ(editor.DeleteEntries({0, 1}), 0);
  EXPECT_EQ(keys.Count(), 2);

  // Index 1 is now Quillmark; -1 means that nothing is selected.
  EXPECT_FALSE(editor.ChangeEntry(1, "New", "n@x"));
  EXPECT_EQ(ui.messages.back().text, "Quillmark宛の公開鍵は情報を変更することができません。");
  EXPECT_FALSE(editor.ChangeEntry(-1, "New", "n@x"));
  EXPECT_EQ(ui.messages.back().text, "変更したい項目を選択してください。");
  EXPECT_TRUE(editor.ChangeEntry(0, "Saburo S", "s@x"));
  EXPECT_EQ(keys.GetName(0), "Saburo S");
}

TEST_F(RecipientListTest, MovingEntriesBetweenFolders) {
  const fs::path work = ListFolder() / "Work";
  fs::create_directories(work);
  for (const char* name : {"Taro", "Jiro"}) {
    PutPublicKey(ListFolder(), name);
    ASSERT_EQ(keys.AddEntry(name, "x@x", std::string(name) + ".vpub"), CKeyManager::kAddDone);
  }
  WriteAll(ListFolder() / "quillmark_cl.vpub", CachedKeyPair("Maker").publicFile);
  ASSERT_EQ(keys.AddEntry("Quillmark", "q@x", "quillmark_cl.vpub"), CKeyManager::kAddDone);
  keys.SaveTables();

  // Moving into the source folder is refused, and so is moving to the system temporary folder,
  // which is outside the application folder.
  EXPECT_EQ(editor.MoveEntries({"Taro.vpub"}, ListFolder(), ListFolder()), 0);
  EXPECT_EQ(ui.messages.back().text,
            "移動先が移動元と同一のフォルダのため、移動させることはできません");
  EXPECT_EQ(editor.MoveEntries({"Taro.vpub"}, ListFolder(), fs::temp_directory_path()), 0);
  EXPECT_EQ(ui.messages.back().text,
            "アプリケーションが置かれているフォルダより下のフォルダを指定してください");

  // Only Taro is moved, so the result is 1; Quillmark is refused, and absent.vpub has no entry.
  EXPECT_EQ(
      editor.MoveEntries({"Taro.vpub", "quillmark_cl.vpub", "absent.vpub"}, ListFolder(), work), 1);
  EXPECT_EQ(ui.messages.back().text, "Quillmark宛の公開鍵は移動できません");
  EXPECT_FALSE(fs::exists(ListFolder() / "Taro.vpub"));
  EXPECT_TRUE(fs::exists(work / "Taro.vpub"));
  // The open folder stays the source, which keeps Jiro and Quillmark; Work's table holds only
  // Taro.
  EXPECT_EQ(keys.ListFolder(), ListFolder());
  EXPECT_EQ(keys.Count(), 2);
  std::vector<UserData> moved;
  ASSERT_EQ(CKeyManager::LoadListFile(work / "pubkey_member.dat", moved), CKeyManager::kListLoaded);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].name, "Taro");
}

// A list that is there but cannot be read is not an empty list: nothing that would rewrite or
// remove it goes ahead, and the user is told which file and why.
TEST_F(RecipientListTest, AListThatCannotBeReadIsNeverOverwritten) {
  PutPublicKey(ListFolder(), "Taro");
  ASSERT_EQ(keys.AddEntry("Taro", "t@x", "Taro.vpub"), CKeyManager::kAddDone);
  ASSERT_EQ(keys.SaveTables(), 0);
  const std::vector<uint8_t> publicKeys = ReadAll(ListFolder() / "pubkey_member.dat");
  // Something the system will not read as a file stands where the member list belongs.
  fs::create_directory(ListFolder() / "member.dat");
  // Reopening finds member.dat unreadable, and the refusal text names that path with the EISDIR
  // message.
  keys.OpenFolder(ListFolder());
  const std::string refusal =
      TrFormat(TextId::RecipientListUnreadable, (ListFolder() / "member.dat").string().c_str(),
               std::strerror(EISDIR));
  ASSERT_TRUE(keys.FirstUnreadableList().has_value());

  WriteAll(inbox / "Jiro.vpub", CachedKeyPair("Jiro").publicFile);
  forms = {FormFor("Jiro")};
  // Registering, deleting and changing all stop with the same refusal, and the incoming key stays
  // in the inbox.
  EXPECT_EQ(editor.RegisterKeyFile(inbox / "Jiro.vpub"), CRecipientListEditor::kAddFailed);
  EXPECT_EQ(ui.messages.back().text, refusal);
  EXPECT_TRUE(fs::exists(inbox / "Jiro.vpub"));
  EXPECT_EQ(editor.DeleteEntries({keys.FindByKeyFileName("Taro.vpub")}), 0);
  EXPECT_EQ(ui.messages.back().text, refusal);
  EXPECT_FALSE(editor.ChangeEntry(keys.FindByKeyFileName("Taro.vpub"), "Taro2", "t@x"));
  EXPECT_EQ(ui.messages.back().text, refusal);

  // The store itself never writes the empty table over the file it could not read.
  EXPECT_EQ(keys.SaveTables(), 1);
  // SaveTables reports failure, the directory is left in place, and pubkey_member.dat keeps its
  // earlier bytes.
  EXPECT_TRUE(fs::is_directory(ListFolder() / "member.dat"));
  EXPECT_EQ(ReadAll(ListFolder() / "pubkey_member.dat"), publicKeys);
}

// Permission refusals reach the caller as an unreadable list with its cause, while a list that
// is simply not there is an empty one.
TEST_F(RecipientListTest, PermissionDeniedListIsUnreadableNotEmpty) {
  const fs::path list = ListFolder() / "member.dat";
  WriteAll(list, std::vector<uint8_t>(4, 0));
  // The folders can be passed through but not listed, and the file allows no access at all.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(ListFolder().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(list.c_str(), 0000), 0);
  // The load runs as another user, for whom opening the 0000 file fails; 99 stands for any result
  // other than kListUnreadable.
  const int error = RunAsOtherUser([&] {
    std::vector<UserData> table;
    int cause = 0;
    return CKeyManager::LoadListFile(list, table, &cause) == CKeyManager::kListUnreadable ? cause
                                                                                          : 99;
  });
  EXPECT_EQ(error, EACCES);
  std::vector<UserData> table;
  int cause = -1;
  // A missing file gives kListCannotOpen with cause 0, unlike the EACCES above.
  EXPECT_EQ(CKeyManager::LoadListFile(ListFolder() / "absent.dat", table, &cause),
            CKeyManager::kListCannotOpen);
  EXPECT_EQ(cause, 0);
}

TEST_F(RecipientListTest, FoldersAreCreatedAndDeleted) {
  // Each of the seven names is refused with one message.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "what?", ".hidden"}) {
    EXPECT_FALSE(editor.CreateFolder(bad)) << bad;
  }
  EXPECT_EQ(ui.messages.size(), 7u);
  EXPECT_EQ(ui.messages.back().text, "このフォルダ名は使用できません。");
  ASSERT_TRUE(editor.CreateFolder("友人"));
  // A name that already exists is refused, and FoundFolders lists only the one made.
  EXPECT_FALSE(editor.CreateFolder("友人"));  // exists already
  EXPECT_EQ(keys.FoundFolders(), std::vector<std::string>{"友人"});

  const fs::path friends = ListFolder() / "友人";
  keys.OpenFolder(friends);
  PutPublicKey(friends, "Taro");
  ASSERT_EQ(keys.AddEntry("Taro", "t@x", "Taro.vpub"), CKeyManager::kAddDone);
  keys.SaveTables();

  // No keeps the folder and its key; yes removes the folder, and the open list goes back to the
  // key list folder.
  ui.yesNoAnswers = {false};
  EXPECT_FALSE(editor.DeleteFolder(friends));
  EXPECT_EQ(ui.questions.back(), "フォルダ'友人'とフォルダ内すべての宛先情報を削除しますか？");
  EXPECT_TRUE(fs::exists(friends / "Taro.vpub"));
  ui.yesNoAnswers = {true};
  EXPECT_TRUE(editor.DeleteFolder(friends));
  EXPECT_FALSE(fs::exists(friends));
  EXPECT_EQ(keys.ListFolder(), ListFolder());
  // The key list folder itself is not deleted this way.
  EXPECT_FALSE(editor.DeleteFolder(ListFolder()));
  EXPECT_TRUE(fs::exists(ListFolder()));
}

TEST_F(RecipientListTest, RecipientChoiceForOneEncryption) {
  CRecipientChoice choice(keys, ui);
  // Open fails while no auth key is registered.
  EXPECT_FALSE(choice.Open());
  EXPECT_EQ(ui.messages.back().text,
            "認証済み公開鍵が登録されていません。\n暗号化ファイルの送信先となる宛先をリストに登録し"
            "てください。");

  for (const char* name : {"Taro", "Jiro"}) {
    fs::rename(AuthKeyFrom(name), ListFolder() / ("Hana))" + std::string(name) + "-auth.vpub"));
    ASSERT_EQ(keys.AddEntry(name, "x@x", "Hana))" + std::string(name) + "-auth.vpub"),
              CKeyManager::kAddDone);
  }
  keys.SaveTables();
  ASSERT_TRUE(choice.Open());
  // Confirming with nothing chosen returns an empty list and shows a message.
  EXPECT_TRUE(choice.Confirm().empty());
  EXPECT_EQ(ui.messages.back().text, "暗号化する相手が選択されてません");

  // Adding index 1 works once; adding it again fails, and index 2 is out of range. Only entry 0 is
  // left as a candidate.
  EXPECT_TRUE(choice.Add(1));
  EXPECT_FALSE(choice.Add(1));
  EXPECT_FALSE(choice.Add(2));
  EXPECT_EQ(choice.Candidates(), std::vector<int>{0});
  // Time passes between choosing and confirming, yet no last-use time is set.
  clock.Advance(120);
  const std::vector<fs::path> chosen = choice.Confirm();
  EXPECT_EQ(chosen, std::vector<fs::path>{ListFolder() / "Hana))Jiro-auth.vpub"});
  // Choosing stamps nothing: the encryption does, once it has produced a container.
  EXPECT_TRUE(keys.GetLastUse(1).IsZero());
  EXPECT_TRUE(keys.GetLastUse(0).IsZero());
  EXPECT_TRUE(choice.Remove(1));
  EXPECT_FALSE(choice.Remove(1));
}

TEST_F(RecipientListTest, AuthKeyForAnEntryLetsItsOwnerEncryptForUs) {
  fs::rename(AuthKeyFrom("Taro"), ListFolder() / "Hana))Taro-auth.vpub");
  ASSERT_EQ(keys.AddEntry("Taro", "t@x", "Hana))Taro-auth.vpub"), CKeyManager::kAddDone);
  CKeyAuthenticator authenticator(keys, ui);
  // The expiry chooser and the completion dialog are given fixed answers so that no user choice is
  // needed.
  authenticator.SetExpiryChooser([] { return ExpiryChoice::NoExpiry(); });
  authenticator.SetCompletionDialog(
      [](const AuthCompletionInfo&) { return AuthCompletionAnswer(); });
  const fs::path made = editor.MakeAuthKeyForEntry(0, authenticator);
  // The auth key is made in Taro's name order and is read back with Taro's private key, which
  // shows it is meant for Taro.
  EXPECT_EQ(made, ListFolder() / "Taro))Hana-auth.vpub");
  AuthRecord record;
  EXPECT_EQ(ReadAuthRecord(ui, made, KeyHome("Taro") / "TaroPrivate.vpri", record),
            kAuthRecordRead);
}

}  // namespace
}  // namespace sorvane::test
