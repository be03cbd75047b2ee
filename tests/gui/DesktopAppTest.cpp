// The desktop program's start-up as the file manager and the user start it: switches with
// paths or the clipboard, direct mode, the single instance between real processes, the idle
// re-encryption with a moved clock, and the language switch over every open window.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include "gui/app/DesktopApp.h"
#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/jobs/JobRunner.h"
#include "gui/windows/HalvernDialogMini.h"
#include "gui/windows/HalvernDlg.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"
#include "settings/UserProfile.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/ModalScript.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CDesktopApp;
using gui::Text;

// Each start gets its own runtime folder (the single-instance lock and socket) and Alice's
// application folder.
class DesktopAppTest : public DesktopTest {
 protected:
  // The base setup makes both key sets and points the program at Alice's folder first. The runtime
  // folder set next is new for each test, so a lock or socket left by one test cannot make a later
  // start hand over instead of becoming the first instance.
  void SetUp() override {
    DesktopTest::SetUp();
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    setenv("SORVANE_HOME", alice.path().c_str(), 1);
    // The integration files of "/Install" go to a scratch home.
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  }
  // Only SORVANE_HOME is removed here; every SetUp sets the XDG variables again before they are
  // read.
  void TearDown() override {
    unsetenv("SORVANE_HOME");
    DesktopTest::TearDown();
  }
  // Changes Alice's settings file.
  void EditSettings(const std::function<void(Settings&)>& edit) {
    // Loads the current file, applies the edit and writes the result back, so every field the edit
    // leaves alone keeps its stored value. A failed save ends only this helper, not the calling
    // test.
    SettingsStore store;
    store.Load(SettingsFilePath(alice.path()));
    edit(store.Values());
    ASSERT_TRUE(store.Save(SettingsFilePath(alice.path())));
  }
  // Waits for the program's end and returns its exit code.
  static int WaitForEnd(QSignalSpy& finished) {
    // An emission already recorded is used at once. Otherwise it waits up to 30 seconds, and -1
    // means no end came in that time. front().front() is the first argument of the first Finished
    // emission, which is the exit code.
    if (finished.isEmpty() && !finished.wait(30000)) return -1;
    return finished.front().front().toInt();
  }

  TempDir runtime;
  TempDir home;
};

TEST_F(DesktopAppTest, AnEncryptSwitchWithAnEmptyClipboardSaysShellExtensionErrorAndEnds) {
  QGuiApplication::clipboard()->clear();
  CDesktopApp app;
  QSignalSpy finished(&app, &CDesktopApp::Finished);
  ModalScript answers;
  answers.Press("ButtonOk");
  // Start returning -1 means the program keeps running, and the exit code arrives later through
  // Finished. Here the empty clipboard must lead to exactly one message, answered with OK, and to
  // exit code 1.
  ASSERT_EQ(app.Start({"-E"}), -1);
  EXPECT_EQ(WaitForEnd(finished), 1);
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::ShellExtensionError)});
}

TEST_F(DesktopAppTest, AWipeSwitchTakesTheClipboardPathsAndEmptiesTheClipboard) {
  const fs::path a = MakeFile("a.txt", "a");
  const fs::path b = MakeFile("b.txt", "b");
  const fs::path kept = MakeFile("kept.txt", "kept");
  // The two commas leave an empty entry between the paths. The test requires both paths to be
  // wiped anyway, while kept.txt, which is not on the clipboard, survives.
  QGuiApplication::clipboard()->setText(gui::PathText(a) + QStringLiteral(",,") + gui::PathText(b));
  CDesktopApp app;
  QSignalSpy finished(&app, &CDesktopApp::Finished);
  ModalScript answers;
  answers.Choose(1);  // "全て削除"
  // -K takes its paths from the clipboard, not from the arguments, and the clipboard must be empty
  // once the program has ended.
  ASSERT_EQ(app.Start({"-K"}), -1);
  EXPECT_EQ(WaitForEnd(finished), 0);
  EXPECT_TRUE(answers.Done());
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(DesktopAppTest, ADecryptSwitchTakesThePathsAfterIt) {
  // The comma in the name checks that a path given after -D is taken whole, unlike clipboard text.
  const fs::path plain = MakeFile("letter, draft.txt", "dear Bob");
  // The terminal tool encrypts the file for Alice herself and the plain file is then removed. The
  // decryption started below is therefore the only way back to its text.
  ASSERT_TRUE(RunCliTool(alice.path(), {"encrypt", "--self", plain.string()}));
  fs::remove(plain);
  CDesktopApp app;
  QSignalSpy finished(&app, &CDesktopApp::Finished);
  ModalScript answers;
  // The save dialog is answered with the original path, which ReadFile then checks.
  answers.SaveAs(gui::PathText(plain));
  ASSERT_EQ(app.Start({"-D", plain.string() + ".zqf"}), -1);
  EXPECT_EQ(WaitForEnd(finished), 0);
  EXPECT_EQ(ReadFile(plain), "dear Bob");
}

TEST_F(DesktopAppTest, DirectModeOfEachFileKind) {
  // Each kind that ends in one message: the file, the button pressed, the text shown.
  const struct {
    std::string file;
    const char* button;
    TextId shown;
  } cases[] = {
      {(alice / "alice.vpri").string(), "ButtonOk", TextId::PrivateKeyNotForTransfer},
      {(bob / "bob.vpub").string(), "ButtonNo", TextId::AskRegisterOthersPublicKey},
      {"/tmp/" + std::string(300, 'x') + ".zqf", "ButtonOk", TextId::PathTooLong},
  };
  // Each case gets a new app and a new script, so one case's message cannot be answered by another
  // case's script. Each start gets only the file path, with no switch.
  for (const auto& c : cases) {
    CDesktopApp app;
    ModalScript answers;
    answers.Press(c.button);
    ASSERT_EQ(app.Start({c.file}), -1);
    EXPECT_TRUE(WaitUntil([&] { return answers.Done(); })) << c.file;
    EXPECT_EQ(answers.Texts(), QStringList{Text(c.shown)}) << c.file;
  }
  // A container: decrypted, and the window stays.
  const fs::path plain = MakeFile("direct.txt", "opened directly");
  ASSERT_TRUE(RunCliTool(alice.path(), {"encrypt", "--self", plain.string()}));
  fs::remove(plain);
  CDesktopApp app;
  ModalScript answers;
  answers.SaveAs(gui::PathText(plain));
  ASSERT_EQ(app.Start({plain.string() + ".zqf"}), -1);
  // No Finished is awaited, because in direct mode a container leaves the window open. The test
  // waits for the decrypted file instead.
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(plain); }));
  EXPECT_EQ(ReadFile(plain), "opened directly");
}

TEST_F(DesktopAppTest, TheIdleTimerClosesTheWindowAndEncryptsTheWatchedFolderOnlyWhenAsked) {
  const fs::path watched = work / "watched";
  fs::create_directories(watched);
  MakeFile("watched/notes.txt", "private notes");
  // The second half reuses these settings and changes only encAndDec, so any difference between
  // the halves comes from that field alone.
  EditSettings([&](Settings& settings) {
    settings.useSmallMenu = 0;
    settings.useTimer = 1;
    settings.encAndDec = 0;
    settings.timeForTimer = 5;
    settings.destPath2 = watched.string();
    settings.inquireUSB = 0;
  });
  FakeClock clock(2026, 12, 13, 9, 0, 0);
  // The fake clock drives the program's time, and last is the input time fed to the app below.
  // Idle time is therefore the clock minus last.
  const std::time_t last = clock.Now();
  {
    // "EncAndDec" 0: never.
    CDesktopApp app;
    ASSERT_EQ(app.Start({}), -1);
    // The last-input source is replaced after Start, so the idle check reads this fixed time
    // instead of real input.
    app.SetLastInputSource([last] { return last; });
    // A full hour of idle time must still leave the window open, because encAndDec is 0.
    clock.Set(last + 3600);
    app.IdleTick();
    EXPECT_TRUE(app.MainWindow()->isVisible());
    app.MainWindow()->close();
  }
  EditSettings([](Settings& settings) { settings.encAndDec = 1; });
  CDesktopApp app;
  QSignalSpy finished(&app, &CDesktopApp::Finished);
  // The clock goes back to last before the second start, so idle time counts from zero again.
  clock.Set(last);
  ASSERT_EQ(app.Start({}), -1);
  app.SetLastInputSource([last] { return last; });
  // The watched folder was decrypted at start (nothing to do here); a running job keeps the
  // program from counting as idle.
  ASSERT_TRUE(WaitUntil([&] { return !app.MainWindow()->Jobs().Busy(); }));
  // With timeForTimer 5, 299 idle seconds must not end the program and 330 must, so the threshold
  // lies between the two.
  clock.Set(last + 299);
  app.IdleTick();
  EXPECT_TRUE(finished.isEmpty());
  clock.Set(last + 330);
  ModalScript answers;
  // Closes whatever modal the encryption opens, so the end of the program is not held up waiting
  // on it.
  answers.Then([](QWidget* modal) { modal->close(); });  // the work folder's report, if any
  app.IdleTick();
  // Exit code 0, the container present and the plain file gone together show that the watched
  // folder was encrypted before the program ended.
  EXPECT_EQ(WaitForEnd(finished), 0);
  EXPECT_TRUE(fs::exists(watched / "notes.txt.zqf"));
  EXPECT_FALSE(fs::exists(watched / "notes.txt"));
}

TEST_F(DesktopAppTest, BesideTheMiniWindowTheIdleTimerEncryptsTheWatchedFolderAndStays) {
  const fs::path watched = work / "watched";
  fs::create_directories(watched);
  MakeFile("watched/notes.txt", "private notes");
  EditSettings([&](Settings& settings) {
    settings.useSmallMenu = 1;
    settings.useTimer = 1;
    settings.encAndDec = 1;
    // With timeForTimer 1, the 90 idle seconds set below are enough to trigger the timer.
    settings.timeForTimer = 1;
    settings.inquireUSB = 0;
    settings.destPath2 = watched.string();
  });
  FakeClock clock(2026, 12, 13, 9, 0, 0);
  const std::time_t last = clock.Now();
  CDesktopApp app;
  QSignalSpy finished(&app, &CDesktopApp::Finished);
  ASSERT_EQ(app.Start({}), -1);
  app.SetLastInputSource([last] { return last; });
  ASSERT_TRUE(WaitUntil([&] { return !app.MainWindow()->Jobs().Busy(); }));
  ASSERT_TRUE(app.MiniWindow()->isVisible());
  // The spy is created only after the start-up decryption has ended, so its count sees just the
  // job the idle tick starts.
  QSignalSpy jobEnded(&app.MainWindow()->Jobs(), &gui::CJobRunner::Finished);
  clock.Set(last + 90);
  ModalScript answers;
  answers.Then([](QWidget* modal) { modal->close(); });  // the work folder's report, if any
  app.IdleTick();
  // An emission that came before wait() counts too. The checks after it show the folder encrypted
  // while the mini window stays open and Finished never arrives.
  ASSERT_TRUE(jobEnded.count() > 0 || jobEnded.wait(30000));
  EXPECT_TRUE(fs::exists(watched / "notes.txt.zqf"));
  EXPECT_TRUE(app.MiniWindow()->isVisible());
  EXPECT_TRUE(finished.isEmpty());
}

TEST_F(DesktopAppTest, TheLanguageSwitchRetextsEveryOpenWindowAndBackRestoresTheJapanese) {
  // The small menu is turned on so that a mini window exists beside the main one, and both must be
  // re-texted.
  EditSettings([](Settings& settings) { settings.useSmallMenu = 1; });
  CDesktopApp app;
  ASSERT_EQ(app.Start({}), -1);
  gui::CHalvernDlg& main = *app.MainWindow();
  main.show();
  ASSERT_NE(app.MiniWindow(), nullptr);
  // Collects the title, label, button, menu title and action texts of both windows in a fixed
  // order, so that two collections can be compared entry by entry.
  auto japaneseTexts = [&] {
    QStringList texts;
    for (QWidget* window :
         {static_cast<QWidget*>(&main), static_cast<QWidget*>(app.MiniWindow())}) {
      texts << window->windowTitle();
      for (auto* label : window->findChildren<QLabel*>()) texts << label->text();
      for (auto* button : window->findChildren<QPushButton*>()) texts << button->text();
      for (auto* menu : window->findChildren<QMenu*>()) {
        texts << menu->title();
        for (QAction* action : menu->actions()) texts << action->text();
      }
    }
    return texts;
  };
  const QStringList before = japaneseTexts();
  EXPECT_TRUE(before.contains(QStringLiteral("メインメニュー(&M)")));
  // Run(Command::English) must re-text every open window, not only the main window it is called
  // on.
  main.Run(gui::Command::English);
  const QStringList english = japaneseTexts();
  EXPECT_TRUE(english.contains(QStringLiteral("&Main Menu")));
  for (const QString& text : english) {
    for (QChar c : text) {
      // Any character in this range counts as Japanese left behind, as the failure message says.
      EXPECT_FALSE(c.unicode() >= 0x3040 && c.unicode() <= 0x9fff)
          << "Japanese text left in English: " << text.toStdString();
    }
  }
  SettingsStore saved;
  saved.Load(SettingsFilePath(alice.path()));
  // The choice is written to the settings file as EN, so it outlasts the program.
  EXPECT_EQ(saved.Values().languageSel, "EN");
  main.Run(gui::Command::Japanese);
  // Switching back must give exactly the texts collected first, in the same order.
  EXPECT_EQ(japaneseTexts(), before);
}

// Every file below folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keys are paths relative to folder, so two snapshots are equal only when the same names hold
  // the same bytes. Folders map to the marker <folder>, so an empty folder left behind also counts
  // as a change. A missing folder gives an empty map.
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    files[name] = entry.is_regular_file() ? DesktopTest::ReadFile(entry.path()) : "<folder>";
  }
  return files;
}

TEST_F(DesktopAppTest, InstallThenNoUseRegistryInTheOptionsLeavesTheUsersFoldersAsBefore) {
  fs::create_directories(home / "config");
  // Not the first start on this desktop (the first writes the user's profile).
  ASSERT_TRUE(CUserProfile(home / "config").SetExtension(1));
  // An existing default-application entry, which the undo at the end must leave exactly as it is.
  std::ofstream(home / "config" / "mimeapps.list")
      << "[Default Applications]\ntext/plain=gedit.desktop\n";
  // Taken after the profile and the list are written but before /Install, so it is the state the
  // option must restore.
  const auto before = Snapshot(home.path());
  EditSettings([](Settings& settings) { settings.useSmallMenu = 0; });
  CDesktopApp app;
  ASSERT_EQ(app.Start({"/Install"}), -1);
  EXPECT_TRUE(fs::exists(home / "data" / "applications" / "sorvane.desktop"));
  // Install must have changed the home; otherwise the equality checked at the end would prove
  // nothing.
  EXPECT_NE(Snapshot(home.path()), before);
  {
    // The settings are back at their defaults and name no key pair: the key-set creation
    // opens first. It is closed here.
    ModalScript keySet;
    keySet.Then([](QWidget* folderChoice) { folderChoice->close(); });
    ASSERT_TRUE(WaitUntil([&] { return keySet.Done(); }));
    // Waits until the key-set modal is gone, so the options dialog is the next modal the script
    // below sees.
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  }
  ModalScript answers;
  answers.Then([](QWidget* options) {
    auto* box = options->findChild<QCheckBox*>(QStringLiteral("noUseRegistry"));
    ASSERT_NE(box, nullptr);
    // Clicked 4 pixels from the left edge, which is on the check box's indicator rather than at
    // its centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
  });
  app.MainWindow()->Run(gui::Command::Option);
  EXPECT_TRUE(answers.Done());
  // Ticking noUseRegistry and pressing OK must undo the integration, leaving the home byte for
  // byte as it was before /Install.
  EXPECT_EQ(Snapshot(home.path()), before);
}

TEST_F(DesktopAppTest, TheFirstStartTellsTheDesktopOnceAndRemembersItInTheUsersProfile) {
  const CUserProfile profile(home / "config");
  // The mark lives in the config home, and before any start it reads 0.
  EXPECT_EQ(profile.Extension(), 0);
  {
    CDesktopApp app;
    ASSERT_EQ(app.Start({}), -1);
  }
  // After one start the mark is 1, and no profile.ini is written to the application folder, so the
  // mark belongs to the desktop user and not to the key set.
  EXPECT_EQ(profile.Extension(), 1);
  EXPECT_FALSE(fs::exists(alice / "profile.ini"));
}

// The real program, twice: the second plain start hands over to the first and ends with 0.
TEST_F(DesktopAppTest, ASecondPlainStartHandsOverAndEndsAtOnce) {
  // Forks and execs the GUI binary with the offscreen platform and stderr discarded, then returns
  // the child's pid. Exit code 126 from the child means stderr could not be redirected, and 127
  // means execv failed.
  auto start = [&](const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::vector<std::string> all = {SORVANE_GUI_BINARY};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& arg : all) argv.push_back(arg.data());
      argv.push_back(nullptr);
      if (!freopen("/dev/null", "w", stderr)) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  };
  EditSettings([](Settings& settings) { settings.useSmallMenu = 0; });
  const pid_t first = start({});
  // The first is ready once its socket is there.
  bool ready = false;
  // Polls the runtime folder up to 500 times at 10 ms intervals, about five seconds in all, for a
  // socket anywhere below it.
  for (int i = 0; i < 500 && !ready; ++i) {
    for (const auto& entry : fs::recursive_directory_iterator(runtime.path())) {
      if (entry.is_socket()) ready = true;
    }
    if (!ready) QTest::qWait(10);
  }
  ASSERT_TRUE(ready);
  const auto began = std::chrono::steady_clock::now();
  const pid_t second = start({});
  int status = -1;
  // Blocks until the second process ends. It must end on its own with code 0 and in under ten
  // seconds, which means it handed over instead of running alongside the first.
  ASSERT_EQ(waitpid(second, &status, 0), second);
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(took, std::chrono::seconds(10));
  // The first still runs.
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);
  // SIGKILL gives the first process no chance to remove its lock or socket, and the next start
  // must cope with what is left.
  kill(first, SIGKILL);
  waitpid(first, &status, 0);
  // A killed first leaves nothing that stops the next start from becoming first.
  const pid_t next = start({});
  bool nextReady = false;
  // The loop stops at the first poll that finds the new process still running. Had it exited, as a
  // second instance that handed over would, waitpid would not return 0.
  for (int i = 0; i < 500 && !nextReady; ++i) {
    QTest::qWait(10);
    nextReady = waitpid(next, &status, WNOHANG) == 0;
  }
  EXPECT_TRUE(nextReady);
  kill(next, SIGKILL);
  waitpid(next, &status, 0);
}

}  // namespace
}  // namespace sorvane::test
