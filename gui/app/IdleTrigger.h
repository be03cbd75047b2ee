#pragma once
// When the watched folder is encrypted again after a time without user input: only with
// "UseTimer" and "EncAndDec" both 1, once the time since the last input reaches "TimeForTimer"
// minutes plus a pseudo-random 0..29 seconds drawn on every check, and never while such an
// encryption is already running.

#include <ctime>

#include "settings/Settings.h"

namespace sorvane::gui {

enum class IdleAction {
  Nothing,
  CloseMainWindow,       // no mini window: the exit processing encrypts the folder
  EncryptWatchedFolder,  // the mini window stays: the folder is encrypted in place
};

// The extra seconds drawn for the check at now (the C library's generator seeded with now).
int IdleJitterSeconds(std::time_t now);

IdleAction CheckIdle(const Settings& settings, std::time_t now, std::time_t lastInput,
                     bool encryptionRunning, bool miniWindowVisible);

}  // namespace sorvane::gui
