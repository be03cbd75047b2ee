// The key backup's run: the installation identifier saved on first use, and the halves that
// may not be sent (the user's own, a missing or damaged one) refused before anything is mailed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backup/MakerHandOff.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/usecases/UseCaseFixture.h"
#include "texts/Catalogue.h"
#include "usecases/KeyBackupRun.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::CKeyBackupRun;

using KeyBackupRunTest = UseCaseTest;

// A fresh application folder has no settings file yet, so Load must create an installation
// identifier and write it there. A separate SettingsStore then reads back the same identifier, and
// its InstallationIdCreated is expected to be false.
TEST_F(KeyBackupRunTest, TheInstallationIdentifierIsSavedOnFirstUse) {
  TempDir fresh;
  CKeyBackupRun run(ui, fresh.path());
  ASSERT_EQ(run.Load(), CKeyBackupRun::Status::Ready);
  EXPECT_FALSE(run.Setup().installationId.empty());
  SettingsStore store;
  ASSERT_TRUE(store.Load(SettingsFilePath(fresh.path())));
  EXPECT_FALSE(store.InstallationIdCreated());
  EXPECT_EQ(store.Values().installationId, run.Setup().installationId);

  // An empty application folder path makes Load stop at SessionFailed instead of Ready.
  CKeyBackupRun noFolder(ui, fs::path());
  EXPECT_EQ(noFolder.Load(), CKeyBackupRun::Status::SessionFailed);
}

// Every path comes from the identifier. With identifier "X", the user half is App()/"X_user.vbky"
// and the maker half is App()/"X_qm.vbky". The fragment's name carries no identifier.
TEST_F(KeyBackupRunTest, TheFilesOfTheBackupLieInTheApplicationFolderUnderTheIdentifier) {
  CKeyBackupRun run(ui, App());
  ASSERT_EQ(run.Load(), CKeyBackupRun::Status::Ready);
  const std::string id = run.Setup().installationId;
  EXPECT_EQ(run.Paths().userHalf, App() / (id + "_user.vbky"));
  EXPECT_EQ(run.Paths().makerHalf, App() / (id + "_qm.vbky"));
  EXPECT_EQ(run.FragmentPath(), App() / "keyFragment.vbky");

  // Before Load nothing is known, so no path is made up.
  CKeyBackupRun unloaded(ui, App());
  EXPECT_TRUE(unloaded.FragmentPath().empty());
  EXPECT_TRUE(unloaded.Paths().userHalf.empty());
}

TEST_F(KeyBackupRunTest, HalvesThatMayNotGoAreRefused) {
  CKeyBackupRun run(ui, App());
  ASSERT_EQ(run.Load(), CKeyBackupRun::Status::Ready);
  // Load takes the private key file from the key set the fixture created.
  EXPECT_EQ(run.Setup().privateKeyFile, privateKey);

  // The user's own half, by its name: refused without a word (the front end words it).
  const fs::path userHalf = MakeFile("alice_user.vbky", "whatever");
  // The content "whatever" is no key at all, so the UserHalf check must come from the file name
  // alone. It is refused before any read, with no message shown.
  const CKeyBackupRun::SendResult own = run.SendMakerHalf(userHalf);
  EXPECT_EQ(own.check, CKeyBackupRun::HalfCheck::UserHalf);
  EXPECT_EQ(own.half, userHalf);
  EXPECT_FALSE(own.result.succeeded);
  EXPECT_TRUE(ui.messages.empty());
  // A refused half is left on disk untouched.
  EXPECT_TRUE(fs::exists(userHalf));

  struct Case {
    fs::path half;
    TextId text;
  };
  const fs::path damaged = MakeFile("alice_maker.vbky", "not a half key");
  // A missing file and an unparsable file both come back as Unreadable. Each shows its own text,
  // formatted with the path, as the last message.
  for (const Case& c : {Case{work / "absent_maker.vbky", TextId::HalfKeyFileMissing},
                        Case{damaged, TextId::HalfKeyFileDamaged}}) {
    SCOPED_TRACE(c.half.string());
    const CKeyBackupRun::SendResult sent = run.SendMakerHalf(c.half);
    EXPECT_EQ(sent.check, CKeyBackupRun::HalfCheck::Unreadable);
    EXPECT_FALSE(sent.result.succeeded);
    EXPECT_EQ(ui.MessageTexts().back(), TrFormat(c.text, c.half.string().c_str()));
  }
  // Refusing a damaged half does not delete it.
  EXPECT_TRUE(fs::exists(damaged));
}

TEST_F(KeyBackupRunTest, TheOutboxIsWipedAndEmptied) {
  const fs::path outbox = BackupOutboxFolder(App());
  fs::create_directories(outbox / "1");
  const fs::path kept = outbox / "1" / "alice_maker.vbky.zqf";
  WriteAll(kept, {1, 2, 3});
  // CleanBackupOutbox lists each file it wiped and removes the emptied numbered subfolder. A
  // second call over the now empty outbox wipes nothing.
  const usecases::OutboxCleanup cleanup = usecases::CleanBackupOutbox(App());
  EXPECT_EQ(cleanup.wiped, std::vector<fs::path>{kept});
  EXPECT_TRUE(cleanup.failed.empty());
  EXPECT_FALSE(fs::exists(outbox / "1"));
  EXPECT_TRUE(usecases::CleanBackupOutbox(App()).wiped.empty());
}

}  // namespace
}  // namespace sorvane::test
