#pragma once
// Runs sorvane-cli as a program, the way a script would: standard input from a file
// (/dev/null by default, so the program sees no terminal), standard output and error collected
// through files in a scratch folder, and the environment of the tests with the changes asked.

#include <map>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace sorvane::test {

struct CliRun {
  int exitCode = -1;      // -1 when the program did not end normally
  int endedBySignal = 0;  // the signal that ended it, 0 when it ended normally
  std::string out;
  std::string err;
};

struct CliLaunch {
  std::string stdinFile = "/dev/null";
  std::map<std::string, std::string> setVariables;  // replace any inherited value
  std::vector<std::string> removedVariables;
  // A program (found on PATH) and its arguments that run the tool, e.g. a tracer; empty runs
  // the tool itself.
  std::vector<std::string> wrapper;
};

CliRun RunCli(const std::vector<std::string>& args, const TempDir& scratch,
              const CliLaunch& launch = {});
// RunCli in two steps, for tests that act while the program runs: StartCli returns the process
// id (-1, with a test failure, when the program cannot be started); WaitCli waits for its end.
int StartCli(const std::vector<std::string>& args, const TempDir& scratch,
             const CliLaunch& launch = {});
CliRun WaitCli(int pid, const TempDir& scratch);

// The environment of this process with launch's changes, as "NAME=value" strings.
std::vector<std::string> ChildEnvironment(const CliLaunch& launch);

// Runs the program in English with args and expects a refusal: exit code exitCode, errorPart
// in standard error, nothing on standard output.
void ExpectRefusal(const std::vector<std::string>& args, const TempDir& scratch, int exitCode,
                   const std::string& errorPart);

bool Contains(const std::string& text, const std::string& part);
// The text's lines without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace sorvane::test
