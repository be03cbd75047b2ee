// Runs that change the recipient lists of one key list folder at the same time (other processes,
// other windows): each waits for the others, none loses what another saved, and one that waits
// too long says so and changes nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/keystore/RecipientListEditor.h"
#include "platform/FileLock.h"
#include "tests/core/keystore/KeystoreTestSupport.h"
#include "texts/Catalogue.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

using Form = CRecipientListEditor::EntryForm;

class ListLockTest : public KeyStoreTest {
 protected:
  ListLockTest() { OpenHanaFolder(); }

  // A key store of its own on the same folders, as another run of the program would have.
  void OpenLikeAnotherRun(CKeyManager& store) {
    store.SetApplicationFolder(App());
    store.SetOwnKeyFiles(App() / "Hana.vpub", App() / "HanaPrivate.vpri");
    store.SelectKeyFolder("Hana");
    store.SetOwner("Hana Sato", "hana@example.jp");
  }
};

TEST_F(ListLockTest, SimultaneousRegistrationsAreAllKept) {
  constexpr int kRuns = 8;
  std::vector<fs::path> keyFiles;
  for (int i = 0; i < kRuns; ++i) {
    const fs::path inbox = dir / ("inbox" + std::to_string(i));
    fs::create_directories(inbox);
    keyFiles.push_back(PutPublicKey(inbox, "Peer" + std::to_string(i)));
  }
  const int before = keys.Count();
  std::atomic<int> waiting{kRuns};
  std::vector<CRecipientListEditor::RegisterResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.emplace_back([&, i]() {
      RecordingUserInterface runUi;
      CKeyManager store(runUi);
      OpenLikeAnotherRun(store);
      CRecipientListEditor editor(store, runUi);
      const std::string name = "Peer" + std::to_string(i);
      const Form form{name, name + "@example.jp", ListFolder()};
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      results[static_cast<size_t>(i)] =
          editor.RegisterKeyFile(keyFiles[static_cast<size_t>(i)], &form);
    });
  }
  for (std::thread& run : runs) run.join();
  for (int i = 0; i < kRuns; ++i)
    EXPECT_EQ(results[static_cast<size_t>(i)], CRecipientListEditor::kRegistered) << i;
  keys.OpenFolder(ListFolder());
  EXPECT_EQ(keys.Count(), before + kRuns);
  for (int i = 0; i < kRuns; ++i)
    EXPECT_GE(keys.FindByKeyFileName("Peer" + std::to_string(i) + ".vpub"), 0) << i;
  // The lock file is no key file and no entry.
  EXPECT_TRUE(keys.UnregisteredKeyFiles().empty());
}

TEST_F(ListLockTest, AListFolderHeldByAnotherRunIsReportedBusy) {
  const fs::path inbox = dir / "inbox";
  fs::create_directories(inbox);
  const fs::path taro = PutPublicKey(inbox, "Taro");
  const int before = keys.Count();
  CFileLock other;
  ASSERT_EQ(other.LockCreating(ListFolder() / CKeyManager::kListLockFile),
            CFileLock::Result::Locked);
  const auto wait = CFileLock::SetDefaultWait(std::chrono::milliseconds(0));
  CRecipientListEditor editor(keys, ui);
  const Form form{"Taro", "taro@example.jp", ListFolder()};
  EXPECT_EQ(editor.RegisterKeyFile(taro, &form), CRecipientListEditor::kAddFailed);
  CFileLock::SetDefaultWait(wait);
  EXPECT_EQ(ui.messages.back().text,
            TrFormat(TextId::RecipientListBusy, ListFolder().string().c_str()));
  EXPECT_TRUE(fs::exists(taro));
  keys.OpenFolder(ListFolder());
  EXPECT_EQ(keys.Count(), before);

  // Free again: the same registration goes through.
  other.Unlock();
  EXPECT_EQ(editor.RegisterKeyFile(taro, &form), CRecipientListEditor::kRegistered);
  EXPECT_EQ(keys.Count(), before + 1);
}

}  // namespace
}  // namespace sorvane::test
