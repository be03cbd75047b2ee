#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/usecases/UseCaseFixture.h"
#include "texts/Catalogue.h"
#include "usecases/MovedKeyPairSearch.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::KeyPairSearch;

class MovedKeyPairSearchTest : public UseCaseTest {
 protected:
  // Moves the key pair's two files to folder and marks the start as not the first.
  void MovePairTo(const fs::path& folder) {
    fs::create_directories(folder);
    fs::rename(publicKey, folder / publicKey.filename());
    fs::rename(privateKey, folder / privateKey.filename());
    SettingsStore store;
    store.Load(SettingsFilePath(App()));
    store.Values().firstStart = 0;
    ASSERT_TRUE(store.Save(SettingsFilePath(App())));
  }
  std::string KeyPairRoot() const {
    SettingsStore store;
    store.Load(SettingsFilePath(App()));
    return store.Values().keyPairRoot;
  }
};

TEST_F(MovedKeyPairSearchTest, FoldersAreChosenUntilOneHoldsThePair) {
  const fs::path moved = work / "usb" / "keys";
  MovePairTo(moved);
  ui.yesNoAnswers = {true};
  ui.fileAnswers = {work.path(), moved};  // the first choice holds no key pair
  EXPECT_EQ(usecases::SearchMovedKeyPair(ui, App()), KeyPairSearch::Found);
  // The question, then the folder choice twice.
  EXPECT_EQ(ui.questions, (std::vector<std::string>{Tr(TextId::AskKeyFolderMoved),
                                                    Tr(TextId::PromptChooseKeyFolder),
                                                    Tr(TextId::PromptChooseKeyFolder)}));
  EXPECT_EQ(KeyPairRoot(), moved.string());
  // Found where the settings say now: nothing more to ask.
  EXPECT_EQ(usecases::SearchMovedKeyPair(ui, App()), KeyPairSearch::NotNeeded);
}

TEST_F(MovedKeyPairSearchTest, NoCancelAndTheFirstStartChangeNothing) {
  const std::string before = KeyPairRoot();
  EXPECT_EQ(usecases::SearchMovedKeyPair(ui, App()), KeyPairSearch::NotNeeded);  // pair there
  MovePairTo(work / "elsewhere");
  ui.yesNoAnswers = {false, true};
  ui.fileAnswers = {std::nullopt};
  EXPECT_EQ(usecases::SearchMovedKeyPair(ui, App()), KeyPairSearch::Declined);
  EXPECT_EQ(usecases::SearchMovedKeyPair(ui, App()), KeyPairSearch::Cancelled);
  EXPECT_EQ(KeyPairRoot(), before);
  SettingsStore store;
  store.Load(SettingsFilePath(App()));
  store.Values().firstStart = 1;
  ASSERT_TRUE(store.Save(SettingsFilePath(App())));
  EXPECT_EQ(usecases::SearchMovedKeyPair(ui, App()), KeyPairSearch::NotNeeded);
}

}  // namespace
}  // namespace sorvane::test
