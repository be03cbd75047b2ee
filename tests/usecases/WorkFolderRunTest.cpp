// The work folder's two transitions on demand: the folder from the settings or as named, the
// key pair's files required for decryption, and a round trip that restores the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/usecases/UseCaseFixture.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/WorkFolderRun.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::CWorkFolderRun;
using usecases::WorkFolderOutcome;
using Status = WorkFolderOutcome::Status;

class WorkFolderRunTest : public UseCaseTest {
 protected:
  WorkFolderOutcome Encrypt(const std::string& folder) {
    usecases::CKeyStoreSession session(ui, App());
    return CWorkFolderRun(ui, session).Encrypt(folder);
  }
  WorkFolderOutcome Decrypt(const std::string& folder) {
    usecases::CKeyStoreSession session(ui, App());
    return CWorkFolderRun(ui, session).Decrypt(folder);
  }
};

TEST_F(WorkFolderRunTest, EncryptThenDecryptRestoresTheSettingsFolder) {
  MakeFile("watched/a.txt", "alpha");
  MakeFile("watched/sub/b.txt", "beta");
  SettingsStore store;
  ASSERT_TRUE(store.Load(SettingsFilePath(App())));
  store.Values().destPath2 = (work / "watched").string();
  ASSERT_TRUE(store.Save(SettingsFilePath(App())));

  const WorkFolderOutcome sealed = Encrypt("");
  ASSERT_EQ(sealed.status, Status::Ran);
  EXPECT_EQ(sealed.folder, work / "watched");
  EXPECT_EQ(sealed.report.encrypted, 2u);
  EXPECT_TRUE(sealed.Succeeded());
  EXPECT_TRUE(fs::is_regular_file(work / "watched/a.txt.zqf"));
  EXPECT_FALSE(fs::exists(work / "watched/a.txt"));

  ui.yesNoAnswers = {true};  // "decrypt now?" when the key medium appears
  const WorkFolderOutcome opened = Decrypt("");
  ASSERT_EQ(opened.status, Status::Ran);
  EXPECT_EQ(ui.questions, std::vector<std::string>{Tr(TextId::AskDecryptOnUsbConnected)});
  EXPECT_EQ(opened.report.decrypted, 2u);
  EXPECT_TRUE(opened.Succeeded());
  const std::vector<uint8_t> text = ReadAll(work / "watched/sub/b.txt");
  EXPECT_EQ(std::string(text.begin(), text.end()), "beta");
}

TEST_F(WorkFolderRunTest, WhatStopsATransitionBeforeItRuns) {
  // No folder named and none in the settings: nothing is said, the front end words it.
  EXPECT_EQ(Encrypt("").status, Status::NoFolder);
  EXPECT_TRUE(ui.messages.empty());

  // A folder that is not there: the transition says so and fails.
  const fs::path missing = work / "missing";
  const WorkFolderOutcome gone = Encrypt(missing.string());
  EXPECT_EQ(gone.status, Status::Ran);
  EXPECT_FALSE(gone.Succeeded());
  EXPECT_EQ(ui.MessageTexts().back(), TrFormat(TextId::FileNotFound, missing.string().c_str()));

  // Decryption without the private key (the key medium is away): nothing touched.
  const fs::path folder = MakeFile("box/a.txt", "alpha").parent_path();
  fs::remove(privateKey);
  const size_t shown = ui.messages.size();
  EXPECT_EQ(Decrypt(folder.string()).status, Status::KeyPairMissing);
  EXPECT_EQ(ui.messages.size(), shown);
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
}

TEST_F(WorkFolderRunTest, WithoutAKeySetNothingRuns) {
  TempDir fresh;
  usecases::CKeyStoreSession session(ui, fresh.path());
  const WorkFolderOutcome outcome = CWorkFolderRun(ui, session).Encrypt(work.path().string());
  EXPECT_EQ(outcome.status, Status::NoKeyPair);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{Tr(TextId::NoKeySetYet)});
}

}  // namespace
}  // namespace sorvane::test
