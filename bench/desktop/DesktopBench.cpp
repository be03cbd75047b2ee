// bench_desktop prepare DIR        a key set with RECIPIENTS (default 1000) entries in DIR/app
// bench_desktop start DIR          milliseconds from process start to the main window shown
// bench_desktop latency DIR BYTES  encrypts a file of BYTES in the window and reports how late
//                                  a 10 ms timer of the user-interface thread ran meanwhile
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/keystore/KeySetCreator.h"
#include "gui/app/DesktopApp.h"
#include "gui/jobs/JobRunner.h"
#include "gui/jobs/QuietUserInterface.h"
#include "gui/windows/HalvernDlg.h"
#include "platform/AppFolder.h"
#include "usecases/KeyStoreSession.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace sorvane {
namespace {

// Set during static initialization, before main runs, so start_to_window_ms also counts the Qt
// set-up in main and not only StartShown.
const Clock::time_point g_processStart = Clock::now();

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Builds a key set named bench, saves settings with useSmallMenu set to 0, then reopens the store
// and appends copies of the first member entry until the table holds recipients entries. It
// returns 0 on success and 1 when any step fails; with recipients of 1 or less nothing is
// appended.
int Prepare(const fs::path& dir, int recipients) {
  const fs::path app = dir / "app";
  fs::create_directories(app);
  gui::CQuietUserInterface quiet;
  usecases::CKeyStoreSession session(quiet, app);
  if (session.Load() != usecases::SessionStatus::Open) return 1;
  CKeySetCreator creator(session.Keys(), session.Store(), quiet);
  CKeySetCreator::Request request;
  request.name = "bench";
  request.owner = "Bench User";
  request.mail = "bench@example.org";
  if (creator.Create(request).status != CKeySetCreator::kCreated) return 1;
  session.Store().Values().useSmallMenu = 0;
  session.Store().Save(SettingsFilePath(app));
  // A second session opens the freshly created set through OpenSelected; the appended entries and
  // SaveTables go through this one.
  usecases::CKeyStoreSession open(quiet, app);
  if (open.OpenSelected() != usecases::SessionStatus::Open) return 1;
  // The owner entry serves as the template; only name and mail change, so every copy keeps its
  // other fields.
  UserData entry = open.Keys().MemberTable().front();
  for (int i = 1; i < recipients; ++i) {
    entry.name = "Recipient " + std::to_string(i);
    entry.mail = "r" + std::to_string(i) + "@example.org";
    open.Keys().AppendEntry(entry);
  }
  return open.Keys().SaveTables() == 0 ? 0 : 1;
}

// Starts the program on DIR/app and returns once its main window is on the screen.
bool StartShown(gui::CDesktopApp& desktop, const fs::path& dir) {
  // Both variables are overwritten, so the program reads its data from DIR/app and its runtime
  // files from DIR/run, whatever the caller's environment held.
  setenv("SORVANE_HOME", (dir / "app").c_str(), 1);
  fs::create_directories(dir / "run");
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  // Only a return of -1 together with a main window counts as a successful start here.
  if (desktop.Start({}) != -1 || desktop.MainWindow() == nullptr) return false;
  QWidget& window = *desktop.MainWindow();
  // Events are pumped in waits of up to 5 ms until the window has a native handle that is exposed;
  // there is no time limit.
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

int Start(const fs::path& dir) {
  gui::CDesktopApp desktop;
  if (!StartShown(desktop, dir)) return 1;
  std::printf("start_to_window_ms %.1f\n", MillisecondsSince(g_processStart));
  return 0;
}

int Latency(const fs::path& dir, uint64_t bytes) {
  const fs::path file = dir / "large.bin";
  {
    // The inner scope closes the stream, so the file is complete before the window reads it.
    // Blocks are 1 MiB with a shorter last one: for 2.5 MiB the writes are 1 MiB, 1 MiB and 0.5
    // MiB.
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20, 'x');
    for (uint64_t done = 0; done < bytes; done += block.size()) {
      out.write(block.data(),
                static_cast<std::streamsize>(std::min<uint64_t>(block.size(), bytes - done)));
    }
  }
  gui::CDesktopApp desktop;
  if (!StartShown(desktop, dir)) return 1;
  gui::CHalvernDlg& window = *desktop.MainWindow();
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("recipientList"));
  // Ticks the first recipient in the list before the file is queued.
  list->topLevelItem(0)->setCheckState(0, Qt::Checked);
  window.AddRequests({file});
  // The report at the end of the job is closed as a user would.
  QTimer closer;
  // The closer fires every 50 ms and accepts whatever message box is modal at that moment.
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
  });
  closer.start(50);
  std::vector<double> late;
  // Each tick measures lateness against 10 ms after the previous tick, clamped at zero, and
  // restarts from now, so one delay is not counted again in later ticks. The first deadline is set
  // before Run, so time Run spends before returning adds to the first tick.
  Clock::time_point expected = Clock::now() + std::chrono::milliseconds(10);
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    late.push_back(
        std::max(0.0, std::chrono::duration<double, std::milli>(now - expected).count()));
    expected = now + std::chrono::milliseconds(10);
  });
  bool done = false;
  const Clock::time_point began = Clock::now();
  window.Run(gui::Command::Encrypt, [&done] { done = true; });
  tick.start(10);
  while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double seconds = MillisecondsSince(began) / 1000.0;
  tick.stop();
  std::sort(late.begin(), late.end());
  // Index size*99/100: with 250 ticks it is element 247 of the sorted list.
  const double p99 = late.empty() ? 0 : late[late.size() * 99 / 100];
  std::printf("encrypt_seconds %.2f ticks %zu late_max_ms %.1f late_p99_ms %.1f\n", seconds,
              late.size(), late.empty() ? 0 : late.back(), p99);
  std::error_code ec;
  fs::remove(file, ec);
  // The error_code overloads keep a missing input or .zqf output from throwing.
  fs::remove(fs::path(file.string() + ".zqf"), ec);
  return 0;
}

}  // namespace
}  // namespace sorvane

int main(int argc, char** argv) {
  // Overwrite is off, so a platform chosen by the caller is kept.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_desktop prepare|start|latency DIR [BYTES]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path dir = argv[2];
  if (mode == "prepare") {
    const char* count = std::getenv("RECIPIENTS");
    // prepare runs without a QApplication; RECIPIENTS is read with atoi, defaulting to 1000.
    return sorvane::Prepare(dir, count ? std::atoi(count) : 1000);
  }
  QApplication application(argc, argv);
  if (mode == "start") return sorvane::Start(dir);
  // latency needs exactly four arguments; a BYTES value that strtoull cannot read becomes 0,
  // giving an empty file.
  if (mode == "latency" && argc == 4)
    return sorvane::Latency(dir, std::strtoull(argv[3], nullptr, 10));
  std::fprintf(stderr, "usage: bench_desktop prepare|start|latency DIR [BYTES]\n");
  return 2;
}
