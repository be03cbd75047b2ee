// Which mail addresses may be handed to the mail program, and the own public key's mail.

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

TEST(MailDeliveryTest, TheOwnPublicKeyMailAsksFirstUnlessTheUserAlreadyAgreed) {
  TempDir dir;
  const fs::path key = dir / "alice.vpub";
  WriteAll(key, std::vector<uint8_t>{1, 2, 3});
  WriteMailRecorder(dir / "mailer", dir / "args");
  MailSettings settings;
  settings.command = {"/bin/sh", (dir / "mailer").string()};
  settings.draftFolder = dir / "drafts";
  const MailSettings before = CurrentMailSettings();
  SetCurrentMailSettings(settings);

  RecordingUserInterface declining;
  declining.yesNoAnswers = {false};
  EXPECT_EQ(usecases::CMailDelivery(declining).OwnPublicKey(key, {}),
            usecases::CMailDelivery::Sent::Declined);
  EXPECT_EQ(declining.questions, std::vector<std::string>{TrFormat(
                                     TextId::MailSendOwnPublicKeyAskFormat, "alice.vpub")});
  EXPECT_TRUE(RecordedMailArgs(dir / "args").empty());

  RecordingUserInterface agreed;
  EXPECT_NE(usecases::CMailDelivery(agreed).OwnPublicKeyAgreed(key, {"bob@example.org"}),
            usecases::CMailDelivery::Sent::Failed);
  EXPECT_TRUE(agreed.questions.empty());
  const std::vector<std::string> args = RecordedMailArgs(dir / "args");
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{key.string()});
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{Tr(TextId::PublicKeyMailSubject)});
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back(), "bob@example.org");
  SetCurrentMailSettings(before);
}

}  // namespace
}  // namespace sorvane::test
