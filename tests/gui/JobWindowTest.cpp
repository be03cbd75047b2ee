// Long jobs in the windows: the progress window's cancel and closing the window during a job
// stop the job and leave no partial output behind.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <fstream>

#include "gui/common/UiText.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDlg.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CHalvernDlg;

class JobWindowTest : public DesktopTest {
 protected:
  // A file large enough that its encryption runs for a while.
  fs::path BigFile() {
    const fs::path file = work / "big.bin";
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 512; ++i) out << block;
    return file;
  }
  void TickAll(CHalvernDlg& window) {
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("recipientList"));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      list->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
  }
  // Only the big file: no container, no hidden staging file.
  std::vector<std::string> WorkNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(JobWindowTest, CancelInTheProgressWindowStopsTheJobAndLeavesNothingHalfWritten) {
  const fs::path big = BigFile();
  CHalvernDlg window(alice.path());
  ShowActive(window);
  TickAll(window);
  window.AddRequests({big});
  QSignalSpy finished(&window.Jobs(), &gui::CJobRunner::Finished);
  ModalScript answers;  // a stop the user asked for is not reported back to him
  window.Run(gui::Command::Encrypt);
  ASSERT_TRUE(WaitUntil([&] { return window.Jobs().ProgressWindow() != nullptr; }));
  auto* cancel =
      window.Jobs().ProgressWindow()->findChild<QPushButton*>(QStringLiteral("progressCancel"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), gui::Text(TextId::ButtonCancel));
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
  EXPECT_EQ(WorkNames(), std::vector<std::string>{"big.bin"});
  EXPECT_EQ(fs::file_size(big), 512u << 20);
  EXPECT_TRUE(answers.Texts().isEmpty());
}

TEST_F(JobWindowTest, ClosingDuringAJobAsksThenStopsItAndCloses) {
  const fs::path big = BigFile();
  CHalvernDlg window(alice.path());
  ShowActive(window);
  TickAll(window);
  window.AddRequests({big});
  QSignalSpy finished(&window.Jobs(), &gui::CJobRunner::Finished);
  window.Run(gui::Command::Encrypt);
  ASSERT_TRUE(window.Jobs().Busy());
  ModalScript answers;
  answers.Press("ButtonNo");  // first: go on
  window.close();
  EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
  EXPECT_TRUE(window.isVisible());
  if (window.Jobs().Busy()) {
    answers.Press("ButtonYes").Press("ButtonOk");  // then: stop and exit; the job's report
    window.close();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_TRUE(WaitUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(WorkNames(), std::vector<std::string>{"big.bin"});
  }
  EXPECT_EQ(answers.Texts().front(), gui::Text(TextId::AskStopJobAndExit));
}

}  // namespace
}  // namespace sorvane::test

namespace sorvane::test {
namespace {

TEST(JobRunner, AWindowThatGoesAwayWhileItsJobWaitsForAnAnswerDoesNotHang) {
  QWidget window;
  std::atomic<bool> asked{false};
  std::atomic<bool> answer{true};
  {
    gui::CJobRunner runner(&window);
    ASSERT_TRUE(runner.Start([&](IUserInterface& ui) {
      asked = true;
      answer = ui.AskYesNo("still there?");
    }));
    // The question is on its way to this thread, which never gets to show it.
    while (!asked) QThread::yieldCurrentThread();
  }
  EXPECT_FALSE(answer);
}

TEST(JobRunner, TheProgressWindowDoesNotCoverAQuestionOfTheJob) {
  QWidget window;
  window.show();
  gui::CJobRunner runner(&window);
  std::atomic<bool> answered{false};
  std::atomic<bool> release{false};
  bool progressWhileAsked = true;
  ModalScript answers;
  answers.Then([&](QWidget* question) {
    // The user reads the question for longer than the progress window's delay.
    QTest::qWait(3 * gui::CJobRunner::kProgressDelayMs);
    progressWhileAsked = runner.ProgressWindow() != nullptr;
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("ButtonYes")),
                      Qt::LeftButton);
  });
  bool ended = false;
  ASSERT_TRUE(runner.Start(
      [&](IUserInterface& ui) {
        answered = ui.AskYesNo("go on?");
        while (!release) QThread::msleep(1);
      },
      [&] { ended = true; }));
  EXPECT_TRUE(WaitUntil([&] { return answered.load(); }));
  EXPECT_FALSE(progressWhileAsked);
  // Still running after the answer: now the progress window comes.
  EXPECT_TRUE(WaitUntil([&] { return runner.ProgressWindow() != nullptr; }));
  release = true;
  EXPECT_TRUE(WaitUntil([&] { return ended; }));
}

}  // namespace
}  // namespace sorvane::test
