// What a container's history block holds, opened with the selected key pair: the history and
// addressee views, and the containers passed on to their addressees.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/container/AddresseeView.h"
#include "core/container/HistoryView.h"
#include "tests/usecases/UseCaseFixture.h"
#include "texts/Catalogue.h"
#include "usecases/ContainerTransfer.h"
#include "usecases/ContainerViews.h"
#include "usecases/EncryptFiles.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/Recipients.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using usecases::CContainerTransfer;
using usecases::CContainerViews;

class ContainerViewsTest : public UseCaseTest {
 protected:
  // A container of name for the user's self auth key, with or without a history.
  fs::path Encrypt(const std::string& name, bool history) {
    usecases::CKeyStoreSession session(ui, App());
    EXPECT_EQ(session.OpenSelected(), usecases::SessionStatus::Open);
    usecases::EncryptOrder order;
    order.recipients = {*usecases::CRecipientDirectory(session.Keys()).SelfAuthKey()};
    order.inputs = usecases::CollectInputFiles(ui, {MakeFile(name, "text of " + name).string()});
    order.recordHistory = history;
    const usecases::EncryptOutcome outcome = usecases::CEncryptFiles(ui, session).Run(order);
    EXPECT_EQ(outcome.containers.size(), 1u);
    ui.messages.clear();
    return outcome.containers.empty() ? fs::path() : outcome.containers[0];
  }
};

TEST_F(ContainerViewsTest, EachContainerIsOpenedOrSaysWhyNot) {
  const fs::path withHistory = Encrypt("kept.txt", true);
  const fs::path without = Encrypt("plain.txt", false);

  usecases::CKeyStoreSession session(ui, App());
  CContainerViews views(ui, session);
  ASSERT_TRUE(views.LoadOwnKeys());
  CHistoryView history(ui);
  const CContainerViews::OpenView open = [&history](const fs::path& file, const OwnKeys& own) {
    return history.Open(file, own);
  };

  EXPECT_EQ(views.Open(withHistory.string(), open), CContainerViews::Shown::Opened);
  EXPECT_FALSE(history.Rows().empty());
  EXPECT_TRUE(ui.messages.empty());

  EXPECT_EQ(views.Open(without.string(), open), CContainerViews::Shown::NotShown);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages.back().text, TrFormat(TextId::ViewNoHistory, without.string().c_str()));
  EXPECT_EQ(ui.messages.back().kind, MessageKind::Warning);

  // A path that names no file is left to the front end to word.
  EXPECT_EQ(views.Open((work / "gone.zqf").string(), open), CContainerViews::Shown::NotAFile);
  EXPECT_EQ(ui.messages.size(), 1u);

  // The addressee view of the same container lists the one addressee.
  CAddresseeView addressees(ui);
  EXPECT_EQ(views.Open(withHistory.string(),
                       [&addressees](const fs::path& file, const OwnKeys& own) {
                         return addressees.Open(file, own);
                       }),
            CContainerViews::Shown::Opened);
  EXPECT_EQ(addressees.Rows().size(), 1u);
}

TEST_F(ContainerViewsTest, WithoutReadableKeysNothingIsOpened) {
  fs::remove(publicKey);
  usecases::CKeyStoreSession session(ui, App());
  CContainerViews views(ui, session);
  EXPECT_FALSE(views.LoadOwnKeys());
  EXPECT_FALSE(views.OwnKeysUnreadable());  // the session reported the missing pair itself
  EXPECT_FALSE(ui.messages.empty());
}

TEST_F(ContainerViewsTest, TransferTakesTheContainersThatCarryAHistory) {
  const fs::path withHistory = Encrypt("kept.txt", true);
  const fs::path without = Encrypt("plain.txt", false);

  CContainerTransfer transfer(ui);
  const CContainerTransfer::Collection collection =
      transfer.AddContainers({withHistory, without}, publicKey, privateKey);
  EXPECT_EQ(collection.status, CContainerTransfer::Status::Collected);
  EXPECT_FALSE(collection.allAdded);
  EXPECT_EQ(transfer.Containers(), std::vector<fs::path>{withHistory});
  EXPECT_EQ(ui.MessageTexts().back(), Tr(TextId::MailTransferNoHistory));

  // Only containers without a history: nothing to attach.
  CContainerTransfer none(ui);
  EXPECT_EQ(none.AddContainers({without}, publicKey, privateKey).status,
            CContainerTransfer::Status::NothingToAttach);

  // Key files that cannot be read: nothing is opened.
  CContainerTransfer keyless(ui);
  const size_t shown = ui.messages.size();
  EXPECT_EQ(keyless.AddContainers({withHistory}, publicKey, work / "missing.vpri").status,
            CContainerTransfer::Status::OwnKeysUnreadable);
  EXPECT_EQ(ui.messages.size(), shown);
  EXPECT_TRUE(keyless.Containers().empty());
}

}  // namespace
}  // namespace sorvane::test
