#pragma once
// Starting the desktop helpers (mail program, browser) as child processes, without a shell.

#include <string>
#include <vector>

namespace sorvane {

// Exit status of a helper run to its end. kNotStarted: the program could not be started
// (missing, not executable); a program killed by a signal gives 128 + the signal number.
constexpr int kNotStarted = -1;

// Runs argv[0] (looked up in PATH) with the given arguments, standard input from /dev/null,
// and waits for it to end.
int RunAndWait(const std::vector<std::string>& argv);

// Starts argv[0] detached (it outlives the call and is not waited for). false when it could
// not be started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace sorvane
