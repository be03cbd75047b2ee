#pragma once
// When sorvane-cli is interrupted (Ctrl-C, or ended by SIGTERM or SIGHUP) in the middle of a
// container or plaintext being written, the half-written staged file is removed before the
// program ends when it has a name in its folder (an unnamed one goes with the process anyway);
// the files the user had are never touched by it. The private scratch folder of a command that
// reads standard input or holds its result back (CScratchFolder) is removed as well. A pipe on
// standard output that its reader closed early makes writes fail with EPIPE rather than end
// the program, so that the command can say so and clean up.

namespace sorvane::cli {

void InstallInterruptCleanup();
// Whether a write went to a pipe whose reader had ended (SIGPIPE came) since the start.
bool BrokenPipeSeen();

}  // namespace sorvane::cli
