// Which mail addresses may be handed to the mail program, and the mail of the own public key
// with and without its question.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/MailSettings.h"
#include "tests/support/MailRecording.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"
#include "usecases/MailDelivery.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;

// Each address is checked on its own. An address is rejected if it is empty, has no "@", or starts
// with "-" (which the mail command could read as an option). It is also rejected for a space, a
// comma or semicolon list, angle brackets, a trailing newline, or the DEL control character.
TEST(MailDeliveryTest, OnlyAddressesNamingOneMailboxAreUsable) {
  struct Case {
    const char* address;
    bool usable;
  };
  for (const Case& c : {Case{"bob@example.org", true}, Case{"a.b+c@sub.example.jp", true},
                        Case{"", false}, Case{"no-at-sign", false},
                        Case{"-oProxyCommand=x@example.org", false},  // an option of the command
                        Case{"bob @example.org", false}, Case{"bob@example.org,eve@x", false},
                        Case{"bob@example.org;eve@x", false}, Case{"<bob@example.org>", false},
                        Case{"bob@example.org\n", false}, Case{"bob\x7f@example.org", false}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(usecases::IsUsableMailAddress(c.address), c.usable);
  }
}

TEST(MailDeliveryTest, TheOwnPublicKeyGoesOutAfterItsQuestionOrAtOnceWhenTheCallerAskedAlready) {
  TempDir dir;
  const std::filesystem::path key = dir / "Taro.vpub";
  WriteAll(key, {1, 2, 3});
  // The mail command is pointed at a script that records its arguments in dir/"args". Each case
  // can then read what would have been handed to a real mail program.
  WriteMailRecorder(dir / "mailer.sh", dir / "args");
  // The settings in force are saved here and restored at the end, so later tests see them
  // unchanged.
  const MailSettings before = CurrentMailSettings();
  MailSettings settings;
  settings.command = {(dir / "mailer.sh").string()};
  settings.draftFolder = dir / "drafts";
  SetCurrentMailSettings(settings);
  const std::string question = TrFormat(TextId::MailSendOwnPublicKeyAskFormat, "Taro.vpub");
  const struct {
    const char* what;
    bool askFirst;
    bool answer;
    usecases::CMailDelivery::Sent sent;
    std::vector<std::string> questions;
  } cases[] = {
      {"asked, no", true, false, usecases::CMailDelivery::Sent::Declined, {question}},
      {"asked, yes", true, true, usecases::CMailDelivery::Sent::HandedToMailProgram, {question}},
      {"at once", false, false, usecases::CMailDelivery::Sent::HandedToMailProgram, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The arguments file is removed before each case. An empty read then proves that this case
    // handed nothing over.
    std::filesystem::remove(dir / "args");
    RecordingUserInterface ui;
    ui.yesNoAnswers = {c.answer};
    usecases::CMailDelivery delivery(ui);
    // OwnPublicKey first asks the question formatted with the key's file name, and stops at
    // Declined on "no". OwnPublicKeyAgreed never asks, so its case records no question.
    const usecases::CMailDelivery::Sent sent =
        c.askFirst ? delivery.OwnPublicKey(key, {})
                   : delivery.OwnPublicKeyAgreed(key, {"bob@example.org"});
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(ui.questions, c.questions);
    const std::vector<std::string> args = RecordedMailArgs(dir / "args");
    if (c.sent == usecases::CMailDelivery::Sent::Declined) {
      EXPECT_TRUE(args.empty());
    } else {
      EXPECT_EQ(ValuesAfter(args, "--subject"),
                std::vector<std::string>{Tr(TextId::MailOwnPublicKeySubject)});
      EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{key.string()});
      ASSERT_FALSE(args.empty());
      // Only the agreed call passes an address, and it must come last among the arguments.
      if (!c.askFirst) {
        EXPECT_EQ(args.back(), "bob@example.org");
      }
    }
  }
  SetCurrentMailSettings(before);
}

}  // namespace
}  // namespace sorvane::test
