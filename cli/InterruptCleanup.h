#pragma once
// When sorvane-cli is interrupted (Ctrl-C, or ended by SIGTERM or SIGHUP) in the middle of a
// container or plaintext being written, the half-written temporary file is removed before the
// program ends; the files the user had are never touched by it.

namespace sorvane::cli {

void InstallInterruptCleanup();

}  // namespace sorvane::cli
