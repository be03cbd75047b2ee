// The mail program choice of the options dialog: what it shows for the settings given, what it
// writes back, its refusal, and, through the main window, that the choice is saved and put in
// force for the mails that follow.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "DialogTestTools.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/OptionDlg.h"
#include "gui/windows/HalvernDlg.h"
#include "net/MailSettings.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"
#include "texts/Catalogue.h"

namespace sorvane::gui {
namespace {

using test::Find;
using test::Refusal;

// Fixture for the options dialog on its own; language_ lives for the whole test body, including
// tests that switch the catalogue language.
class MailOptionTest : public ::testing::Test {
 protected:
  // Shows the dialog and waits until it is exposed, so clicks and keys sent later reach a mapped
  // window. EXPECT is used because gtest's ASSERT cannot be used in a function that returns a
  // value.
  std::unique_ptr<COptionDlg> Open(const Settings& settings) {
    auto dialog = std::make_unique<COptionDlg>(settings);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  test::JapaneseAfterTest language_;
};

// Each row gives settings, the radio expected ticked on opening, the radio clicked, optional typed
// text, and what Values() must hold after OK. For example, the second row types "  /opt/mua
// --compose " and gets it back trimmed. The fourth row gives drafts with "mua" and, after the
// desktop program is picked, gets an empty command.
TEST_F(MailOptionTest, TheChoiceShownAndWrittenBack) {
  const struct {
    const char* what;
    std::string command;  // given in
    // Given in as mailDraftOnly; the rows use 1 for drafts and 0 otherwise.
    int64_t draftOnly;
    const char* shown;  // the radio button ticked
    const char* click;  // the radio button the user picks
    const char* typed;  // typed into the command field, when not null
    // The command Values() must return after OK, with outer spaces removed from typed text.
    std::string commandOut;
    int64_t draftOnlyOut;
  } cases[] = {
      {"default kept", "", 0, "mailDesktopProgram", "mailDesktopProgram", nullptr, "", 0},
      {"a command typed", "", 0, "mailDesktopProgram", "mailOwnCommand", "  /opt/mua --compose ",
       "/opt/mua --compose", 0},
      {"a command shown, drafts picked: the command is kept for later", "mua --new", 0,
       "mailOwnCommand", "mailDrafts", nullptr, "mua --new", 1},
      {"drafts shown, back to the desktop's program", "mua", 1, "mailDrafts", "mailDesktopProgram",
       nullptr, "", 0},
  };
  // A fresh dialog for each row, so one row's clicks never carry into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings given;
    given.mailCommand = c.command;
    given.mailDraftOnly = c.draftOnly;
    auto dialog = Open(given);
    // The ticked radio follows the settings: draftOnly 1 ticks drafts whatever the command, a
    // non-empty command with 0 ticks the own command, and an empty command with 0 ticks the
    // desktop program.
    EXPECT_TRUE(Find<QRadioButton>(*dialog, c.shown)->isChecked());
    // The field shows the given command even when another choice is ticked, as with "mua" under
    // drafts.
    EXPECT_EQ(Find<QLineEdit>(*dialog, "mailCommand")->text(), QString::fromStdString(c.command));
    test::Click(Find<QRadioButton>(*dialog, c.click));
    auto* field = Find<QLineEdit>(*dialog, "mailCommand");
    // Only the own-command choice enables the field.
    EXPECT_EQ(field->isEnabled(), std::string(c.click) == "mailOwnCommand");
    if (c.typed != nullptr) {
      // Cleared first so the typed keys replace the text instead of appending to it.
      field->clear();
      QTest::keyClicks(field, QString::fromLatin1(c.typed));
    }
    test::Click(Find<QPushButton>(*dialog, "okButton"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Values().mailCommand, c.commandOut);
    EXPECT_EQ(dialog->Values().mailDraftOnly, c.draftOnlyOut);
  }
}

// A command of only spaces counts as none: OK is refused, the dialog stays open, and the refusal
// is MailOptNoCommand. This is checked in each language.
TEST_F(MailOptionTest, AChosenCommandMustBeGiven) {
  for (Language language : {Language::Japanese, Language::English}) {
    // Switched before the dialog is built, so Text() below gives the refusal in the dialog's
    // language.
    TheCatalogue().SetLanguage(language);
    auto dialog = Open(Settings());
    test::Click(Find<QRadioButton>(*dialog, "mailOwnCommand"));
    QTest::keyClicks(Find<QLineEdit>(*dialog, "mailCommand"), QStringLiteral("   "));
    test::Click(Find<QPushButton>(*dialog, "okButton"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Refusal(*dialog), Text(TextId::MailOptNoCommand));
  }
}

// The mail group box must change its texts on both language switches. In English the command field
// must carry the accessible name that assistive tools read.
TEST_F(MailOptionTest, TheBoxRetextsAndSpeaksItsFieldInBothLanguages) {
  auto dialog = Open(Settings());
  auto* box = Find<QWidget>(*dialog, "mailProgramGroup");
  test::ExpectRetextedBothWays(*box);
  test::SwitchLanguage(*dialog, Language::English);
  EXPECT_EQ(Find<QLineEdit>(*dialog, "mailCommand")->accessibleName(),
            QStringLiteral("Mail program command"));
  // The options dialog keeps one key per control with the mail choice in it.
  test::ExpectUniqueMnemonicsBothWays(*dialog);
}

// CurrentMailSettings is process-wide state that the main window changes. SetUp saves it and
// TearDown puts it back, so later tests start from the same mail settings.
class MailOptionWindowTest : public sorvane::test::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    saved_ = CurrentMailSettings();
  }
  void TearDown() override {
    SetCurrentMailSettings(saved_);
    DesktopTest::TearDown();
  }
  MailSettings saved_;
};

// Drives the options command through the main window, with a script answering the dialog. It then
// checks the settings in force, the settings file, and a window built afterwards.
TEST_F(MailOptionWindowTest, TheOptionIsSavedAndInForceForTheNextMail) {
  CHalvernDlg window(alice.path());
  sorvane::test::ShowActive(window);
  sorvane::test::ModalScript answers;
  // Queued before Run, so the step is waiting when the options dialog becomes the active modal
  // window.
  answers.Then([](QWidget* options) {
    test::Click(Find<QRadioButton>(*options, "mailOwnCommand"));
    QTest::keyClicks(Find<QLineEdit>(*options, "mailCommand"),
                     QStringLiteral("/usr/local/bin/compose --attach-mode"));
    test::Click(Find<QPushButton>(*options, "okButton"));
  });
  window.Run(Command::Option);
  EXPECT_TRUE(answers.Done());
  // The command in force is split on spaces: one program and one argument give two elements.
  EXPECT_EQ(CurrentMailSettings().command,
            (std::vector<std::string>{"/usr/local/bin/compose", "--attach-mode"}));
  // A separate store read from the user's settings file shows the choice reached disk as one
  // string, with draftOnly 0.
  SettingsStore stored;
  ASSERT_TRUE(stored.Load(SettingsFilePath(alice.path())));
  EXPECT_EQ(stored.Values().mailCommand, "/usr/local/bin/compose --attach-mode");
  EXPECT_EQ(stored.Values().mailDraftOnly, 0);

  // A window started later takes the saved choice.
  SetCurrentMailSettings(saved_);
  // The old settings were put back just above, so this check passes only if the constructor reads
  // the saved choice.
  CHalvernDlg later(alice.path());
  EXPECT_EQ(CurrentMailSettings().command,
            (std::vector<std::string>{"/usr/local/bin/compose", "--attach-mode"}));
}

}  // namespace
}  // namespace sorvane::gui
