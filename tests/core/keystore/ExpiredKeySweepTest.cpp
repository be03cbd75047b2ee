// The start-up sweep of expired auth keys.

#include <gtest/gtest.h>

#include "core/keystore/ExpiredKeySweep.h"
#include "core/keystore/KeyManager.h"
#include "platform/FileLock.h"
#include "tests/core/keystore/KeystoreTestSupport.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Builds the last second of a day, which is what an expiry date stands for in these tests.
SYSTEMTIME EndOf(uint16_t y, uint16_t m, uint16_t d) {
  SYSTEMTIME st;
  st.wYear = y;
  st.wMonth = m;
  st.wDay = d;
  st.wHour = 23;
  st.wMinute = 59;
  st.wSecond = 59;
  return st;
}

// Entries are written straight into a folder's list file, bypassing the manager's open tables, so
// each test controls exactly what the sweep finds on disk.
class ExpiredKeySweepTest : public KeyStoreTest {
 protected:
  // An auth-key entry with its (dummy) key file in folder.
  void AddAuthEntry(const fs::path& folder, const std::string& name, const SYSTEMTIME& expiry) {
    const std::string file = "Hana))" + name + "-auth.vpub";
    // 284 bytes is the size an auth key file must have to pass the key-file size check; the
    // content does not matter.
    WriteAll(folder / file, std::vector<uint8_t>(284, 0x42));
    UserData entry;
    entry.name = name;
    entry.keyFileName = file;
    entry.expiry = expiry;
    std::vector<UserData> table;
    // The load result is ignored. A missing list leaves the table empty, so the first entry
    // creates the file.
    CKeyManager::LoadListFile(folder / "member.dat", table);
    table.push_back(entry);
    ASSERT_TRUE(CKeyManager::SaveListFile(folder / "member.dat", table));
  }

  std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<UserData> table;
    // Reads the list on disk, not the manager's tables, so the test sees what the sweep actually
    // wrote.
    CKeyManager::LoadListFile(folder / "member.dat", table);
    std::vector<std::string> names;
    for (const UserData& e : table) names.push_back(e.name);
    return names;
  }
};

// The expiry is 31 March 23:59:59. At 00:00:58 only 59 seconds have passed, so the key is kept; at
// 00:00:59 a full 60 seconds have passed and it expires.
TEST_F(ExpiredKeySweepTest, AKeyExpiresOnlyAFullMinuteAfterItsLastMoment) {
  OpenHanaFolder();
  AddAuthEntry(ListFolder(), "Taro", EndOf(2026, 3, 31));
  // A value-initialised SYSTEMTIME has every field zero, which the sweep treats as never expiring.
  AddAuthEntry(ListFolder(), "Forever", SYSTEMTIME());
  keys.OpenFolder(ListFolder());
  CExpiredKeySweep sweep(keys, ui);

  // 59 seconds after 23:59:59: less than a minute ago, not yet expired.
  clock.SetLocal(2026, 4, 1, 0, 0, 58);
  EXPECT_TRUE(sweep.Run().empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(NamesIn(ListFolder()), (std::vector<std::string>{"Taro", "Forever"}));

  clock.SetLocal(2026, 4, 1, 0, 0, 59);
  // With the default argument, the sweep both deletes and reports.
  const std::vector<ExpiredKey> expired = sweep.Run();
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0].name, "Taro");
  EXPECT_EQ(expired[0].keyFile, ListFolder() / "Hana))Taro-auth.vpub");
  EXPECT_EQ(expired[0].expiryText, "2026/03/31");
  // wiped tells that the key file was deleted, which the next line confirms on disk.
  EXPECT_TRUE(expired[0].wiped);
  EXPECT_FALSE(fs::exists(ListFolder() / "Hana))Taro-auth.vpub"));
  EXPECT_EQ(NamesIn(ListFolder()), std::vector<std::string>{"Forever"});
  // After changing a list, the sweep reloads the folder the manager has open, so its counts match
  // the disk.
  EXPECT_EQ(keys.MemberCount(), 1);  // the open folder is read again

  // One message lists every expired key: a header row, then name, file name and date separated by
  // tabs.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(
      ui.messages[0].text,
      "SORVANE - "
      "期限が切れた認証鍵一覧\n期限の切れた鍵が発見されました。\n\n名前\t鍵ファイル名\t設定期限\n"
      "Taro\tHana))Taro-auth.vpub\t2026/03/31");
}

TEST_F(ExpiredKeySweepTest, EveryFolderBelowTheKeyListFolderIsSwept) {
  OpenHanaFolder();
  const fs::path work = ListFolder() / "Work";
  const fs::path deep = work / "Old";
  fs::create_directories(deep);
  AddAuthEntry(ListFolder(), "Taro", EndOf(2026, 12, 31));
  AddAuthEntry(work, "Jiro", EndOf(2025, 12, 31));
  AddAuthEntry(deep, "Saburo", EndOf(2026, 1, 14));
  AddAuthEntry(deep, "Shiro", EndOf(2026, 1, 15));
  // The open folder is a subfolder, yet the sweep below starts from the key list folder and
  // descends from there.
  ASSERT_EQ(keys.OpenFolder(work), 0);

  CExpiredKeySweep sweep(keys, ui);
  // false suppresses the message. 14 January 23:59:59 is already past at noon on the 15th, but 15
  // January 23:59:59 is not, so only one of the two deepest entries goes.
  const std::vector<ExpiredKey> expired = sweep.Run(false);  // 15 January 2026, noon
  ASSERT_EQ(expired.size(), 2u);
  EXPECT_EQ(expired[0].name, "Jiro");
  EXPECT_EQ(expired[1].name, "Saburo");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(NamesIn(ListFolder()), std::vector<std::string>{"Taro"});
  EXPECT_FALSE(fs::exists(work / "member.dat"));  // its only entry went: the list is deleted
  EXPECT_EQ(NamesIn(deep), std::vector<std::string>{"Shiro"});
  EXPECT_FALSE(fs::exists(deep / "Hana))Saburo-auth.vpub"));
  EXPECT_TRUE(fs::exists(deep / "Hana))Shiro-auth.vpub"));
  // The sweep leaves the open folder as it was.
  EXPECT_EQ(keys.ListFolder(), work);
}

TEST_F(ExpiredKeySweepTest, DamagedListsAreLeftAsTheyAre) {
  OpenHanaFolder();
  // The count field says 9 but only three bytes follow, so the list is damaged and is skipped
  // without being rewritten.
  const std::vector<uint8_t> damaged = {9, 0, 0, 0, 1, 2, 3};
  WriteAll(ListFolder() / "member.dat", damaged);
  keys.OpenFolder(ListFolder());
  CExpiredKeySweep sweep(keys, ui);
  EXPECT_TRUE(sweep.Run().empty());
  EXPECT_EQ(ReadAll(ListFolder() / "member.dat"), damaged);
}

// While another run changes the lists the sweep leaves them alone; the next sweep does its work.
TEST_F(ExpiredKeySweepTest, ListsHeldByAnotherRunAreSweptNextTime) {
  OpenHanaFolder();
  AddAuthEntry(ListFolder(), "Taro", EndOf(2026, 3, 31));
  keys.OpenFolder(ListFolder());
  CExpiredKeySweep sweep(keys, ui);
  clock.SetLocal(2026, 5, 1);
  // A second holder takes the list lock file, as another running copy would.
  CFileLock other;
  ASSERT_EQ(other.LockCreating(ListFolder() / CKeyManager::kListLockFile),
            CFileLock::Result::Locked);
  // With zero wait the sweep gives up on the lock at once instead of blocking. SetDefaultWait
  // returns the previous wait, which is restored afterwards.
  const auto wait = CFileLock::SetDefaultWait(std::chrono::milliseconds(0));
  // The refused sweep reports nothing and leaves the entry in place.
  EXPECT_TRUE(sweep.Run(false).empty());
  CFileLock::SetDefaultWait(wait);
  EXPECT_EQ(NamesIn(ListFolder()), std::vector<std::string>{"Taro"});
  other.Unlock();
  // The same sweep object does the deletion once the lock is free.
  EXPECT_EQ(sweep.Run(false).size(), 1u);
  EXPECT_TRUE(NamesIn(ListFolder()).empty());
}

}  // namespace
}  // namespace sorvane::test
