/*
 * Shared helpers for the window tests, plus the setup of the two-user fixture. RunCliTool forks
 * and execs the terminal tool against one home folder and sends its output to .cli-out in that
 * folder, and LastOutputLine reads that file back. DesktopTest::SetUp chains these calls: it makes
 * both key sets, has each user authenticate the other's public key, registers the printed auth key
 * as a recipient, and then points the program at Alice's folder. Every fixture starts in Japanese,
 * and DesktopTest also ends in Japanese.
 */
#include "tests/gui/DesktopFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "gui/common/UiLanguage.h"
#include "platform/AppFolder.h"
#include "settings/SettingsStore.h"

namespace sorvane::test {

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

bool RunCliTool(const fs::path& home, const std::vector<std::string>& args) {
  std::vector<std::string> all = {SORVANE_CLI_BINARY, "--home", home.string(), "--yes"};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = (home / ".cli-out").string();
    // stdout is truncated on each run, so .cli-out holds only the latest run's output. Exit code
    // 126 reports a failed redirection and 127 a failed execv, and both show up as a failed check.
    if (!freopen(out.c_str(), "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit with code 0 counts; a death by signal fails as well.
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  EXPECT_TRUE(ok) << "sorvane-cli failed: " << args.front();
  return ok;
}

namespace {
// The last line sorvane-cli printed for home.
std::string LastOutputLine(const fs::path& home) {
  std::ifstream in(home / ".cli-out");
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    // Blank lines are skipped, so a trailing empty line does not hide the last real one.
    if (!line.empty()) last = line;
  }
  return last;
}
}  // namespace

void DesktopTest::SetUp() {
  gui::ApplyUiLanguage(Language::Japanese);
  ASSERT_TRUE(RunCliTool(alice.path(), {"keygen", "alice", "--owner", "Alice Liddell", "--email",
                                        "alice@example.org"}));
  ASSERT_TRUE(RunCliTool(bob.path(),
                         {"keygen", "bob", "--owner", "Bob Marley", "--email", "bob@example.org"}));
  ASSERT_TRUE(RunCliTool(alice.path(), {"auth", (bob / "bob.vpub").string(), "--expiry", "1y"}));
  // Read at once, before the next run into the same home truncates .cli-out.
  const std::string forBob = LastOutputLine(alice.path());
  ASSERT_TRUE(
      RunCliTool(bob.path(), {"auth", (alice / "alice.vpub").string(), "--expiry", "none"}));
  const std::string forAlice = LastOutputLine(bob.path());
  ASSERT_TRUE(RunCliTool(bob.path(), {"recipients", "add", forBob, "--name", "Alice Liddell",
                                      "--email", "alice@example.org"}));
  ASSERT_TRUE(RunCliTool(alice.path(), {"recipients", "add", forAlice, "--name", "Bob Marley",
                                        "--email", "bob@example.org"}));
  SetAppFolder(alice.path());
}

void DesktopTest::TearDown() { gui::ApplyUiLanguage(Language::Japanese); }

fs::path DesktopTest::MakeFile(const std::string& relative, const std::string& text) const {
  const fs::path file = work / relative;
  // The parent folders are created first, so nested names such as watched/notes.txt work.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::string DesktopTest::ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void EmptyDesktopTest::SetUp() {
  gui::ApplyUiLanguage(Language::Japanese);
  SetAppFolder(app.path());
}

QStringList RecipientNames(const QWidget& mainWindow) {
  QStringList names;
  auto* list = mainWindow.findChild<QTreeWidget*>(QStringLiteral("recipientList"));
  // Precondition: the window holds a QTreeWidget named recipientList. Each name is taken from
  // column 0 of a top-level row.
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  return names;
}

Settings SettingsOf(const std::filesystem::path& appFolder) {
  SettingsStore store;
  store.Load(SettingsFilePath(appFolder));
  return store.Values();
}

}  // namespace sorvane::test
