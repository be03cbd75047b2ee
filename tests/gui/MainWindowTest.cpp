// The main window driven as a user drives it: ticks, keys, the pop-up entries, the language.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDialogMini.h"
#include "gui/windows/HalvernDlg.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CHalvernDlg;
using gui::Text;

// Ticks the rows of the recipient list whose name is one of names.
void Tick(CHalvernDlg& window, const QStringList& names) {
  // On failure, ASSERT in a void helper ends only this helper; the calling test goes on.
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("recipientList"));
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    // Rows not named keep their state, so ticks set earlier are never cleared.
    if (names.contains(item->text(0))) item->setCheckState(0, Qt::Checked);
  }
}

// Runs keys on the window and waits until the job they start has finished.
void PressAndWait(CHalvernDlg& window, const QKeySequence& keys) {
  // The spy exists before the keys are sent, so a job that finishes during keySequence is still
  // counted.
  QSignalSpy finished(&window.Jobs(), &gui::CJobRunner::Finished);
  QTest::keySequence(&window, keys);
  // A count already above zero covers a job that finished at once; otherwise it waits up to 30
  // seconds.
  ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
}

// The first window encrypts for two ticked recipients. The second, opened on the other recipient's
// folder, decrypts the container the first wrote.
TEST_F(DesktopTest, EncryptForTwoTickedRecipientsWithCtrlEThenTheRecipientDecryptsWithCtrlD) {
  const fs::path secret = MakeFile("secret.txt", "for Alice and Bob");
  {
    // The block destroys the first window before the second is built.
    CHalvernDlg window(alice.path());
    ShowActive(window);
    // The title joins the product name and the key owner's name.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("SORVANE - Alice Liddell"));
    EXPECT_TRUE(RecipientNames(window).contains(QStringLiteral("Bob Marley")));
    Tick(window, {QStringLiteral("Bob Marley"), QStringLiteral("Alice Liddell")});
    window.AddRequests({secret});
    ModalScript answers;
    answers.Press("ButtonOk");  // the count of encrypted files
    PressAndWait(window, QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_TRUE(answers.Done());
    // One requested file gives the count 1 in the formatted message.
    EXPECT_EQ(answers.Texts(),
              QStringList{gui::FromUtf8(TrFormat(TextId::EncryptSucceededCount, 1))});
    EXPECT_TRUE(window.Requests().empty());
  }
  // The container sits next to the input, with .zqf added after the full file name.
  const fs::path container = work / "secret.txt.zqf";
  ASSERT_TRUE(fs::exists(container));

  CHalvernDlg window(bob.path());
  ShowActive(window);
  window.AddRequests({container});
  const fs::path out = work / "opened.txt";
  ModalScript answers;
  // The decryption's file dialog is answered by typing the output path.
  answers.SaveAs(gui::PathText(out));
  PressAndWait(window, QKeySequence(Qt::CTRL | Qt::Key_D));
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(ReadFile(out), "for Alice and Bob");
}

// With no ticked row, Ctrl+E shows NoAddresseeSelected, keeps the file in the request list, and
// writes no container.
TEST_F(DesktopTest, CtrlEWithoutATickedAddresseeIsRefusedAndTheListStays) {
  CHalvernDlg window(alice.path());
  ShowActive(window);
  const fs::path file = MakeFile("a.txt", "a");
  window.AddRequests({file});
  ModalScript answers;
  answers.Press("ButtonOk");
  QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_E));
  // Waits until the message box is answered, not for a job to finish.
  EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::NoAddresseeSelected)});
  EXPECT_EQ(window.Requests(), std::vector<fs::path>{file});
  EXPECT_FALSE(fs::exists(work / "a.txt.zqf"));
}

// Alt with M, L and H must open the main, language and help menus, in each language.
TEST_F(EmptyDesktopTest, EveryMenuOpensFromTheKeyboardInBothLanguages) {
  CHalvernDlg window(app.path());
  ShowActive(window);
  for (Language language : {Language::Japanese, Language::English}) {
    gui::ApplyUiLanguage(language);
    for (const auto& [key, name] :
         {std::pair{Qt::Key_M, "mainMenu"}, std::pair{Qt::Key_L, "languageMenu"},
          std::pair{Qt::Key_H, "helpMenu"}}) {
      auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name));
      ASSERT_NE(menu, nullptr);
      QTest::keyClick(&window, key, Qt::AltModifier);
      EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); })) << name;
      // Both Escape and hide close the menu, so the next Alt key goes to the window.
      QTest::keyClick(menu, Qt::Key_Escape);
      menu->hide();
    }
  }
  // The loop ends in English, so Japanese is set again here.
  gui::ApplyUiLanguage(Language::Japanese);
}

// With no key pair in the folder, the title is the bare product name. The two actions looked up by
// object name each refuse with a message, in trigger order.
TEST_F(EmptyDesktopTest, WithoutAKeyPairTheWindowSaysSoAndRefusesTheKeyChainList) {
  CHalvernDlg window(app.path());
  ShowActive(window);
  EXPECT_EQ(window.windowTitle(), Text(TextId::ProductName));
  EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("ownerLabel"))->text(),
            Text(TextId::LabelNoKeyPair));
  ModalScript answers;
  answers.Press("ButtonOk").Press("ButtonOk");
  window.findChild<QAction*>(QStringLiteral("command174"))->trigger();
  window.findChild<QAction*>(QStringLiteral("command306"))->trigger();
  EXPECT_TRUE(WaitUntil([&] { return answers.Done(); }));
  EXPECT_EQ(answers.Texts(), (QStringList{Text(TextId::CreateKeySetFirst),
                                          Text(TextId::NoPublicKeyForAuthRequest)}));
}

}  // namespace
}  // namespace sorvane::test

namespace sorvane::test {
namespace {

// Drops files on a widget as a file manager does.
void DropFiles(QWidget& target, const std::vector<std::filesystem::path>& files) {
  // Puts local file URLs into the mime data, aimed at the widget's centre.
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& file : files) urls << QUrl::fromLocalFile(gui::PathText(file));
  data.setUrls(urls);
  const QPoint where(target.width() / 2, target.height() / 2);
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  // The enter event must be accepted before the drop is sent.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
}

// By default a drop only adds the files to the request list, in dropped order. With ddSelfEncrypt
// 1, a drop encrypts at once and leaves the list empty.
TEST_F(DesktopTest, DroppedFilesJoinTheListOrAreEncryptedForOneselfAtOnce) {
  const std::filesystem::path a = MakeFile("a.txt", "a");
  const std::filesystem::path b = MakeFile("b.txt", "b");
  {
    gui::CHalvernDlg window(alice.path());
    ShowActive(window);
    DropFiles(window, {a, b});
    EXPECT_EQ(window.Requests(), (std::vector<std::filesystem::path>{a, b}));
    EXPECT_FALSE(std::filesystem::exists(work / "a.txt.zqf"));
  }
  gui::CHalvernDlg window(alice.path());
  // Set before the window is shown and before the drop.
  window.Store().Values().ddSelfEncrypt = 1;
  ShowActive(window);
  QSignalSpy finished(&window.Jobs(), &gui::CJobRunner::Finished);
  ModalScript answers;
  answers.Press("ButtonOk");
  DropFiles(window, {a});
  ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
  EXPECT_TRUE(std::filesystem::exists(work / "a.txt.zqf"));
  EXPECT_TRUE(window.Requests().empty());
}

TEST_F(DesktopTest, TheMiniWindowOpensAtItsCornerOnTopAndWritesItsPositionWhenMoved) {
  gui::CHalvernDlg main(alice.path());
  gui::CHalvernDialogMini mini(main);
  mini.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&mini));
  mini.Place();
  // Defaults: bottom-right, on top.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // right() is the last pixel column, so right() + 1 equal to the screen width means the frame
  // touches the right edge.
  EXPECT_EQ(mini.frameGeometry().right() + 1, screen.width());
  EXPECT_TRUE(mini.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // No save is called here; the move alone must write the position read below.
  mini.move(40, 50);
  SettingsStore saved;
  saved.Load(SettingsFilePath(alice.path()));
  EXPECT_EQ(saved.Values().smallMenuPositionX, mini.frameGeometry().left());
  EXPECT_EQ(saved.Values().smallMenuPositionY, mini.frameGeometry().top());
  // "Remember the last position" puts it back there.
  main.Store().Values() = saved.Values();
  main.Store().Values().smallMenuPosition = 0;
  main.Store().Values().smallMenuTopmost = 0;
  gui::CHalvernDialogMini again(main);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  again.Place();
  EXPECT_EQ(again.frameGeometry().topLeft(), mini.frameGeometry().topLeft());
  EXPECT_FALSE(again.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace sorvane::test
