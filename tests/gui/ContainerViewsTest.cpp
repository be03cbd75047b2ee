// The history view, the addressee view and the transfer as a user works them: from the menu
// through the container selector, and from the shell's -H and -T; containers made by the
// terminal tool for Alice and Bob, the mail program replaced by a recorder.
#include <utime.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "core/container/HistoryView.h"
#include "gui/app/DesktopApp.h"
#include "gui/common/UiLanguage.h"
#include "gui/common/UiText.h"
#include "gui/dialogs/ZqfHistoryViewDlg.h"
#include "gui/jobs/JobRunner.h"
#include "gui/platform/MailDraftFolder.h"
#include "gui/windows/HalvernDlg.h"
#include "net/MailSettings.h"
#include "platform/AppFolder.h"
#include "platform/SystemTime.h"
#include "settings/SettingsStore.h"
#include "tests/gui/DesktopFixture.h"
#include "tests/gui/DialogTestTools.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MailRecording.h"

namespace sorvane::test {
namespace {

namespace fs = std::filesystem;
using gui::CHalvernDlg;
using gui::Command;
using gui::FromUtf8;
using gui::Text;

// The modification time every container of these tests gets: 2026-03-05 07:08:09 local.
constexpr int kModified[6] = {2026, 3, 5, 7, 8, 9};

// Looks up a child by object name. A missing child is recorded as a non-fatal failure and null is
// returned, so callers such as ClickButton simply skip the action.
template <typename T>
T* Find(const QWidget* root, const char* name) {
  T* widget = root->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

void ClickButton(const QWidget* root, const char* name) {
  if (auto* button = Find<QPushButton>(root, name)) QTest::mouseClick(button, Qt::LeftButton);
}

// The texts of a list, row by row, columns joined by " | ".
QStringList Rows(const QTreeWidget* list) {
  QStringList rows;
  // Only top-level items are read; child items of a row never appear in the result.
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QStringList columns;
    for (int c = 0; c < list->columnCount(); ++c) columns << list->topLevelItem(i)->text(c);
    rows << columns.join(QStringLiteral(" | "));
  }
  return rows;
}

QStringList Headings(const QTreeWidget* list) {
  QStringList headings;
  for (int c = 0; c < list->columnCount(); ++c) headings << list->headerItem()->text(c);
  return headings;
}

// Ticks exactly the items whose first column is listed and unticks all others, so an empty list
// clears every tick.
void SetChecks(QTreeWidget* list, const QStringList& checked) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    item->setCheckState(0, checked.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
  }
}

// Local calendar fields of t.
SYSTEMTIME Local(std::time_t t) { return SystemTimeFromTimeT(t); }

// The expiry as the limit field shows it in the current language, built field by field.
QString ExpiryShown(std::time_t expiry) {
  // Indexed by tm_wday, which counts from Sunday as 0.
  static constexpr TextId kDays[7] = {TextId::ViewWeekdaySunday,   TextId::ViewWeekdayMonday,
                                      TextId::ViewWeekdayTuesday,  TextId::ViewWeekdayWednesday,
                                      TextId::ViewWeekdayThursday, TextId::ViewWeekdayFriday,
                                      TextId::ViewWeekdaySaturday};
  std::tm fields{};
  // localtime_r gives local fields. tm_year counts from 1900 and tm_mon from 0, hence the +1900
  // and +1 to reach calendar numbers.
  localtime_r(&expiry, &fields);
  return FromUtf8(TrFormat(TextId::ViewLimitExpiry, fields.tm_year + 1900, fields.tm_mon + 1,
                           fields.tm_mday, Tr(kDays[fields.tm_wday]), fields.tm_hour, fields.tm_min,
                           fields.tm_sec));
}

// Fixture for the view tests. SetUp saves the mail settings, writes the recorder script and moves
// the fake clock ahead. TearDown puts back the mail settings and the folder opener before the
// desktop fixture ends.
class ContainerViewsTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // Kept so TearDown can restore the mail settings, so a change made while a test runs does not
    // carry into the next test.
    savedMail_ = CurrentMailSettings();
    // Writes the script at recorder_, which stores the arguments it is called with in
    // recordedArgs_.
    WriteMailRecorder(recorder_, recordedArgs_);
    // Past every container the terminal tool makes now, so none looks made in the future.
    clock_.Set(std::time(nullptr) + 60);
  }
  void TearDown() override {
    SetCurrentMailSettings(savedMail_);
    gui::SetFolderOpener(std::move(previousOpener_));
    DesktopTest::TearDown();
  }

  // Encrypts a new file of the work area as user home with the terminal tool; the container
  // gets the fixed modification time. made: the calendar seconds around the encryption.
  fs::path Encrypt(const TempDir& home, const std::string& name,
                   const std::vector<std::string>& options,
                   std::pair<std::time_t, std::time_t>* made = nullptr) {
    const fs::path plain = MakeFile(name, "text of " + name);
    std::vector<std::string> args = {"encrypt", plain.string()};
    args.insert(args.end(), options.begin(), options.end());
    // The calendar seconds before and after the tool run bracket the unknown exact second of
    // creation. Tests then accept any second in that range.
    const std::time_t before = std::time(nullptr);
    EXPECT_TRUE(RunCliTool(home.path(), args));
    if (made != nullptr) *made = {before, std::time(nullptr)};
    // The tool's output name is the plain file name plus ".zqf"; if none is there, the utime check
    // below fails.
    const fs::path container = plain.string() + ".zqf";
    std::tm fields{};
    fields.tm_year = kModified[0] - 1900;
    fields.tm_mon = kModified[1] - 1;
    fields.tm_mday = kModified[2];
    fields.tm_hour = kModified[3];
    fields.tm_min = kModified[4];
    fields.tm_sec = kModified[5];
    // A tm_isdst of -1 lets mktime work out daylight saving itself, so the fields give that local
    // wall-clock time.
    fields.tm_isdst = -1;
    const std::time_t modified = std::mktime(&fields);
    // Sets both the access time and the modification time to the same moment.
    const utimbuf times{modified, modified};
    EXPECT_EQ(utime(container.c_str(), &times), 0);
    return container;
  }
  // A container of Alice's for Bob and herself, with its history.
  fs::path ForBobAndAlice(const std::string& name, std::vector<std::string> options = {},
                          std::pair<std::time_t, std::time_t>* made = nullptr) {
    // The caller's options come first, then the named addressee, the sender herself and the
    // history switch.
    options.insert(options.end(), {"--to", "Bob Marley", "--self", "--history"});
    return Encrypt(alice, name, options, made);
  }

  // Alice's settings file, changed by edit before her window reads it.
  void EditAliceSettings(const std::function<void(Settings&)>& edit) {
    // Loads the existing settings file, applies edit and writes it back. An ASSERT here leaves
    // only this helper, so the calling test carries on.
    SettingsStore store;
    store.Load(SettingsFilePath(alice.path()));
    edit(store.Values());
    ASSERT_TRUE(store.Save(SettingsFilePath(alice.path())));
  }
  void UseRecorderAsMailProgram() {
    EditAliceSettings([this](Settings& s) { s.mailCommand = recorder_.string(); });
  }
  // Folders the program asked to open, instead of opening them.
  void RecordOpenedFolders() {
    // Keeps the previous opener for TearDown; the new one records each URL instead of opening it.
    previousOpener_ =
        gui::SetFolderOpener([this](const QUrl& folder) { openedFolders_ << folder; });
  }

  // Runs a main-window command from its menu entry and waits until every window it opened
  // has been answered and closed.
  static void RunFromMenu(CHalvernDlg& window, Command command, ModalScript& answers) {
    // Menu actions are named "command" followed by the command's number.
    auto* action =
        window.findChild<QAction*>(QStringLiteral("command%1").arg(static_cast<int>(command)));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    // Waits up to 60000 ms until every scripted step has run, no modal window is left and the
    // window's job runner is idle.
    EXPECT_TRUE(WaitUntil(
        [&] {
          return answers.Done() && QApplication::activeModalWidget() == nullptr &&
                 !window.Jobs().Busy();
        },
        60000));
  }

  FakeClock clock_;
  MailSettings savedMail_;
  fs::path recorder_ = work / "mail-recorder.sh";
  fs::path recordedArgs_ = work / "mail-args.bin";
  gui::FolderOpener previousOpener_;
  QList<QUrl> openedFolders_;
};

TEST_F(ContainerViewsTest, HistoryFromTheMenuShowsRowsEachLimitFormAndTheAddressees) {
  std::pair<std::time_t, std::time_t> madeExpiring;
  // The plain file is among the requests, but the selector must offer only the three containers.
  const fs::path noLimit = ForBobAndAlice("a-none.txt");
  const fs::path firstDecryption =
      ForBobAndAlice("b-first.txt", {"--limit", "1d", "--from-first-decryption"});
  const fs::path expiring = ForBobAndAlice("c-expiring.txt", {"--limit", "2h"}, &madeExpiring);
  const fs::path plain = MakeFile("not-a-container.txt", "plain");

  CHalvernDlg window(alice.path());
  ShowActive(window);
  window.AddRequests({noLimit, plain, firstDecryption, expiring});

  // The limit field of each container, in the current language.
  const auto expectedLimits = [&]() -> std::vector<QStringList> {
    QStringList expiries;
    // One acceptable expiry for each second of the creation bracket, plus two hours, because the
    // exact creation second is unknown.
    for (std::time_t t = madeExpiring.first; t <= madeExpiring.second; ++t) {
      expiries << ExpiryShown(t + 2 * 3600);
    }
    return {
        {Text(TextId::ViewLimitNone)},
        {FromUtf8(Tr(TextId::ViewLimitFromFirstDecryption) + TrFormat(TextId::ViewLimitDays, 1) +
                  TrFormat(TextId::ViewLimitSpan, 0, 0, 0))},
        expiries};
  };
  const auto expectLimits = [&](gui::CZqfHistoryViewDlg* view) {
    const std::vector<QStringList> expected = expectedLimits();
    // Entry i of the view is expected in the order of expectedLimits: no limit, first decryption,
    // then expiring.
    for (int i = 0; i < 3; ++i) {
      view->ShowContainer(i);
      const QString shown = Find<QLineEdit>(view, "limitField")->text();
      EXPECT_TRUE(expected[static_cast<size_t>(i)].contains(shown))
          << "container " << i << ": " << shown.toStdString();
    }
  };

  ModalScript answers;
  // The script answers modal windows in order, one step for each window that opens.
  answers
      .Then([](QWidget* selector) {
        // Only the encrypted files are offered, each ticked, with its time unpadded.
        auto* list = Find<QTreeWidget>(selector, "containerList");
        const QStringList rows = Rows(list);
        ASSERT_EQ(rows.size(), 3);
        for (const char* name : {"a-none.txt.zqf", "b-first.txt.zqf", "c-expiring.txt.zqf"}) {
          EXPECT_TRUE(rows.filter(QString::fromLatin1(name)).size() == 1) << name;
        }
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
          // The selector shows the fixed modification time with its fields unpadded.
          EXPECT_EQ(list->topLevelItem(i)->text(2), QStringLiteral("2026/3/5 7:8:9"));
          EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked);
        }
        EXPECT_EQ(selector->windowTitle(), Text(TextId::ViewWinSelectHistoryTitle));
        gui::test::ExpectRetextedBothWays(*selector);
        gui::test::ExpectUniqueMnemonicsBothWays(*selector);
        ClickButton(selector, "okButton");
      })
      .Then([&](QWidget* modal) {
        auto* view = dynamic_cast<gui::CZqfHistoryViewDlg*>(modal);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(Find<QComboBox>(view, "containerChoice")->count(), 3);
        auto* history = Find<QTreeWidget>(view, "historyList");
        EXPECT_EQ(Headings(history),
                  (QStringList{QStringLiteral("日時"), QStringLiteral("操作"),
                               QStringLiteral("ユーザ名"), QStringLiteral("メールアドレス")}));
        // One entry, the creation, by the first addressee; its time is the encryption's.
        view->ShowContainer(2);
        QStringList created;
        // The history row time may fall on any second of the creation bracket, so every candidate
        // row is built.
        for (std::time_t t = madeExpiring.first; t <= madeExpiring.second; ++t) {
          created << FromUtf8(HistoryRowTimeText(Local(t))) +
                         QStringLiteral(" | 新規作成 | Bob Marley | bob@example.org");
        }
        const QStringList rows = Rows(history);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(created.contains(rows[0])) << rows[0].toStdString();
        expectLimits(view);
        // The weekday and the other texts follow the language at once.
        gui::test::SwitchLanguage(*view, Language::English);
        expectLimits(view);
        EXPECT_EQ(Rows(history)[0].section(QStringLiteral(" | "), 1, 1), QStringLiteral("Created"));
        gui::test::SwitchLanguage(*view, Language::Japanese);
        gui::test::ExpectRetextedBothWays(*view);
        gui::test::ExpectUniqueMnemonicsBothWays(*view);
        // Goes back to the first container before opening its addressee view.
        view->ShowContainer(0);
        ClickButton(view, "addresseesButton");
      })
      .Then([](QWidget* addressees) {
        auto* list = Find<QTreeWidget>(addressees, "addresseeList");
        EXPECT_EQ(Headings(list),
                  (QStringList{QStringLiteral("ユーザ名"), QStringLiteral("メールアドレス")}));
        // Addressees come in order: the named addressee first, the sender second.
        EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Bob Marley | bob@example.org"),
                                           QStringLiteral("Alice Liddell | alice@example.org")}));
        gui::test::ExpectRetextedBothWays(*addressees);
        gui::test::ExpectUniqueMnemonicsBothWays(*addressees);
        ClickButton(addressees, "closeButton");
      })
      .Then([](QWidget* view) { ClickButton(view, "closeButton"); });
  RunFromMenu(window, Command::Log, answers);
  // The script gathered no message texts, so nothing was refused along the way.
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join(QLatin1Char('\n')).toStdString();
}

// Checks that a first-decryption limit starts when this user first decrypts. The view then shows a
// fixed end time in both languages, and the history holds the creation and the decryption.
TEST_F(ContainerViewsTest, AfterTheFirstDecryptionTheLimitIsTheMomentItEndsInBothLanguages) {
  const fs::path container =
      ForBobAndAlice("opened.txt", {"--limit", "1d", "--from-first-decryption"});
  fs::create_directories(work / "out");
  const std::time_t before = std::time(nullptr);
  // The seconds before and after the decryption bracket its start, in the same way the encryption
  // bracket works above.
  ASSERT_TRUE(RunCliTool(
      bob.path(), {"decrypt", container.string(), "--direct", "--out", (work / "out").string()}));
  const std::time_t after = std::time(nullptr);
  // Moves the fake clock past the decryption so it does not look like it happened in the future.
  clock_.Set(after + 60);

  CHalvernDlg window(bob.path());
  ShowActive(window);
  std::vector<QString> limits;
  QStringList rows;
  ModalScript answers;
  answers.Then([&](QWidget* view) {
    for (Language language : {Language::Japanese, Language::English}) {
      gui::test::SwitchLanguage(*view, language);
      limits.push_back(Find<QLineEdit>(view, "limitField")->text());
    }
    gui::test::SwitchLanguage(*view, Language::Japanese);
    rows = Rows(Find<QTreeWidget>(view, "historyList"));
    ClickButton(view, "closeButton");
  });
  bool ended = false;
  // ShowHistoryOf is given the container directly, so no selector opens and the view is the first
  // window.
  window.ShowHistoryOf({container}, [&ended] { ended = true; });
  EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000));
  ASSERT_TRUE(answers.Done());

  // Bob's own slot counts from his decryption: the limit ends a day after it.
  ASSERT_EQ(limits.size(), 2u);
  for (size_t i = 0; i < limits.size(); ++i) {
    // The language is set before Tr runs, so each expected text is in the language limits[i] was
    // read in.
    gui::ApplyUiLanguage(i == 0 ? Language::Japanese : Language::English);
    QStringList expected;
    for (std::time_t t = before; t <= after; ++t) expected << ExpiryShown(t + 24 * 3600);
    EXPECT_TRUE(expected.contains(limits[i])) << limits[i].toStdString();
  }
  gui::ApplyUiLanguage(Language::Japanese);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" | 新規作成 | Bob Marley | bob@example.org")));
  EXPECT_TRUE(rows[1].endsWith(QStringLiteral(" | 復号 | Bob Marley | bob@example.org")));
}

// Unticking every container and pressing OK brings up a message box. After it is answered the
// selector is back, and Cancel then ends the command without mailing anything.
TEST_F(ContainerViewsTest, TheSelectorRefusesAnEmptyChoiceAndCancelOpensNothing) {
  const fs::path container = ForBobAndAlice("report.txt");
  CHalvernDlg window(alice.path());
  ShowActive(window);
  window.AddRequests({container});
  ModalScript answers;
  answers
      .Then([](QWidget* selector) {
        SetChecks(Find<QTreeWidget>(selector, "containerList"), {});
        ClickButton(selector, "okButton");
      })
      .Then([](QWidget* problem) {
        auto* box = qobject_cast<QMessageBox*>(problem);
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      })
      .Then([](QWidget* selector) { ClickButton(selector, "cancelButton"); });
  RunFromMenu(window, Command::Transfer, answers);
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::ViewWinNoContainerChosen)});
  // The recorder file may be missing, or present but empty; either means no mail was sent.
  EXPECT_FALSE(fs::exists(recordedArgs_) && !RecordedMailArgs(recordedArgs_).empty());
}

TEST_F(ContainerViewsTest, EachRefusalOfTheViewsAsTheShellHandsTheFilesOver) {
  // Bob's own container: Alice has no slot in it.
  const fs::path bobs = Encrypt(bob, "bobs.txt", {"--self", "--history"});
  const fs::path noHistory = Encrypt(alice, "no-history.txt", {"--self"});
  const fs::path plain = MakeFile("plain.txt", "not a container");
  const struct {
    const char* what;
    fs::path file;
    bool history;  // else the transfer
    std::string shown;
  } cases[] = {
      {"history without a slot", bobs, true, Tr(TextId::DecryptNoPermissionHistory)},
      {"transfer without a slot", bobs, false, Tr(TextId::DecryptNoPermissionTransfer)},
      {"history of a container without one", noHistory, true,
       TrFormat(TextId::ViewNoHistory, noHistory.string().c_str())},
      {"transfer of a container without history", noHistory, false,
       Tr(TextId::MailTransferNoHistory)},
      {"transfer of a file that is no container", plain, false, Tr(TextId::MailTransferNoHistory)},
  };
  CHalvernDlg window(alice.path());
  ShowActive(window);
  // One window serves every case. Each case should show exactly one message, answered with its OK
  // button, and then end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModalScript answers;
    answers.Press("ButtonOk");
    bool ended = false;
    const auto done = [&ended] { ended = true; };
    if (c.history) {
      window.ShowHistoryOf({c.file}, done);
    } else {
      window.TransferPaths({c.file}, done);
    }
    EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000));
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(answers.Texts(), QStringList{FromUtf8(c.shown)});
  }
  // No mail program ran in any of the refused cases.
  EXPECT_FALSE(fs::exists(recordedArgs_));
}

TEST_F(ContainerViewsTest, TransferHandsTheContainerToTheMailProgramWithTheChosenAddressees) {
  const fs::path container = ForBobAndAlice("quarterly.txt");
  UseRecorderAsMailProgram();
  CHalvernDlg window(alice.path());
  ShowActive(window);
  window.AddRequests({container});
  ModalScript answers;
  answers.Then([](QWidget* selector) { ClickButton(selector, "okButton"); })
      .Then([&container](QWidget* transfer) {
        // The transfer list shows name, folder and time, with the time fields padded to two
        // digits, unlike the selector.
        EXPECT_EQ(Rows(Find<QTreeWidget>(transfer, "transferFiles")),
                  QStringList() << QStringLiteral("quarterly.txt.zqf | ") +
                                       gui::PathText(container.parent_path()) +
                                       QStringLiteral(" | 2026/3/5 07:08:09"));
        auto* addressees = Find<QTreeWidget>(transfer, "transferAddressees");
        EXPECT_EQ(Rows(addressees), (QStringList{QStringLiteral("bob@example.org"),
                                                 QStringLiteral("alice@example.org")}));
        gui::test::ExpectRetextedBothWays(*transfer);
        gui::test::ExpectUniqueMnemonicsBothWays(*transfer);
        // Nothing ticked: refused, and the selector stays.
        SetChecks(addressees, {});
        ClickButton(transfer, "sendButton");
      })
      .Press("ButtonOk")
      .Then([](QWidget* transfer) {
        SetChecks(Find<QTreeWidget>(transfer, "transferAddressees"),
                  {QStringLiteral("bob@example.org")});
        ClickButton(transfer, "sendButton");
      });
  RunFromMenu(window, Command::Transfer, answers);
  EXPECT_EQ(answers.Texts(), QStringList{Text(TextId::MailTransferNoAddressee)});

  const std::vector<std::string> args = RecordedMailArgs(recordedArgs_);
  ASSERT_FALSE(args.empty());
  // Only the first addressee was ticked, so it is the last argument and the sender's address never
  // appears.
  EXPECT_EQ(ValuesAfter(args, "--subject"),
            std::vector<std::string>{Tr(TextId::MailContainerSubject)});
  EXPECT_EQ(ValuesAfter(args, "--body"),
            std::vector<std::string>{Tr(TextId::MailTransferBodyLead) +
                                     std::string("quarterly.txt.zqf\n")});
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{container.string()});
  EXPECT_EQ(args.back(), "bob@example.org");
  EXPECT_EQ(std::count(args.begin(), args.end(), "alice@example.org"), 0);
}

TEST_F(ContainerViewsTest, WithDraftsChosenTheTransferIsSavedAndItsFolderOpened) {
  const fs::path container = ForBobAndAlice("minutes.txt");
  // With this setting the transfer is saved as a draft instead of going to the mail program.
  EditAliceSettings([](Settings& s) { s.mailDraftOnly = 1; });
  RecordOpenedFolders();
  CHalvernDlg window(alice.path());
  ShowActive(window);
  // Read after the window is made, since the window loads the edited settings.
  const fs::path drafts = CurrentMailSettings().EffectiveDraftFolder();
  ModalScript answers;
  answers
      .Then([](QWidget* transfer) {
        // TransferPaths opens the transfer window straight away, without a selector.
        ClickButton(transfer, "chooseAll");
        ClickButton(transfer, "sendButton");
      })
      .Press("ButtonOk");
  bool ended = false;
  window.TransferPaths({container}, [&ended] { ended = true; });
  EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000));
  EXPECT_TRUE(answers.Done());

  std::vector<fs::path> saved;
  std::error_code ec;
  // The error_code form turns a missing folder into an empty listing, and the size check below
  // then fails instead of throwing.
  for (const auto& entry : fs::directory_iterator(drafts, ec)) saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].extension(), ".eml");
  EXPECT_EQ(answers.Texts(),
            QStringList{FromUtf8(TrFormat(TextId::MailDraftSaved, saved[0].string().c_str()))});
  // The drafts folder is asked to open exactly once; the recording opener keeps it from opening.
  EXPECT_EQ(openedFolders_, QList<QUrl>{QUrl::fromLocalFile(gui::PathText(drafts))});
  EXPECT_FALSE(fs::exists(recordedArgs_));
}

// The shell's -H and -T start the program on the given containers, show the view and end.
class ContainerSwitchTest : public ContainerViewsTest {
 protected:
  // Points the runtime folder at a temporary folder and the program's home variable at the alice
  // home, so the app starts as that user.
  void SetUp() override {
    ContainerViewsTest::SetUp();
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    setenv("SORVANE_HOME", alice.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SORVANE_HOME");
    ContainerViewsTest::TearDown();
  }
  // Returns the first argument of the first Finished signal, or -1 if none comes within 60
  // seconds.
  static int WaitForEnd(QSignalSpy& finished) {
    if (finished.isEmpty() && !finished.wait(60000)) return -1;
    return finished.front().front().toInt();
  }
  TempDir runtime_;
};

TEST_F(ContainerSwitchTest, HistorySwitchShowsTheViewOfTheContainerGivenAndEnds) {
  const fs::path container = ForBobAndAlice("handed.txt");
  gui::CDesktopApp app;
  QSignalSpy finished(&app, &gui::CDesktopApp::Finished);
  ModalScript answers;
  QString limit;
  QStringList addressees;
  // From the keyboard: Alt+A opens the addressee view, Escape closes each window.
  answers
      .Then([&limit](QWidget* view) {
        // No selector: the view itself comes first.
        ASSERT_NE(dynamic_cast<gui::CZqfHistoryViewDlg*>(view), nullptr);
        limit = Find<QLineEdit>(view, "limitField")->text();
        // Alt+A opens the addressee view from the keyboard.
        QTest::keyClick(view, Qt::Key_A, Qt::AltModifier);
      })
      .Then([&addressees](QWidget* view) {
        addressees = Rows(Find<QTreeWidget>(view, "addresseeList"));
        QTest::keyClick(view, Qt::Key_Escape);
      })
      .Then([](QWidget* view) { QTest::keyClick(view, Qt::Key_Escape); });
  // Start returns -1 while the app keeps running, and the later Finished signal carries the exit
  // code 0.
  ASSERT_EQ(app.Start({"-H", container.string()}), -1);
  EXPECT_EQ(WaitForEnd(finished), 0);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(limit, Text(TextId::ViewLimitNone));
  EXPECT_EQ(addressees, (QStringList{QStringLiteral("Bob Marley | bob@example.org"),
                                     QStringLiteral("Alice Liddell | alice@example.org")}));
}

TEST_F(ContainerSwitchTest, TransferSwitchMailsTheContainerGivenToAllItsAddressees) {
  const fs::path container = ForBobAndAlice("handed.txt");
  UseRecorderAsMailProgram();
  gui::CDesktopApp app;
  QSignalSpy finished(&app, &gui::CDesktopApp::Finished);
  ModalScript answers;
  // From the keyboard: Alt+D goes to the addresses, Space ticks one, Alt+S sends.
  answers.Then([](QWidget* transfer) {
    QTest::keyClick(transfer, Qt::Key_D, Qt::AltModifier);
    auto* list = Find<QTreeWidget>(transfer, "transferAddressees");
    EXPECT_TRUE(list->hasFocus());
    // Space ticks the first address; Down and Space tick the second, so both are sent in list
    // order.
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(transfer, Qt::Key_S, Qt::AltModifier);
  });
  ASSERT_EQ(app.Start({"-T", container.string()}), -1);
  EXPECT_EQ(WaitForEnd(finished), 0);
  EXPECT_TRUE(answers.Done());
  const std::vector<std::string> args = RecordedMailArgs(recordedArgs_);
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(ValuesAfter(args, "--attach"), std::vector<std::string>{container.string()});
  EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()),
            (std::vector<std::string>{"bob@example.org", "alice@example.org"}));
}

}  // namespace
}  // namespace sorvane::test
