// The key store: list files, entries by combined index, key-file checks, key folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "core/keystore/KeyFileLayout.h"
#include "core/keystore/KeyManager.h"
#include "core/keystore/KeyTag.h"
#include "platform/LittleEndian.h"
#include "tests/core/keystore/KeystoreTestSupport.h"
#include "tests/support/OtherUser.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// The mail is derived from the name, so each entry is distinct without extra arguments.
UserData Entry(const std::string& name, const std::string& keyFile, uint64_t tag = 0) {
  UserData e;
  e.name = name;
  e.mail = name + "@example.jp";
  e.keyFileName = keyFile;
  e.keyTag = tag;
  return e;
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Builds a list file image: a 4-byte count followed by `entries` records of kStoredSize bytes. The
// count can disagree with the records, which is how damaged files are made.
std::vector<uint8_t> ListFileBytes(int32_t count, size_t entries) {
  std::vector<uint8_t> bytes(4 + entries * UserData::kStoredSize, 0);
  StoreI32(bytes.data(), count);
  for (size_t i = 0; i < entries; ++i) {
    // Tags start at 1, so no record has a zero tag.
    UserData e = Entry("n" + std::to_string(i), "k" + std::to_string(i) + ".vpub", i + 1);
    // Store fills a kSize buffer, but only the first kStoredSize bytes of it go into the file.
    uint8_t record[UserData::kSize];
    e.Store(record);
    std::copy(record, record + UserData::kStoredSize,
              bytes.begin() + 4 + i * UserData::kStoredSize);
  }
  return bytes;
}

// ------------------------------------------------------------------------------ list files

TEST(ListFiles, SaveAndLoadRoundTripWithoutTheTopByteOfTheKeyTag) {
  TempDir dir;
  const fs::path file = dir / "member.dat";
  std::vector<UserData> table = {Entry("Taro", "Hana))Taro-auth.vpub", 0xAB00112233445566ull),
                                 Entry("Jiro", "Hana))Jiro-auth.vpub", 0x0000000000000001ull)};
  ASSERT_TRUE(CKeyManager::SaveListFile(file, table));
  // 4 bytes of count plus 447 bytes per entry: 898 bytes for two entries.
  EXPECT_EQ(fs::file_size(file), 4u + 2 * 447u);
  const std::vector<uint8_t> bytes = ReadAll(file);
  EXPECT_EQ(LoadI32(bytes.data()), 2);

  std::vector<UserData> back;
  ASSERT_EQ(CKeyManager::LoadListFile(file, back), CKeyManager::kListLoaded);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "Taro");
  EXPECT_EQ(back[0].keyFileName, "Hana))Taro-auth.vpub");
  // The tag's top byte comes back zero: 0xAB00112233445566 is saved and 0x0000112233445566 is
  // loaded.
  EXPECT_EQ(back[0].keyTag, 0x0000112233445566ull);
  EXPECT_EQ(back[1].keyTag, 1u);
}

TEST(ListFiles, AnEmptyTableDeletesTheFile) {
  TempDir dir;
  const fs::path file = dir / "pubkey_member.dat";
  ASSERT_TRUE(CKeyManager::SaveListFile(file, {Entry("Taro", "Taro.vpub")}));
  ASSERT_TRUE(fs::exists(file));
  // Saving an empty table deletes the file instead of writing a zero count.
  ASSERT_TRUE(CKeyManager::SaveListFile(file, {}));
  EXPECT_FALSE(fs::exists(file));
  std::vector<UserData> back = {Entry("stale", "x.vpub")};
  // Loading a missing file also clears whatever the output table held.
  EXPECT_EQ(CKeyManager::LoadListFile(file, back), CKeyManager::kListCannotOpen);
  EXPECT_TRUE(back.empty());
}

// Every malformed shape gives kListDamaged and an empty table, and leaves the file untouched. For
// example, count 3 with two records gives 898 bytes where 1345 are needed, and count 1 with two
// records leaves 447 extra bytes, so the size must match exactly.
TEST(ListFiles, DamagedFilesGiveResultTwoAndNoEntries) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"count larger than the file holds", ListFileBytes(3, 2)},
      {"negative count", ListFileBytes(-1, 1)},
      {"huge count", ListFileBytes(0x7FFFFFFF, 1)},
      {"bytes after the last entry", ListFileBytes(1, 2)},
      {"count field cut short", std::vector<uint8_t>{1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteAll(dir / "member.dat", c.bytes);
    std::vector<UserData> table = {Entry("stale", "x.vpub")};
    EXPECT_EQ(CKeyManager::LoadListFile(dir / "member.dat", table), CKeyManager::kListDamaged);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(ReadAll(dir / "member.dat"), c.bytes);
  }
}

// ------------------------------------------------------------------- tables in the key store

TEST_F(KeyStoreTest, DamagedListIsNeitherDestroyedNorOverwrittenBySaving) {
  OpenHanaFolder();
  // A count of 5 with one record makes the list damaged.
  const std::vector<uint8_t> damaged = ListFileBytes(5, 1);
  WriteAll(ListFolder() / "member.dat", damaged);
  ASSERT_EQ(keys.OpenFolder(ListFolder()), 0);
  // A damaged list loads as an empty table.
  EXPECT_EQ(keys.LoadMemberTable(), CKeyManager::kListDamaged);
  EXPECT_EQ(keys.MemberCount(), 0);

  // An unchanged table leaves the damaged file exactly as it was.
  EXPECT_EQ(keys.SaveTables(), 0);
  EXPECT_EQ(ReadAll(ListFolder() / "member.dat"), damaged);

  // A change keeps the damaged file aside before the new list is written.
  WriteAll(ListFolder() / "Hana))Taro-auth.vpub", std::vector<uint8_t>(284, 1));
  // An auth key file name puts the entry in the member table, the one whose file was damaged.
  keys.AppendEntry(Entry("Taro", "Hana))Taro-auth.vpub"));
  EXPECT_EQ(keys.SaveTables(), 0);
  // The damaged file is kept beside the new list under a ".damaged" suffix before the new list
  // replaces it.
  EXPECT_EQ(ReadAll(ListFolder() / "member.dat.damaged"), damaged);
  std::vector<UserData> back;
  ASSERT_EQ(CKeyManager::LoadListFile(ListFolder() / "member.dat", back), CKeyManager::kListLoaded);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "Taro");
}

TEST_F(KeyStoreTest, CombinedIndexAddressesBothTables) {
  OpenHanaFolder();
  keys.AppendEntry(Entry("PubA", "A.vpub"));
  keys.AppendEntry(Entry("PubB", "B.vpub"));
  // No member entries: index 0 and 1 are the public-key table.
  EXPECT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.GetName(0), "PubA");
  EXPECT_EQ(keys.GetName(1), "PubB");
  // An auth entry goes to the member table at index 0 and pushes the public keys up by one.
  keys.AppendEntry(Entry("Auth", "Hana))X-auth.vpub"));
  EXPECT_EQ(keys.GetName(0), "Auth");
  EXPECT_EQ(keys.GetName(1), "PubA");
  EXPECT_EQ(keys.GetName(2), "PubB");
  // An out-of-range index gives an empty name and an empty optional instead of failing.
  EXPECT_EQ(keys.GetName(3), "");
  EXPECT_FALSE(keys.GetEntry(-1).has_value());
  EXPECT_FALSE(keys.GetEntry(3).has_value());
  // The path is the open list folder joined with the entry's key file name.
  EXPECT_EQ(keys.GetKeyFilePath(2), ListFolder() / "B.vpub");
  EXPECT_EQ(keys.RemoveEntry(3, false), CKeyManager::kRemoveBadIndex);
  EXPECT_EQ(keys.RemoveEntry(-1, false), CKeyManager::kRemoveBadIndex);
  // Index 1 is the first public key. Removing it moves the second public key down into index 1.
  EXPECT_EQ(keys.RemoveEntry(1, false), CKeyManager::kRemoved);
  EXPECT_EQ(keys.GetName(1), "PubB");
}

TEST_F(KeyStoreTest, RemovingTheLastEntriesAndSavingDeletesTheListFiles) {
  OpenHanaFolder();
  WriteAll(ListFolder() / "A.vpub", CachedKeyPair("Taro").publicFile);
  keys.AppendEntry(Entry("PubA", "A.vpub"));
  keys.AppendEntry(Entry("Auth", "Hana))X-auth.vpub"));
  ASSERT_EQ(keys.SaveTables(), 0);
  ASSERT_TRUE(fs::exists(ListFolder() / "member.dat"));
  ASSERT_TRUE(fs::exists(ListFolder() / "pubkey_member.dat"));

  // The auth entry sits at index 0, so index 1 is the public entry. true also deletes its key
  // file.
  EXPECT_EQ(keys.RemoveEntry(1, true), CKeyManager::kRemoved);  // PubA, its key file wiped
  EXPECT_FALSE(fs::exists(ListFolder() / "A.vpub"));
  EXPECT_EQ(keys.RemoveEntry(0, false), CKeyManager::kRemoved);
  // With both tables empty, saving deletes both list files: member.dat for auth entries and
  // pubkey_member.dat for public keys.
  EXPECT_EQ(keys.SaveTables(), 0);
  EXPECT_FALSE(fs::exists(ListFolder() / "member.dat"));
  EXPECT_FALSE(fs::exists(ListFolder() / "pubkey_member.dat"));
  // Loading after deletion behaves like any missing list.
  EXPECT_EQ(keys.LoadMemberTable(), CKeyManager::kListCannotOpen);
  EXPECT_EQ(keys.MemberCount(), 0);
}

TEST_F(KeyStoreTest, SelfAuthKeyAndMakerKeyAreRecognised) {
  OpenHanaFolder();
  keys.AppendEntry(Entry("self", "Hana))Hana-auth.vpub"));
  keys.AppendEntry(Entry("maker", "quillmark_cl.vpub"));
  keys.AppendEntry(Entry("other", "Hana))Taro-auth.vpub"));
  // Member entries come first: the self key is 0 and the other auth key is 1. The maker key file
  // is a public entry, so it lands at index 2. A self auth key has the open folder's key name on
  // both sides.
  EXPECT_TRUE(keys.IsSelfAuthKey(0));
  EXPECT_FALSE(keys.IsSelfAuthKey(1));
  EXPECT_TRUE(keys.IsMakerKey(2));
  EXPECT_FALSE(keys.IsMakerKey(0));
}

// -------------------------------------------------------------------------------- key files

TEST_F(KeyStoreTest, KeyFilesAreCheckedBySizeForTheirKind) {
  // The valid public key image, kept to make the one-byte-longer copy below.
  std::vector<uint8_t> pub = CachedKeyPair("Taro").publicFile;
  WriteAll(dir / "ok.vpub", pub);
  pub.push_back(0);
  WriteAll(dir / "trailing.vpub", pub);
  WriteAll(dir / "short.vpub", std::vector<uint8_t>{0x94, 0, 0});
  // An auth key is valid at exactly 284 bytes whatever it holds; one byte more is refused.
  WriteAll(dir / "any-auth.vpub", std::vector<uint8_t>(284, 0x33));
  WriteAll(dir / "long-auth.vpub", std::vector<uint8_t>(285, 0x33));
  WriteAll(dir / "x.zqf", std::vector<uint8_t>(500, 1));

  struct Case {
    const char* file;
    KeyFileKind kind;
    bool valid;
  } cases[] = {
      {"ok.vpub", KeyFileKind::PublicKey, true},
      {"trailing.vpub", KeyFileKind::PublicKey, false},
      {"short.vpub", KeyFileKind::PublicKey, false},
      {"any-auth.vpub", KeyFileKind::AuthKey, true},
      {"long-auth.vpub", KeyFileKind::AuthKey, false},
      {"HanaPrivate.vpri", KeyFileKind::PrivateKey, true},
      {"missing.vpub", KeyFileKind::PublicKey, false},
      {"x.zqf", KeyFileKind::Other, false},
  };
  for (const Case& c : cases) {
    // The kind follows from the name; validity needs the exact size for that kind. A missing file
    // is invalid, and an unknown kind is never valid.
    const KeyFileCheck check = CKeyManager::ClassifyKeyFile(dir / c.file);
    EXPECT_EQ(check.kind, c.kind) << c.file;
    EXPECT_EQ(check.valid, c.valid) << c.file;
  }
}

TEST_F(KeyStoreTest, KeyPairCheckNeedsBothFilesWellFormed) {
  // 1 means both of the folder's own key files are present and well formed; 0 means either is not.
  EXPECT_EQ(keys.CheckKeyPairFiles(), 1);
  // A private key file of L + 4 bytes (a public key file's size) is refused.
  const auto& priv = CachedKeyPair("Hana").privateFile;
  std::vector<uint8_t> cut(priv.begin(), priv.begin() + 4 + 596);
  // The private key file is kept without owner write permission, so it is added before the file is
  // overwritten.
  fs::permissions(App() / "HanaPrivate.vpri", fs::perms::owner_write, fs::perm_options::add);
  WriteAll(App() / "HanaPrivate.vpri", cut);
  EXPECT_EQ(keys.CheckKeyPairFiles(), 0);
  WriteAll(App() / "HanaPrivate.vpri", priv);
  EXPECT_EQ(keys.CheckKeyPairFiles(), 1);
  // A missing public key file fails the check just as a bad private key file does.
  fs::remove(App() / "Hana.vpub");
  EXPECT_EQ(keys.CheckKeyPairFiles(), 0);
}

// A key file that cannot be read is named with the system's cause; only a file that reads but
// is not a key is "damaged".
TEST_F(KeyStoreTest, KeyPairProblemTellsUnreadableFromDamaged) {
  const fs::path privateKey = App() / "HanaPrivate.vpri";
  const auto& priv = CachedKeyPair("Hana").privateFile;
  // Write permission is added for the same reason as in the previous test.
  fs::permissions(privateKey, fs::perms::owner_write, fs::perm_options::add);
  WriteAll(privateKey, std::vector<uint8_t>(priv.begin(), priv.begin() + 4 + 596));
  EXPECT_EQ(keys.CheckKeyPairFiles(), 0);
  EXPECT_EQ(keys.KeyPairProblemText(), Tr(TextId::SelectedKeyPairDamaged));

  // Builds the text expected for an unreadable file from the catalogue template, the path and the
  // system's text for the given errno.
  auto unreadable = [&](int error) {
    return TrFormat(TextId::CryptoKeyFileUnreadable, privateKey.string().c_str(),
                    std::strerror(error));
  };
  fs::remove(privateKey);
  // No CheckKeyPairFiles call comes first, so the problem text looks at the files anew each time:
  // a missing file gives ENOENT and a directory gives EISDIR.
  EXPECT_EQ(keys.KeyPairProblemText(), unreadable(ENOENT));
  fs::create_directory(privateKey);
  EXPECT_EQ(keys.KeyPairProblemText(), unreadable(EISDIR));
  fs::remove(privateKey);

  // Present and whole, but not readable for this user.
  WriteAll(privateKey, priv);
  // 0711 lets another user reach files in the folder without listing it. Mode 0000 on the file
  // then makes opening it fail with EACCES.
  ASSERT_EQ(::chmod(App().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(privateKey.c_str(), 0000), 0);
  const std::string expected = unreadable(EACCES);
  // Returns 0 only if the check fails and the text names EACCES. 1 means the check passed, and 2
  // means the text was wrong.
  EXPECT_EQ(RunAsOtherUser([&] {
              if (keys.CheckKeyPairFiles() != 0) return 1;
              return keys.KeyPairProblemText() == expected ? 0 : 2;
            }),
            0);
}

TEST_F(KeyStoreTest, KeyTagOfKeyFilesAndOfAContainersSender) {
  const KeyPairImages& taro = CachedKeyPair("Taro");
  const std::vector<uint8_t> blob = BlobOfImage(taro.publicFile);
  const uint64_t expected = KeyTagFingerprint(blob.data(), blob.size());

  WriteAll(dir / "Taro.vpub", taro.publicFile);
  // For a public key file the tag is taken over the blob after its length word.
  EXPECT_EQ(keys.KeyTagFingerprint(dir / "Taro.vpub"), expected);
  // An auth key: the certifier's blob after the first length word.
  std::vector<uint8_t> auth = taro.publicFile;
  // Padding the auth file to 284 bytes does not change the tag, so only the first blob counts.
  auth.resize(284, 0x77);
  WriteAll(dir / "Hana))Taro-auth.vpub", auth);
  EXPECT_EQ(keys.KeyTagFingerprint(dir / "Hana))Taro-auth.vpub"), expected);
  // A container carries its sender's key after the body and 80 bytes.
  WriteMiniContainer(dir / "letter.zqf", taro.publicFile, 333);
  EXPECT_EQ(keys.KeyTagFingerprint(dir / "letter.zqf"), expected);
  EXPECT_TRUE(ui.messages.empty());

  // A container whose body length points past its end has no sender key.
  WriteMiniContainer(dir / "bad.zqf", taro.publicFile, 333);
  std::vector<uint8_t> bad = ReadAll(dir / "bad.zqf");
  // The body length word lies 32 bytes before the end of the container. A value this large points
  // past the end, so no sender key is read and 0 comes back without a message.
  StoreU32(bad.data() + bad.size() - 32, 0xFFFFFF00u);
  WriteAll(dir / "bad.zqf", bad);
  EXPECT_EQ(keys.KeyTagFingerprint(dir / "bad.zqf"), 0u);
  EXPECT_TRUE(ui.messages.empty());

  const fs::path missing = dir / "nobody.vpub";
  // A missing file also gives 0, but unlike the damaged container it shows one message naming the
  // path.
  EXPECT_EQ(keys.KeyTagFingerprint(missing), 0u);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, missing.string() + " was not found.");
}

TEST_F(KeyStoreTest, ListKeyFilesOffersUnregisteredKeysOfTheApplicationFolder) {
  for (const char* name : {"Hana))Taro-auth.vpub", "Taro.vpub", "jiro.VPUB", "Jiro))Hana-auth.vpub",
                           "HANA.vpub", "notes.txt"}) {
    WriteAll(App() / name, {1});
  }
  std::vector<fs::path> found;
  // Of six files, three are offered: the own public key in any letter case is left out, as are
  // auth keys with the own name after "))" and a file that is not a key.
  EXPECT_EQ(keys.ListKeyFiles("Hana", found), 3);
  ASSERT_EQ(found.size(), 3u);
  // Here the auth key comes first, ahead of the public keys.
  EXPECT_EQ(found[0], App() / "Hana))Taro-auth.vpub");
  // The own public key (any letter case) and other people's auth keys are left out.
  EXPECT_NE(std::find(found.begin(), found.end(), App() / "Taro.vpub"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), App() / "jiro.VPUB"), found.end());
}

// ----------------------------------------------------------------------------- key folders

TEST_F(KeyStoreTest, SelectingAFolderPathTakesTheKeyNameAfterTheFirstUnderscore) {
  const fs::path folder = App() / "KeyList_A_B";
  fs::create_directories(folder / "sub");
  // A trailing separator is accepted. The key name is whatever follows the first underscore of the
  // folder name.
  EXPECT_EQ(keys.SelectKeyFolder(folder.string() + "/"), CKeyManager::kFolderOpened);
  EXPECT_EQ(keys.KeyName(), "A_B");
  EXPECT_EQ(keys.ListFolder(), folder);
  EXPECT_EQ(keys.FoundFolders(), std::vector<std::string>{"sub"});
  // Below the key list folder the way back up comes first.
  EXPECT_EQ(keys.OpenFolder(folder / "sub"), 1);  // empty
  fs::create_directories(folder / "sub" / "deeper");
  // Opening returns 1 while the folder holds nothing to show and 0 once it has a subfolder.
  EXPECT_EQ(keys.OpenFolder(folder / "sub"), 0);
  // ".." is listed first only below the key list folder itself; there it was absent.
  EXPECT_EQ(keys.FoundFolders(), (std::vector<std::string>{"..", "deeper"}));
}

TEST_F(KeyStoreTest, ScanSortsKeyFilesByKind) {
  fs::create_directories(ListFolder());
  for (const char* name : {"Hana))Taro-auth.vpub", "Hana))Jiro-AUTH.vpub", "Taro.vpub", "Hana.vpub",
                           "member.txt", ".hidden.vpub"}) {
    WriteAll(ListFolder() / name, {1});
  }
  // A bare key name selects that key's list folder.
  ASSERT_EQ(keys.SelectKeyFolder("Hana"), CKeyManager::kFolderOpened);
  // Auth keys come back in name order, with either letter case of the ending.
  EXPECT_EQ(keys.FoundAuthKeys(),
            (std::vector<std::string>{"Hana))Jiro-AUTH.vpub", "Hana))Taro-auth.vpub"}));
  // The own public key, the hidden file and the non-key file are all left out.
  EXPECT_EQ(keys.FoundPublicKeys(), std::vector<std::string>{"Taro.vpub"});
  keys.AppendEntry(Entry("Taro", "Hana))Taro-auth.vpub"));
  // Only files whose name is not in either table remain: auth keys first, then public keys.
  EXPECT_EQ(keys.UnregisteredKeyFiles(),
            (std::vector<std::string>{"Hana))Jiro-AUTH.vpub", "Taro.vpub"}));
}

TEST_F(KeyStoreTest, PersonalDataRoundTripsInCodePage932WithCrLf) {
  OpenHanaFolder();
  keys.SetOwner("佐藤花子", "hana@example.jp");
  // 1 means written. The name is stored in code page 932, and each line ends in CR LF.
  ASSERT_EQ(keys.WritePersonalData(), 1);
  const std::vector<uint8_t> bytes = ReadAll(ListFolder() / "personalinfo.dat");
  const std::string expected =
      std::string("\x8d\xb2\x93\xa1\x89\xd4\x8e\x71", 8) + "\r\nhana@example.jp\r\n";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  keys.SetOwner("", "");
  // Reading converts the name back from code page 932.
  ASSERT_EQ(keys.ReadPersonalData(), 1);
  EXPECT_EQ(keys.OwnerName(), "佐藤花子");
  EXPECT_EQ(keys.OwnerMail(), "hana@example.jp");

  // A manager with no key list folder reads and writes nothing and returns 0.
  CKeyManager fresh(ui);
  EXPECT_EQ(fresh.ReadPersonalData(), 0);  // no key list folder known
  EXPECT_EQ(fresh.WritePersonalData(), 0);
}

TEST_F(KeyStoreTest, AddingEntriesChecksLengthsAndFilesKeysByKind) {
  OpenHanaFolder();
  PutPublicKey(ListFolder(), "Taro");
  const std::string name128(128, 'n');
  // The name field holds 128 bytes, so 128 single-byte characters fit and 129 are refused, and the
  // mail field has the same limit.
  EXPECT_EQ(keys.AddEntry(name128, "t@x", "Taro.vpub"), CKeyManager::kAddDone);
  EXPECT_EQ(keys.AddEntry(name128 + "n", "t@x", "Taro.vpub"), CKeyManager::kAddRefused);
  EXPECT_EQ(keys.AddEntry("Taro", std::string(129, 'm'), "Taro.vpub"), CKeyManager::kAddRefused);
  // Double-byte characters count twice: 64 of them fill the field, 65 do not fit.
  EXPECT_EQ(keys.AddEntry(Repeat("山", 64), "t@x", "Taro.vpub"), CKeyManager::kAddDone);
  // The limit counts code page 932 bytes, not UTF-8: 64 of these characters take 192 UTF-8 bytes
  // but 128 in the field, and 65 take 130.
  EXPECT_EQ(keys.AddEntry(Repeat("山", 65), "t@x", "Taro.vpub"), CKeyManager::kAddRefused);
  // Refused additions leave the table unchanged: two of five attempts succeeded.
  EXPECT_EQ(keys.PublicKeyCount(), 2);

  // Key file names keep their terminating zero: 127 bytes fit, 128 do not.
  const std::string name127 = std::string(122, 'k') + ".vpub";
  // 122 + 5 = 127 bytes fit the field with its zero; 123 + 5 = 128 leave no room.
  const std::string name128file = std::string(123, 'k') + ".vpub";
  WriteAll(ListFolder() / name127, CachedKeyPair("Taro").publicFile);
  WriteAll(ListFolder() / name128file, CachedKeyPair("Taro").publicFile);
  EXPECT_EQ(keys.AddEntry("T", "t@x", name127), CKeyManager::kAddDone);
  EXPECT_EQ(keys.AddEntry("T", "t@x", name128file), CKeyManager::kAddRefused);
  // A key file that does not exist is refused even with a valid name.
  EXPECT_EQ(keys.AddEntry("T", "t@x", "absent.vpub"), CKeyManager::kAddRefused);
  EXPECT_EQ(keys.PublicKeyCount(), 3);
  ASSERT_EQ(keys.SaveTables(), 0);
  std::vector<UserData> back;
  ASSERT_EQ(CKeyManager::LoadListFile(ListFolder() / "pubkey_member.dat", back),
            CKeyManager::kListLoaded);
  // The saved order is the order of addition: index 0 is the first success, and index 2 is the
  // 127-byte file name.
  EXPECT_EQ(back[2].keyFileName, name127);
  EXPECT_EQ(back[0].name, name128);
}

TEST_F(KeyStoreTest, AddedEntryCarriesUpdateTimeAndKeyTagAndKeepsLastUseWhenChanged) {
  OpenHanaFolder();
  const fs::path outside = dir / "elsewhere";
  fs::create_directories(outside);
  const fs::path taro = PutPublicKey(outside, "Taro");
  // A key file outside the list folder is moved into it, not copied.
  ASSERT_EQ(keys.AddEntry("Taro", "taro@example.jp", taro), CKeyManager::kAddDone);
  EXPECT_FALSE(fs::exists(taro));  // moved into the list folder
  ASSERT_TRUE(fs::exists(ListFolder() / "Taro.vpub"));
  const UserData added = *keys.GetEntry(0);
  const std::vector<uint8_t> blob = BlobOfImage(CachedKeyPair("Taro").publicFile);
  EXPECT_EQ(added.keyTag, KeyTagFingerprint(blob.data(), blob.size()));
  EXPECT_EQ(added.issuerCode, 0);
  EXPECT_TRUE(added.expiry.IsZero());
  // The update time is the moved file's last write time, converted to a SYSTEMTIME.
  EXPECT_EQ(added.updateTime, SystemTimeFromTimeT(*LastWriteTime(ListFolder() / "Taro.vpub")));

  clock.Advance(3600);
  // Matching is by file name only: the folder in the path differs from the list folder.
  keys.MarkUsed({dir / "whatever" / "Taro.vpub"});
  const SYSTEMTIME used = keys.GetLastUse(0);
  EXPECT_EQ(used, clock.LocalNow());
  std::vector<UserData> saved;
  ASSERT_EQ(CKeyManager::LoadListFile(ListFolder() / "pubkey_member.dat", saved),
            CKeyManager::kListLoaded);
  // MarkUsed saves the list at once, so the time is on disk without SaveTables.
  EXPECT_EQ(saved[0].lastUse, used);

  keys.AppendEntry(Entry("Other", "Other.vpub"));
  ASSERT_EQ(keys.ChangeEntry(0, "Taro Yamada", "yamada@example.jp", "Taro.vpub"),
            CKeyManager::kAddDone);
  EXPECT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.GetName(0), "Taro Yamada");
  EXPECT_EQ(keys.GetMail(0), "yamada@example.jp");
  // Changing the name and mail keeps the entry's position, the count and its last use time.
  EXPECT_EQ(keys.GetLastUse(0), used);
  EXPECT_EQ(keys.GetName(1), "Other");
}

TEST_F(KeyStoreTest, TextsCodePage932CannotHoldAreReplacedNotRefused) {
  OpenHanaFolder();
  PutPublicKey(ListFolder(), "Taro");
  // Text code page 932 cannot hold is not refused: the 4-byte character becomes one "?".
  ASSERT_EQ(keys.AddEntry("Taro \xF0\x9F\x98\x80", "t@x", "Taro.vpub"), CKeyManager::kAddDone);
  EXPECT_EQ(keys.GetName(0), "Taro ?");
  ASSERT_EQ(keys.SaveTables(), 0);
  // Reopening shows the replacement was saved, not just held in memory.
  keys.OpenFolder(ListFolder());
  EXPECT_EQ(keys.GetName(0), "Taro ?");

  // A key file name is renamed on disk to the name the list can hold.
  WriteAll(ListFolder() / "Smile\xF0\x9F\x98\x80.vpub", CachedKeyPair("Jiro").publicFile);
  ASSERT_EQ(keys.AddEntry("Jiro", "j@x", "Smile\xF0\x9F\x98\x80.vpub"), CKeyManager::kAddDone);
  // The file on disk is renamed to the replaced name, so the entry and the file stay matched.
  EXPECT_EQ(keys.GetKeyFileName(1), "Smile?.vpub");
  EXPECT_TRUE(fs::exists(ListFolder() / "Smile?.vpub"));
}

TEST_F(KeyStoreTest, IsRegisteredSearchesEveryListFolderByKeyTag) {
  OpenHanaFolder();
  const fs::path sub = ListFolder() / "Friends" / "Close";
  fs::create_directories(sub);
  WriteAll(sub / "Taro.vpub", CachedKeyPair("Taro").publicFile);
  // The key is registered in a folder two levels below the key list folder.
  ASSERT_EQ(keys.OpenFolder(sub), 0);
  ASSERT_EQ(keys.AddEntry("Taro", "t@x", "Taro.vpub"), CKeyManager::kAddDone);
  ASSERT_EQ(keys.SaveTables(), 0);
  ASSERT_EQ(keys.OpenFolder(ListFolder()), 0);

  // The same key under another name elsewhere is found; another key is not.
  const fs::path copy = dir / "taro-copy.vpub";
  WriteAll(copy, CachedKeyPair("Taro").publicFile);
  // The search compares key tags, so a copy under another file name still matches. It reports the
  // entry's name, its folder and whether it is an auth key.
  const CKeyManager::Registration found = keys.IsRegistered(copy);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.name, "Taro");
  EXPECT_EQ(found.folder, sub);
  EXPECT_FALSE(found.authKey);
  EXPECT_EQ(keys.ListFolder(), ListFolder());  // the open folder stays

  EXPECT_FALSE(keys.IsRegistered(PutPublicKey(dir.path(), "Jiro")).found);
  // This search goes by file name, not by key, and returns every folder holding that name.
  EXPECT_EQ(keys.FoldersHoldingFile("Taro.vpub"), std::vector<fs::path>{sub});
}

// ------------------------------------------------------------------------ one user at a time

// While one thread holds the store, every changing operation asked for on another thread is
// refused before it touches anything; the holder itself may nest guards and keep working, and
// once it lets go another thread may take the store.
TEST_F(KeyStoreTest, AStoreHeldByOneThreadRefusesChangesFromAnother) {
  OpenHanaFolder();
  keys.AppendEntry(Entry("Kept", "Kept.vpub"));
  // Each of these calls changes the store or takes a guard; all must throw KeyStoreInUse on a
  // thread that is not the holder.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"SaveTables", [&] { keys.SaveTables(); }},
      {"LoadMemberTable", [&] { keys.LoadMemberTable(); }},
      {"AppendEntry", [&] { keys.AppendEntry(Entry("Other", "Other.vpub")); }},
      {"RemoveEntry", [&] { keys.RemoveEntry(0, false); }},
      {"MarkUsed", [&] { keys.MarkUsed({"Kept.vpub"}); }},
      {"SetOwner", [&] { keys.SetOwner("x", "x@y"); }},
      {"OpenFolder", [&] { keys.OpenFolder(ListFolder()); }},
      {"a second job's guard", [&] { CKeyManager::UseGuard second(keys); }},
  };
  {
    // The guard holds the store for this thread until the end of the block.
    CKeyManager::UseGuard job(keys);
    for (const auto& change : changes) {
      bool refused = false;
      // join happens before the flag is read, so the other thread's write is seen.
      std::thread other([&] {
        try {
          change.second();
        } catch (const KeyStoreInUse&) {
          refused = true;
        }
      });
      other.join();
      EXPECT_TRUE(refused) << change.first;
    }
    // The refused AppendEntry added nothing, so each refusal came before any change.
    ASSERT_EQ(keys.PublicKeyCount(), 1);
    EXPECT_EQ(keys.PublicKeyTable()[0].name, "Kept");
    // The holder nests guards through the operations it calls.
    CKeyManager::UseGuard nested(keys);
    // AppendEntry takes its own guard inside; on the holding thread that nests instead of
    // throwing.
    keys.AppendEntry(Entry("Second", "Second.vpub"));
    EXPECT_EQ(keys.PublicKeyCount(), 2);
  }
  bool refused = false;
  std::thread later([&] {
    try {
      // With no member entries, MemberCount()+1 = 1 is the second public entry, "Second", which is
      // removed.
      keys.RemoveEntry(keys.MemberCount() + 1, false);
    } catch (const KeyStoreInUse&) {
      refused = true;
    }
  });
  later.join();
  // Once the guard is gone another thread may take the store.
  EXPECT_FALSE(refused);
  // Only "Kept" is left, which shows the later thread's removal took effect.
  ASSERT_EQ(keys.PublicKeyCount(), 1);
  EXPECT_EQ(keys.PublicKeyTable()[0].name, "Kept");
}

}  // namespace
}  // namespace sorvane::test
