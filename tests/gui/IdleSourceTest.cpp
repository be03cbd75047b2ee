#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QResizeEvent>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "gui/platform/IdleSource.h"
#include "tests/support/FakeClock.h"

namespace sorvane::gui {
namespace {

TEST(IdleSource, EveryKindOfUserInputMovesTheLastInputAndNothingElseDoes) {
  test::FakeClock clock;
  QWidget window;
  // Touch reaches widgets that take touch events (others get mouse events made from it).
  window.setAttribute(Qt::WA_AcceptTouchEvents);
  CIdleSource idle;
  const std::time_t start = clock.Now();
  EXPECT_EQ(idle.LastInput(), start);
  clock.Advance(300);
  EXPECT_EQ(idle.LastInput(), start) << "time alone is no input";

  static QPointingDevice* touchScreen = QTest::createTouchDevice();
  const QPointF at(5, 5);
  const struct {
    const char* name;
    std::function<std::unique_ptr<QEvent>()> make;
    bool input;
  } cases[] = {
      {"key press",
       [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier); },
       true},
      {"key release",
       [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier); },
       false},
      {"mouse press",
       [&] {
         return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                              Qt::LeftButton, Qt::NoModifier);
       },
       true},
      {"mouse move",
       [&] {
         return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton,
                                              Qt::NoModifier);
       },
       true},
      {"wheel",
       [&] {
         return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton,
                                              Qt::NoModifier, Qt::NoScrollPhase, false);
       },
       true},
      {"touch",
       [] {
         QEventPoint point(1, QEventPoint::Pressed, QPointF(5, 5), QPointF(5, 5));
         return std::make_unique<QTouchEvent>(QEvent::TouchBegin, touchScreen, Qt::NoModifier,
                                              QList<QEventPoint>{point});
       },
       true},
      {"resize", [] { return std::make_unique<QResizeEvent>(QSize(10, 10), QSize(5, 5)); }, false},
  };
  for (const auto& c : cases) {
    const std::time_t before = idle.LastInput();
    clock.Advance(60);
    auto event = c.make();
    QCoreApplication::sendEvent(&window, event.get());
    EXPECT_EQ(idle.LastInput(), c.input ? clock.Now() : before) << c.name;
  }
}

// In an X11 session the session's idle time counts: without any input to the program, the
// last input follows the clock as long as the display reports recent input. The test program
// runs this test again on a virtual X server.
TEST(IdleSource, OnX11TheSessionIdleTimeCounts) {
  if (std::getenv("SORVANE_TEST_ON_XVFB") == nullptr) {
    if (QProcess::execute("sh", {"-c", "command -v xvfb-run >/dev/null"}) != 0) {
      GTEST_SKIP() << "xvfb-run is not installed";
    }
    QProcess onX;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SORVANE_TEST_ON_XVFB", "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    onX.setProcessEnvironment(environment);
    onX.start("xvfb-run", {"-a", QCoreApplication::applicationFilePath(),
                           "--gtest_filter=IdleSource.OnX11TheSessionIdleTimeCounts"});
    ASSERT_TRUE(onX.waitForFinished(120000));
    EXPECT_EQ(onX.exitCode(), 0) << onX.readAllStandardOutput().toStdString()
                                 << onX.readAllStandardError().toStdString();
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  test::FakeClock clock;
  CIdleSource idle;
  ASSERT_TRUE(idle.SeesSessionInput());
  const std::time_t start = clock.Now();
  // The virtual server has just started, so its last input lies seconds back; an hour of the
  // program's clock later it still says so.
  clock.Advance(3600);
  EXPECT_GE(idle.LastInput(), start + 3600 - 120);
}

}  // namespace
}  // namespace sorvane::gui
