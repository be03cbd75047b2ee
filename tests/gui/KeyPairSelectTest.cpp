// The main window's "鍵の選択" driven through its file dialogs: the private key, the matching
// public key taken without asking (in any letter case), the public-key dialog otherwise, the
// refusal of a damaged pair with the previous pair kept, and the owner page with a fresh self
// auth key for a pair without its key list folder.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "gui/common/UiText.h"
#include "gui/dialogs/KeygenWizard.h"
#include "gui/windows/HalvernDlg.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CHalvernDlg;
using gui::FromUtf8;
using gui::Text;

// A file dialog step that checks the dialog's title, filter and first folder, then chooses path
// (or cancels with an empty path).
ModalScript::Step ChooseIn(TextId title, TextId filter, const fs::path& folder,
                           const fs::path& path) {
  // The step captures title, filter, folder and path by value because it runs later, when the
  // dialog opens, after ChooseIn has returned. It checks the dialog's title, its single name
  // filter and its starting folder, then either rejects the dialog (empty path) or accepts the
  // given path.
  return [=](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // ASSERT_NE inside this void lambda only returns from the lambda, so the remaining checks and
    // the choice are skipped when the modal is not a file dialog.
    ASSERT_NE(dialog, nullptr) << "expected a file dialog";
    EXPECT_EQ(dialog->windowTitle(), Text(title));
    EXPECT_EQ(dialog->nameFilters(), QStringList{gui::FileDialogFilter(Tr(filter))});
    // The dialog's folder is turned back into an fs::path so it compares as a path with the
    // expected folder, not as text.
    EXPECT_EQ(gui::PathOf(dialog->directory().absolutePath()), folder);
    if (path.empty()) {
      dialog->reject();
      return;
    }
    // The full path is typed into the dialog's file name field and confirmed with Return, as a
    // user would, instead of calling the dialog's accept directly.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(gui::PathText(path));
    QTest::keyClick(name, Qt::Key_Return);
  };
}

// In every test here the private-key dialog is expected to open in the application folder that the
// window was made with.
ModalScript::Step ChoosePrivateKey(const fs::path& appFolder, const fs::path& path) {
  return ChooseIn(TextId::SelectPrivateKeyTitle, TextId::PrivateKeyFilter, appFolder, path);
}

// Bob's key pair copied into folder under other names.
void CopyBobsPair(const fs::path& bob, const fs::path& folder, const std::string& publicName,
                  const std::string& privateName) {
  // copy_file with default options throws if the target already exists, so each call needs a
  // folder that does not yet hold these names.
  fs::create_directories(folder);
  fs::copy_file(bob / "bob.vpub", folder / publicName);
  fs::copy_file(bob / "bobPrivate.vpri", folder / privateName);
}

// Choosing Bob's private key finds bob.vpub beside it without a second dialog, so the script holds
// only the private-key dialog and one OK for the change message. The settings stay in Alice's
// application folder but record Bob's file names, with Bob's folder as the pair's root.
TEST_F(DesktopTest, SelectingAnotherPairTakesTheMatchingPublicKeyAndShowsItsRecipients) {
  CHalvernDlg window(alice.path());
  ShowActive(window);
  ASSERT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Alice Liddell"));
  ModalScript answers;
  answers.Then(ChoosePrivateKey(alice.path(), bob / "bobPrivate.vpri")).Press("ButtonOk");
  window.Run(gui::Command::SelectKey);
  EXPECT_TRUE(answers.Done());
  // Texts holds the text of each message box the script answered, in order; here the change
  // message is the only one.
  EXPECT_EQ(answers.Texts(),
            QStringList{FromUtf8(TrFormat(TextId::KeyPairChanged, "bob.vpub", "bobPrivate.vpri"))});
  EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Bob Marley"));
  // The recipient list is now read from the new pair's key list and is expected to contain Alice's
  // entry.
  EXPECT_TRUE(RecipientNames(window).contains(QStringLiteral("Alice Liddell")));
  const Settings settings = SettingsOf(alice.path());
  EXPECT_EQ(settings.publicKeyName, "bob.vpub");
  EXPECT_EQ(settings.privateKeyName, "bobPrivate.vpri");
  EXPECT_EQ(fs::path(settings.keyPairRoot), bob.path());
}

// The newly selected pair's key list folder is looked through for key files no entry names.
TEST_F(DesktopTest, SelectingAPairOffersTheKeyFilesItsListDoesNotName) {
  // Alice's public key is placed in Bob's key list folder without a list entry naming it, so after
  // the change a second message reports one unregistered key file.
  fs::copy_file(alice / "alice.vpub", bob / "KeyList_bob" / "alice.vpub");
  CHalvernDlg window(alice.path());
  ShowActive(window);
  ModalScript answers;
  answers.Then(ChoosePrivateKey(alice.path(), bob / "bobPrivate.vpri"))
      .Press("ButtonOk")
      .Press("ButtonNo");
  window.Run(gui::Command::SelectKey);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Texts(),
            (QStringList{FromUtf8(TrFormat(TextId::KeyPairChanged, "bob.vpub", "bobPrivate.vpri")),
                         FromUtf8(TrFormat(TextId::UnregisteredKeysFound, 1))}));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Bob Marley"));
}

// Carol's pair is Bob's key files under new names, so only the naming differs. "carolprivate" uses
// a lower-case "private", and the public key "carol.vpub" is still found without a dialog. The
// folder has no KeyList_carol, so the wizard opens on its owner page, and finishing it makes the
// key list folder with a self auth key.
TEST_F(DesktopTest, ALowerCaseEndingStillFindsThePublicKeyAndAPairWithoutKeyListGetsTheOwnerPage) {
  const fs::path folder = work / "carol";
  CopyBobsPair(bob.path(), folder, "carol.vpub", "carolprivate.vpri");
  CHalvernDlg window(alice.path());
  ShowActive(window);
  // prompt is captured by reference so the owner page's text can be checked after Run returns and
  // the wizard is gone.
  QString prompt;
  ModalScript answers;
  answers.Then(ChoosePrivateKey(alice.path(), folder / "carolprivate.vpri"))
      .Press("ButtonOk")  // the key pair changed
      .Then([&prompt](QWidget* modal) {
        auto* page = qobject_cast<gui::CKeygenWizard*>(modal);
        ASSERT_NE(page, nullptr) << "expected the owner page";
        EXPECT_EQ(page->windowTitle(), Text(TextId::KeygenWizardTitle));
        EXPECT_EQ(page->currentId(), gui::CKeygenWizard::kOwnerPage);
        prompt = page->findChild<QLabel*>(QStringLiteral("ownerPrompt"))->text();
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("ownerName")),
                         QStringLiteral("Carol King"));
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("ownerMail")),
                         QStringLiteral("carol@example.org"));
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("finishButton")),
                          Qt::LeftButton);
      });
  window.Run(gui::Command::SelectKey);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(
      answers.Texts(),
      QStringList{FromUtf8(TrFormat(TextId::KeyPairChanged, "carol.vpub", "carolprivate.vpri"))});
  // The prompt names the key "carol", which comes from the file name and not from the owner typed
  // on the page.
  EXPECT_EQ(prompt, FromUtf8(TrFormat(TextId::KeygenOwnerPrompt, "carol")));
  // The self auth key follows the pattern seen across these tests: key name, "))", key name, then
  // "-auth.vpub", stored in KeyList_ followed by the key name.
  EXPECT_TRUE(fs::is_regular_file(folder / "KeyList_carol" / "carol))carol-auth.vpub"));
  // The title takes the owner name typed on the owner page.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Carol King"));
  // The new key list holds only the self auth key, so the recipients show just the self entry.
  EXPECT_EQ(RecipientNames(window), QStringList{Text(TextId::SelfEntryName)});
  EXPECT_EQ(SettingsOf(alice.path()).publicKeyName, "carol.vpub");
}

// "odd.vpri" lacks the ending from which the public key's name is found, so a public-key dialog
// opens in the pair's folder. Cancelling it must leave the settings file byte for byte unchanged
// and show no message.
TEST_F(DesktopTest, ANameWithoutTheUsualEndingAsksForThePublicKeyAndCancelChangesNothing) {
  const fs::path folder = work / "odd";
  CopyBobsPair(bob.path(), folder, "odd.vpub", "odd.vpri");
  // The settings file is compared as raw text, so any rewrite counts as a change, even one with
  // equal values.
  const std::string settingsBefore = ReadFile(SettingsFilePath(alice.path()));
  CHalvernDlg window(alice.path());
  ShowActive(window);
  {
    // The first script lives in its own block so that it is finished before the second script is
    // set up for the cancel case.
    ModalScript answers;
    answers.Then(ChoosePrivateKey(alice.path(), folder / "odd.vpri"))
        .Then(ChooseIn(TextId::SelectPublicKeyTitle, TextId::PublicKeyFilter, folder, fs::path()));
    window.Run(gui::Command::SelectKey);
    EXPECT_TRUE(answers.Done());
    EXPECT_TRUE(answers.Texts().isEmpty());
  }
  EXPECT_EQ(ReadFile(SettingsFilePath(alice.path())), settingsBefore);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Alice Liddell"));

  // Cancel in the first dialog changes nothing either.
  ModalScript cancel;
  // An empty path rejects the very first dialog, so no further dialog or message follows.
  cancel.Then(ChoosePrivateKey(alice.path(), fs::path()));
  window.Run(gui::Command::SelectKey);
  EXPECT_TRUE(cancel.Done());
  EXPECT_EQ(ReadFile(SettingsFilePath(alice.path())), settingsBefore);
}

// Two refusals are tried: files that are not keys at all, and two valid keys of different people
// placed under names that would pair them. Each must show only the damaged-pair message, leaving
// Alice's settings, title and recipients as they were.
TEST_F(DesktopTest, ADamagedOrMismatchedPairIsRefusedAndThePreviousPairStays) {
  const fs::path damaged = work / "damaged";
  fs::create_directories(damaged);
  std::ofstream(damaged / "brokenPrivate.vpri") << "not a key";
  std::ofstream(damaged / "broken.vpub") << "not a key either";
  // Two good key files that do not belong together.
  const fs::path mixed = work / "mixed";
  fs::create_directories(mixed);
  fs::copy_file(alice / "alice.vpub", mixed / "mix.vpub");
  fs::copy_file(bob / "bobPrivate.vpri", mixed / "mixPrivate.vpri");
  // Each case gets a fresh window and a fresh "before" snapshot, so the second case does not
  // depend on the state left by the first.
  const fs::path chosen[] = {damaged / "brokenPrivate.vpri", mixed / "mixPrivate.vpri"};
  for (const fs::path& privateKey : chosen) {
    const Settings before = SettingsOf(alice.path());
    CHalvernDlg window(alice.path());
    ShowActive(window);
    ModalScript answers;
    answers.Then(ChoosePrivateKey(alice.path(), privateKey)).Press("ButtonOk");
    window.Run(gui::Command::SelectKey);
    EXPECT_TRUE(answers.Done()) << privateKey;
    EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::SelectedKeyPairDamaged)}) << privateKey;
    const Settings after = SettingsOf(alice.path());
    EXPECT_EQ(after.publicKeyName, before.publicKeyName) << privateKey;
    EXPECT_EQ(after.privateKeyName, before.privateKeyName) << privateKey;
    EXPECT_EQ(after.keyPairRoot, before.keyPairRoot) << privateKey;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Alice Liddell")) << privateKey;
    // The old pair's recipient list, which contains Bob's entry, is still shown after the refusal.
    EXPECT_TRUE(RecipientNames(window).contains(QStringLiteral("Bob Marley"))) << privateKey;
  }
}

}  // namespace
}  // namespace sorvane::test
