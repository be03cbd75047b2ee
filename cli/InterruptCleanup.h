#pragma once
// When sorvane-cli is interrupted (Ctrl-C, or ended by SIGTERM or SIGHUP) in the middle of a
// container or plaintext being written, the half-written staged file is removed before the
// program ends when it has a name in its folder (an unnamed one goes with the process anyway);
// the files the user had are never touched by it.

namespace sorvane::cli {

void InstallInterruptCleanup();

}  // namespace sorvane::cli
