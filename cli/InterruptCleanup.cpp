#include "cli/InterruptCleanup.h"

#include <signal.h>
#include <unistd.h>

#include "core/container/PendingOutput.h"

namespace sorvane::cli {
namespace {

volatile sig_atomic_t g_errorIsTerminal = 0;

void OnInterrupt(int signalNumber) {
  CPendingOutput::RemoveAllTemporaryFiles();
  if (g_errorIsTerminal) {
    // End the progress line the terminal may be showing.
    const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
  }
  // End the way the signal would have ended the program, so the caller sees it.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

void InstallInterruptCleanup() {
  g_errorIsTerminal = ::isatty(STDERR_FILENO) ? 1 : 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace sorvane::cli
