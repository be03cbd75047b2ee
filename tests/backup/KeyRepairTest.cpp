/*
 * Tests CKeyRepair with a recording user interface and a mail callback. The callback stores each
 * BackupMail and returns mailSucceeds_. The tests check the window texts, that Accept sends
 * keyFragment.vbky when it exists, and how Run reacts to each button.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/KeyRepair.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

using test::kTestMailbox;
using test::RecordingUserInterface;
using test::TempDir;
using test::WriteAll;

class KeyRepairTest : public ::testing::Test {
 protected:
  CKeyRepair Make() {
    // The lambda captures this and reads mailSucceeds_ on each call, so a test can change the mail
    // outcome after Make.
    return CKeyRepair(ui_, dir_.path(), kTestMailbox, [this](const BackupMail& mail) {
      mails_.push_back(mail);
      return mailSucceeds_;
    });
  }

  TempDir dir_;
  RecordingUserInterface ui_;
  std::vector<BackupMail> mails_;
  bool mailSucceeds_ = true;
};

TEST_F(KeyRepairTest, WindowTexts) {
  EXPECT_EQ(CKeyRepair::Title(), "鍵の修復依頼");
  EXPECT_EQ(CKeyRepair::Text(),
            "鍵の修復依頼をして公開鍵と秘密鍵の復元を行いますか(メールソフト起動)？");
  EXPECT_EQ(CKeyRepair::Buttons(),
            (std::vector<std::string>{"はい", "いいえ", "メールソフトが起動しない場合"}));
}

TEST_F(KeyRepairTest, YesMailsTheKeyFragment) {
  WriteAll(dir_ / "keyFragment.vbky", {1, 2, 3});
  CKeyRepair repair = Make();
  EXPECT_TRUE(repair.Accept());
  ASSERT_EQ(mails_.size(), 1u);
  EXPECT_EQ(mails_[0].recipient, kTestMailbox);
  EXPECT_EQ(mails_[0].subject, "[鍵の修復依頼]");
  EXPECT_EQ(mails_[0].body, "鍵の修復依頼です。\n公開鍵と秘密鍵の復元用ファイルを送信します。");
  EXPECT_EQ(mails_[0].attachments, std::vector<std::filesystem::path>{dir_ / "keyFragment.vbky"});
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(KeyRepairTest, MissingFragmentIsSaidAndTheRequestGoesWithoutIt) {
  CKeyRepair repair = Make();
  mailSucceeds_ = false;
  // Accept reports the mail callback's failure, and the request is still sent without an
  // attachment.
  EXPECT_FALSE(repair.Accept());
  EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{Tr(TextId::KeyFragmentMissing)});
  ASSERT_EQ(mails_.size(), 1u);
  EXPECT_TRUE(mails_[0].attachments.empty());
}

TEST_F(KeyRepairTest, RunShowsTheReadMeNoticeUntilAnswered) {
  WriteAll(dir_ / "keyFragment.vbky", {1});
  {
    CKeyRepair repair = Make();
    // Answers are used in order: the first shows the read-me notice and asks again, and the second
    // sends the mail.
    ui_.choiceAnswers = {CKeyRepair::kButtonMailProgramDoesNotStart, CKeyRepair::kButtonYes};
    EXPECT_TRUE(repair.Run());
    EXPECT_EQ(ui_.MessageTexts(), std::vector<std::string>{"Read meを表示します"});
    EXPECT_EQ(ui_.questions.size(), 2u);
    EXPECT_EQ(mails_.size(), 1u);
  }
  // No, and -1 (which matches no button), both end Run without a mail; the count stays at the one
  // mail from the block above.
  for (int answer : {CKeyRepair::kButtonNo, -1}) {
    CKeyRepair repair = Make();
    ui_.choiceAnswers = {answer};
    EXPECT_FALSE(repair.Run());
    EXPECT_EQ(mails_.size(), 1u) << "a mail went out for answer " << answer;
  }
}

}  // namespace
}  // namespace sorvane
