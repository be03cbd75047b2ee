#include "cli/InterruptCleanup.h"

#include <signal.h>
#include <unistd.h>

#include "cli/ScratchFolder.h"
#include "core/container/PendingOutput.h"

namespace sorvane::cli {
namespace {

volatile sig_atomic_t g_errorIsTerminal = 0;

void OnInterrupt(int signalNumber) {
  CPendingOutput::RemoveAllTemporaryFiles();
  CScratchFolder::RemoveForSignal();
  if (g_errorIsTerminal) {
    // End the progress line the terminal may be showing.
    const ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
  }
  // End the way the signal would have ended the program, so the caller sees it.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

// A write to a pipe whose reader has ended then fails with EPIPE instead of ending the
// program on the spot: the command tells so and cleans up. A handler (unlike ignoring the
// signal) is reset by exec, so programs started from here get the usual SIGPIPE.
volatile sig_atomic_t g_brokenPipe = 0;

void OnBrokenPipe(int) { g_brokenPipe = 1; }

}  // namespace

bool BrokenPipeSeen() { return g_brokenPipe != 0; }

void InstallInterruptCleanup() {
  g_errorIsTerminal = ::isatty(STDERR_FILENO) ? 1 : 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signalNumber, &action, nullptr);
  struct sigaction pipeAction {};
  pipeAction.sa_handler = OnBrokenPipe;
  sigemptyset(&pipeAction.sa_mask);
  pipeAction.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &pipeAction, nullptr);
}

}  // namespace sorvane::cli
