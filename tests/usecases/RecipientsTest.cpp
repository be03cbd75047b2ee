// Finding recipients by name or key file, and the addresses a container mail goes to.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/keystore/KeyManager.h"
#include "tests/usecases/UseCaseFixture.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/Recipients.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::CRecipientDirectory;
using usecases::Recipient;
using usecases::RecipientLookup;

// Opens alice's key store and adds three public key entries. Two of them share the name "Bob", so
// name lookups can be ambiguous.
class RecipientsTest : public UseCaseTest {
 protected:
  void SetUp() override {
    UseCaseTest::SetUp();
    // OpenSelected has to run after UseCaseTest::SetUp, which creates the key set this session
    // opens.
    ASSERT_EQ(session.OpenSelected(), usecases::SessionStatus::Open);
    // Two entries called "Bob" and one "Carol" (public keys; only the names matter here).
    using Entry = std::tuple<const char*, const char*, const char*>;
    for (const auto& [name, mail, file] : {Entry{"Bob", "bob@example.org", "bob-home.vpub"},
                                           Entry{"Bob", "bob@work.example", "bob.vpub"},
                                           Entry{"Carol", "carol@example.org", "carol.vpub"}}) {
      // The key files are made in the work area. The checks below expect to find them under
      // List(), so AddEntry is expected to place each key in the list folder.
      ASSERT_EQ(session.Keys().AddEntry(name, mail, MakeFile(file, "key of " + std::string(name))),
                CKeyManager::kAddDone);
    }
    // The tables are saved so the added entries are on disk as well as in memory.
    session.Keys().SaveTables();
  }

  fs::path List() const { return App() / "KeyList_alice"; }

  // Built when the fixture is constructed, before SetUp. It is only opened in SetUp.
  usecases::CKeyStoreSession session{ui, App()};
};

// Resolve matches an exact entry name or a key file name. The match is case-sensitive, so "carol"
// is Unknown. Two entries named "Bob" make the lookup Ambiguous.
TEST_F(RecipientsTest, LookupByEntryNameOrKeyFileName) {
  const CRecipientDirectory directory(session.Keys());
  struct Case {
    const char* wanted;
    RecipientLookup::Status status;
    const char* keyFile;  // the one found, when Found
  };
  for (const Case& c : {Case{"Carol", RecipientLookup::Status::Found, "carol.vpub"},
                        Case{"bob.vpub", RecipientLookup::Status::Found, "bob.vpub"},
                        Case{"Bob", RecipientLookup::Status::Ambiguous, ""},
                        Case{"Dave", RecipientLookup::Status::Unknown, ""},
                        Case{"carol", RecipientLookup::Status::Unknown, ""}}) {
    SCOPED_TRACE(c.wanted);
    const RecipientLookup lookup = directory.Resolve(c.wanted);
    EXPECT_EQ(lookup.status, c.status);
    if (c.status == RecipientLookup::Status::Found) {
      EXPECT_EQ(lookup.recipient.keyFile, List() / c.keyFile);
      EXPECT_TRUE(lookup.recipient.listed);
      EXPECT_TRUE(lookup.recipient.inTopFolder);
    }
  }
  // Find on an ambiguous name lists every candidate's key file in the order the entries were
  // added.
  const RecipientLookup bob = directory.Find("Bob");
  EXPECT_EQ(bob.candidates, (std::vector<fs::path>{List() / "bob-home.vpub", List() / "bob.vpub"}));
}

// A string naming an existing file is taken as that key file, even when it equals an entry name
// like "Carol". Such a recipient is neither listed nor in the top folder.
TEST_F(RecipientsTest, AnExistingFileIsAKeyFileKnownToNoList) {
  const fs::path file = MakeFile("Carol", "a file named like an entry");
  const RecipientLookup lookup = CRecipientDirectory(session.Keys()).Resolve(file.string());
  ASSERT_EQ(lookup.status, RecipientLookup::Status::Found);
  EXPECT_EQ(lookup.recipient.keyFile, file);
  EXPECT_FALSE(lookup.recipient.listed);
  EXPECT_FALSE(lookup.recipient.inTopFolder);
}

TEST_F(RecipientsTest, SelfAuthKeyAndChosenMembersCarryTheirEntries) {
  const CRecipientDirectory directory(session.Keys());
  const std::optional<Recipient> self = directory.SelfAuthKey();
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->keyFile, selfAuthKey);
  EXPECT_TRUE(self->listed);
  EXPECT_TRUE(self->inTopFolder);

  // Only indexes of the member table (auth keys) are members.
  const int self_ = session.Keys().FindByKeyFileName(selfAuthKey.filename().string());
  const int carol = session.Keys().FindByKeyFileName("carol.vpub");
  ASSERT_GE(self_, 0);
  ASSERT_GE(carol, session.Keys().MemberCount());
  const std::vector<Recipient> members = directory.Members({self_, -1, carol});
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].keyFile, selfAuthKey);
  EXPECT_EQ(members[0].name, session.Keys().GetName(self_));
  EXPECT_TRUE(members[0].listed);
  EXPECT_TRUE(members[0].inTopFolder);
}

TEST_F(RecipientsTest, MailGoesToListedAddresseesButNotToTheUser) {
  const CRecipientDirectory directory(session.Keys());
  Recipient unlisted = Recipient::FromKeyFile(work / "x.vpub");
  unlisted.mail = "stray@example.org";  // known to no list: never an addressee
  Recipient noMail = directory.Find("Carol").recipient;
  noMail.mail.clear();
  Recipient own = directory.Find("Carol").recipient;
  own.mail = "alice@example.org";  // the user's own address
  const std::vector<Recipient> recipients{directory.Find("bob.vpub").recipient, unlisted, noMail,
                                          own, directory.Find("Carol").recipient};
  EXPECT_EQ(directory.AddresseeMails(recipients),
            (std::vector<std::string>{"bob@work.example", "carol@example.org"}));
}

}  // namespace
}  // namespace sorvane::test
