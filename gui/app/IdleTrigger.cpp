/*
 * Decides, on each timer check, whether idle re-encryption is due, from the settings, the clock
 * and the last input time. The generator is reseeded with now, so calls within the same second get
 * the same jitter.
 */
#include "gui/app/IdleTrigger.h"

#include <cstdlib>

namespace sorvane::gui {

int IdleJitterSeconds(std::time_t now) {
  std::srand(static_cast<unsigned>(now));
  return std::rand() % 30;
}

IdleAction CheckIdle(const Settings& settings, std::time_t now, std::time_t lastInput,
                     bool encryptionRunning, bool miniWindowVisible) {
  if (settings.useTimer != 1 || settings.encAndDec != 1) return IdleAction::Nothing;
  const int64_t elapsed = static_cast<int64_t>(now) - static_cast<int64_t>(lastInput);
  // A last input at or after now, such as after the clock moved back, never triggers.
  if (elapsed <= 0) return IdleAction::Nothing;
  // Example: TimeForTimer 5 and jitter 12 give 312 seconds, so 311 seconds idle returns Nothing.
  const int64_t threshold = IdleJitterSeconds(now) + settings.timeForTimer * 60;
  if (elapsed < threshold || encryptionRunning) return IdleAction::Nothing;
  return miniWindowVisible ? IdleAction::EncryptWatchedFolder : IdleAction::CloseMainWindow;
}

}  // namespace sorvane::gui
