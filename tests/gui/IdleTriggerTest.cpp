/*
 * Checks CheckIdle, which turns the settings, the current time, the time of the last input and two
 * flags into an IdleAction, and the per-second delay drawn by IdleJitterSeconds. Watching builds
 * settings that have both required switches on.
 */
#include <gtest/gtest.h>

#include "gui/app/IdleTrigger.h"

namespace sorvane::gui {
namespace {

// Both useTimer and encAndDec are set because clearing either one alone already stops every
// action; timeForTimer is in minutes.
Settings Watching(int64_t minutes) {
  Settings settings;
  settings.useTimer = 1;
  settings.encAndDec = 1;
  settings.timeForTimer = minutes;
  return settings;
}

TEST(IdleTrigger, FiveMinutesTriggerBetween300And329SecondsAfterTheLastInput) {
  // A fixed last input keeps the run repeatable. The draw depends on the current time, so it is
  // recomputed for each second. For example, if the draw at 310 s is 12, then 310 < 312 and
  // nothing happens yet.
  const std::time_t last = 1'780'000'000;
  // Every draw lies in 0..29, and the first second that triggers is 300 + the draw.
  for (std::time_t elapsed = 0; elapsed < 360; ++elapsed) {
    const IdleAction action = CheckIdle(Watching(5), last + elapsed, last, false, false);
    if (elapsed < 300) {
      EXPECT_EQ(action, IdleAction::Nothing) << elapsed;
    } else if (elapsed >= 330) {
      EXPECT_EQ(action, IdleAction::CloseMainWindow) << elapsed;
    } else {
      EXPECT_EQ(action == IdleAction::CloseMainWindow,
                elapsed >= 300 + IdleJitterSeconds(last + elapsed))
          << elapsed;
    }
  }
}

TEST(IdleTrigger, NeverWithoutBothSettingsNorWhileRunningAndTheMiniWindowEncryptsInPlace) {
  const std::time_t last = 1'780'000'000;
  const std::time_t late = last + 3600;
  Settings noFolder = Watching(1);
  noFolder.encAndDec = 0;
  Settings noTimer = Watching(1);
  noTimer.useTimer = 0;
  EXPECT_EQ(CheckIdle(noFolder, late, last, false, false), IdleAction::Nothing);
  EXPECT_EQ(CheckIdle(noTimer, late, last, false, false), IdleAction::Nothing);
  // With the fourth argument set, the action becomes encrypting the watched folder in place of
  // closing the window, but only while the third argument is clear.
  EXPECT_EQ(CheckIdle(Watching(1), late, last, true, true), IdleAction::Nothing);
  EXPECT_EQ(CheckIdle(Watching(1), late, last, false, true), IdleAction::EncryptWatchedFolder);
  // Input "after" now (a clock set back) counts as no idle time.
  EXPECT_EQ(CheckIdle(Watching(1), last, late, false, false), IdleAction::Nothing);
}

}  // namespace
}  // namespace sorvane::gui
