// Opening the selected key store: each way it can fail stops at its own status with its own
// message, and a usable pair opens its key list folder.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/usecases/UseCaseFixture.h"
#include "texts/Catalogue.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::CKeyStoreSession;
using usecases::SessionStatus;

using KeyStoreSessionTest = UseCaseTest;

TEST_F(KeyStoreSessionTest, OpensTheSelectedPairAndReadsItsFiles) {
  CKeyStoreSession session(ui, App());
  ASSERT_EQ(session.OpenSelected(), SessionStatus::Open);
  EXPECT_EQ(session.Keys().OwnerMail(), "alice@example.org");
  EXPECT_EQ(session.Keys().ListFolder(), App() / "KeyList_alice");
  OwnKeys own;
  ASSERT_TRUE(session.ReadOwnKeys(own));
  EXPECT_EQ(own.publicKeyPath, publicKey);
  EXPECT_EQ(own.publicKeyFile, ReadAll(publicKey));
  EXPECT_TRUE(ui.messages.empty());

  const usecases::SelectedKeyFiles files = usecases::KeyFilesFromSettings(App());
  EXPECT_EQ(files.publicKey, publicKey);
  EXPECT_EQ(files.privateKey, privateKey);
  EXPECT_TRUE(usecases::KeyFilesFromSettings(fs::path()).publicKey.empty());
}

// A recipient list that cannot be read is said at once: without it, names would simply not be
// found. The session still opens (key files given by path still work).
TEST_F(KeyStoreSessionTest, AnUnreadableListIsReportedWhenTheStoreOpens) {
  const fs::path member = App() / "KeyList_alice" / "member.dat";
  fs::remove(member);
  fs::create_directory(member);
  CKeyStoreSession session(ui, App());
  ASSERT_EQ(session.OpenSelected(), SessionStatus::Open);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, TrFormat(TextId::RecipientListUnreadable, member.string().c_str(),
                                          std::strerror(EISDIR)));
  EXPECT_TRUE(fs::is_directory(member));
}

TEST_F(KeyStoreSessionTest, EachFailureHasItsStatusAndMessage) {
  // No application folder: the front end has said why; nothing more is shown.
  CKeyStoreSession none(ui, fs::path());
  EXPECT_EQ(none.OpenSelected(), SessionStatus::NoApplicationFolder);
  EXPECT_TRUE(ui.messages.empty());

  // A folder without a key set.
  TempDir empty;
  CKeyStoreSession fresh(ui, empty.path());
  EXPECT_EQ(fresh.Load(), SessionStatus::Open);
  EXPECT_EQ(fresh.LoadKeyPair(), SessionStatus::NoKeyPair);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages.back().text, Tr(TextId::NoKeySetYet));
  EXPECT_EQ(ui.messages.back().kind, MessageKind::Warning);

  // The selected private key damaged.
  std::ofstream(privateKey, std::ios::binary | std::ios::trunc) << "not a key";
  CKeyStoreSession damaged(ui, App());
  EXPECT_EQ(damaged.OpenSelected(), SessionStatus::KeyPairDamaged);
  EXPECT_EQ(ui.messages.back().text, Tr(TextId::SelectedKeyPairDamaged));
  EXPECT_EQ(ui.messages.back().kind, MessageKind::Error);

  // The selected private key gone: it cannot be read, which is not damage.
  fs::remove(privateKey);
  CKeyStoreSession missing(ui, App());
  EXPECT_EQ(missing.OpenSelected(), SessionStatus::KeyPairDamaged);
  EXPECT_EQ(ui.messages.back().text, TrFormat(TextId::CryptoKeyFileUnreadable,
                                              privateKey.string().c_str(), std::strerror(ENOENT)));
}

TEST_F(KeyStoreSessionTest, UnreadableSettingsAreReported) {
  const fs::path settings = App() / "Values.dat";
  fs::remove(settings);
  fs::create_directory(settings);  // a folder where the file should be
  CKeyStoreSession session(ui, App());
  EXPECT_EQ(session.OpenSelected(), SessionStatus::SettingsUnreadable);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages.back().text,
            TrFormat(TextId::KeySetSettingsReadFailed, settings.string().c_str()));
}

}  // namespace
}  // namespace sorvane::test
