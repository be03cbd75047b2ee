// Encrypting and decrypting through the use cases with the selected key pair: which files
// count as done, and when the recipients' entries are stamped as used (once, after a
// container was made; never for a choice alone or a run that made nothing).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/keystore/KeyManager.h"
#include "core/keystore/RecipientChoice.h"
#include "tests/usecases/UseCaseFixture.h"
#include "texts/Catalogue.h"
#include "usecases/DecryptFiles.h"
#include "usecases/EncryptFiles.h"
#include "usecases/InputFiles.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/Recipients.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::EncryptOrder;
using usecases::EncryptOutcome;

class EncryptDecryptTest : public UseCaseTest {
 protected:
  void SetUp() override {
    UseCaseTest::SetUp();
    ASSERT_EQ(session.OpenSelected(), usecases::SessionStatus::Open);
    selfIndex = session.Keys().FindByKeyFileName(selfAuthKey.filename().string());
    ASSERT_GE(selfIndex, 0);
  }

  // An order for the self auth key, chosen as the recipient choice window chooses it.
  EncryptOrder OrderFor(const std::vector<std::string>& paths) {
    CRecipientChoice choice(session.Keys(), ui);
    EXPECT_TRUE(choice.Open());
    EXPECT_TRUE(choice.Add(selfIndex));
    EXPECT_EQ(choice.Confirm(), std::vector<fs::path>{selfAuthKey});
    EncryptOrder order;
    order.recipients = usecases::CRecipientDirectory(session.Keys()).Members(choice.Chosen());
    order.inputs = usecases::CollectInputFiles(ui, paths);
    EXPECT_TRUE(order.inputs.ok());
    return order;
  }

  SYSTEMTIME LastUse() {
    // Read back from the saved lists, as the next run of the program sees them.
    usecases::CKeyStoreSession reread(ui, App());
    EXPECT_EQ(reread.OpenSelected(), usecases::SessionStatus::Open);
    return reread.Keys().GetLastUse(selfIndex);
  }

  usecases::CKeyStoreSession session{ui, App()};
  int selfIndex = -1;
};

TEST_F(EncryptDecryptTest, EntriesAreStampedOnceAfterAContainerWasMade) {
  // Choosing the recipient stamps nothing.
  EncryptOrder nothing = OrderFor({MakeFile("walk/.hidden", "left out").parent_path().string()});
  EXPECT_TRUE(LastUse().IsZero());

  // A folder whose only file is hidden: nothing made, nothing failed, nothing stamped.
  usecases::CEncryptFiles encryption(ui, session);
  const EncryptOutcome none = encryption.Run(nothing);
  EXPECT_TRUE(none.allDone);
  EXPECT_TRUE(none.containers.empty());
  EXPECT_EQ(ui.MessageTexts().back(), Tr(TextId::EncryptExcludedHidden));
  EXPECT_TRUE(LastUse().IsZero());
  EXPECT_TRUE(none.addresseeMails.empty());

  // A file encrypted a minute later: stamped with that time.
  clock.Advance(60);
  const fs::path report = MakeFile("report.txt", "quarterly figures");
  const EncryptOutcome done = encryption.Run(OrderFor({report.string()}));
  EXPECT_TRUE(done.allDone);
  ASSERT_EQ(done.containers, std::vector<fs::path>{work / "report.txt.zqf"});
  EXPECT_TRUE(fs::is_regular_file(done.containers[0]));
  EXPECT_EQ(LastUse(), clock.LocalNow());
  // The self auth key carries the user's own address: no mail goes to it.
  EXPECT_TRUE(done.addresseeMails.empty());
}

TEST_F(EncryptDecryptTest, AHiddenFileNamedDirectlyIsNotDone) {
  const EncryptOutcome outcome =
      usecases::CEncryptFiles(ui, session).Run(OrderFor({MakeFile(".secret", "x").string()}));
  EXPECT_FALSE(outcome.allDone);
  EXPECT_TRUE(outcome.containers.empty());
  EXPECT_TRUE(LastUse().IsZero());
}

TEST_F(EncryptDecryptTest, DecryptsWhatWasEncryptedForTheUser) {
  const fs::path plain = MakeFile("in/note.txt", "meet at noon");
  const EncryptOutcome encrypted =
      usecases::CEncryptFiles(ui, session).Run(OrderFor({plain.string()}));
  ASSERT_EQ(encrypted.containers.size(), 1u);
  fs::remove(plain);

  usecases::DecryptOrder order;
  order.containers = encrypted.containers;
  order.keepStoredNames = true;
  const usecases::DecryptOutcome outcome = usecases::CDecryptFiles(ui, session).Run(order);
  EXPECT_EQ(outcome.status, usecases::DecryptOutcome::Status::Ran);
  EXPECT_TRUE(outcome.allDone);
  ASSERT_EQ(outcome.containers.size(), 1u);
  EXPECT_EQ(outcome.containers[0].output, plain);
  const std::vector<uint8_t> text = ReadAll(plain);
  EXPECT_EQ(std::string(text.begin(), text.end()), "meet at noon");

  // A container that is none: not done, and the run says so.
  order.containers = {MakeFile("fake.zqf", "not a container")};
  EXPECT_FALSE(usecases::CDecryptFiles(ui, session).Run(order).allDone);
}

TEST_F(EncryptDecryptTest, UnreadableOwnKeysStopBeforeAnythingIsDone) {
  const fs::path container = MakeFile("a.zqf", "whatever");
  fs::remove(privateKey);
  usecases::DecryptOrder order;
  order.containers = {container};
  const usecases::DecryptOutcome outcome = usecases::CDecryptFiles(ui, session).Run(order);
  EXPECT_EQ(outcome.status, usecases::DecryptOutcome::Status::OwnKeysUnreadable);
  EXPECT_TRUE(outcome.containers.empty());
  EXPECT_TRUE(fs::exists(container));
}

}  // namespace
}  // namespace sorvane::test
