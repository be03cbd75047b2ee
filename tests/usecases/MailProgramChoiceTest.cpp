// The mail program the user chose in the options, as the mail settings in force, and where a
// mail that was saved as a draft went.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "net/MailSettings.h"
#include "settings/Settings.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"
#include "usecases/MailDelivery.h"
#include "usecases/MailProgramChoice.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// The chosen text is split on blanks and tabs, with runs collapsed and ends trimmed, so "
// /opt/mail/bin/send\t--new  --quiet " gives three words. Empty or blank text falls back to
// "xdg-email". Any non-zero draftOnly empties the command even when a command is set. In every
// case the base's command is replaced, while its draft folder and key recovery mailbox pass
// through.
TEST(MailProgramChoiceTest, ChoiceBecomesTheCommandAndKeepsTheOtherMailSettings) {
  struct Case {
    const char* command;
    int64_t draftOnly;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", 0, {"xdg-email"}},
      {"   ", 0, {"xdg-email"}},
      {"thunderbird-compose", 0, {"thunderbird-compose"}},
      {"  /opt/mail/bin/send\t--new  --quiet ", 0, {"/opt/mail/bin/send", "--new", "--quiet"}},
      {"thunderbird-compose", 1, {}},  // drafts win over a command kept from before
      {"", 1, {}},
  };
  MailSettings base;
  base.command = {"something-earlier"};
  base.draftFolder = "/drafts/here";
  base.keyRecoveryMailbox = "keys@example.jp";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " / " + std::to_string(c.draftOnly));
    Settings settings;
    settings.mailCommand = c.command;
    settings.mailDraftOnly = c.draftOnly;
    const MailSettings chosen = usecases::MailSettingsFromChoice(settings, base);
    EXPECT_EQ(chosen.command, c.expected);
    EXPECT_EQ(chosen.draftFolder, base.draftFolder);
    EXPECT_EQ(chosen.keyRecoveryMailbox, base.keyRecoveryMailbox);
  }
}

TEST(MailProgramChoiceTest, DraftChoiceInForceSavesTheTransferMailAndTellsWhere) {
  TempDir dir;
  // These settings are shared beyond this test, so they are saved here and restored at the end.
  const MailSettings saved = CurrentMailSettings();
  MailSettings inForce = saved;
  inForce.draftFolder = dir / "drafts";
  SetCurrentMailSettings(inForce);
  Settings settings;
  settings.mailDraftOnly = 1;
  // ApplyMailProgramChoice puts the choice in force. With draftOnly set, the current command
  // becomes empty.
  usecases::ApplyMailProgramChoice(settings);
  EXPECT_TRUE(CurrentMailSettings().command.empty());

  const fs::path container = dir / "report.doc.zqf";
  std::ofstream(container) << "container bytes";
  RecordingUserInterface ui;
  usecases::CMailDelivery delivery(ui);
  // With no command in force, Transfer writes a draft into the draft folder in force and returns
  // Composed. It shows exactly one message, naming the draft's path.
  EXPECT_EQ(delivery.Transfer({container}, {"bob@example.org"}),
            usecases::CMailDelivery::Sent::Composed);
  ASSERT_FALSE(delivery.LastDraft().empty());
  EXPECT_EQ(delivery.LastDraft().parent_path(), dir / "drafts");
  EXPECT_TRUE(fs::is_regular_file(delivery.LastDraft()));
  EXPECT_EQ(ui.MessageTexts(), std::vector<std::string>{TrFormat(
                                   TextId::MailDraftSaved, delivery.LastDraft().string().c_str())});

  // A command chosen again runs that program; no draft is left behind this time.
  settings.mailDraftOnly = 0;
  // "/bin/true" accepts any arguments and exits at once. The hand-over therefore succeeds without
  // a real mail program, and LastDraft is expected to be cleared.
  settings.mailCommand = "/bin/true";
  usecases::ApplyMailProgramChoice(settings);
  EXPECT_EQ(delivery.Transfer({container}, {"bob@example.org"}),
            usecases::CMailDelivery::Sent::HandedToMailProgram);
  EXPECT_TRUE(delivery.LastDraft().empty());
  SetCurrentMailSettings(saved);
}

}  // namespace
}  // namespace sorvane::test
