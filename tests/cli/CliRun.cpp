/*
 * Launches the command-line binary as a child process with posix_spawnp and collects what it
 * printed. ChildEnvironment builds the child's environment from this process's, StartCli starts
 * the child with standard input from a chosen file and standard output and error sent to
 * stdout.txt and stderr.txt in a scratch folder, and WaitCli waits for the child and reads those
 * two files back into a CliRun. StartCli and WaitCli must be called in that order with the same
 * scratch folder; RunCli chains them. ExpectRefusal, Contains and Lines are text helpers for
 * checking a run.
 */
#include "tests/cli/CliRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

// The process environment, read entry by entry so the child can inherit it with changes.
extern char** environ;

namespace sorvane::test {

std::vector<std::string> ChildEnvironment(const CliLaunch& launch) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // The name is the text before the first '='. An entry without '=' gets npos from find, so
    // substr keeps the whole entry as its name.
    const std::string name = entry.substr(0, entry.find('='));
    const bool removed = std::find(launch.removedVariables.begin(), launch.removedVariables.end(),
                                   name) != launch.removedVariables.end();
    // An inherited entry whose name is in setVariables is dropped here, so each set name appears
    // only once, with its new value appended below.
    if (!removed && launch.setVariables.count(name) == 0) entries.push_back(entry);
  }
  // Set variables are appended after the filtering. A name that is both removed and set therefore
  // still reaches the child with the set value.
  for (const auto& [name, value] : launch.setVariables) entries.push_back(name + "=" + value);
  return entries;
}

int StartCli(const std::vector<std::string>& args, const TempDir& scratch,
             const CliLaunch& launch) {
  // With a wrapper, argv[0] is the wrapper program and the binary becomes one of its arguments;
  // posix_spawnp looks argv[0] up on PATH.
  std::vector<std::string> argvStrings = launch.wrapper;
  argvStrings.push_back(SORVANE_CLI_BINARY);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argvStrings, which must stay unchanged until posix_spawnp has copied
  // the arguments.
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = ChildEnvironment(launch);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  // The names are fixed, so each run in the same scratch folder truncates the files of the run
  // before it; WaitCli reads them back by the same names.
  const std::string outPath = (scratch / "stdout.txt").string();
  const std::string errPath = (scratch / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, launch.stdinFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The -1 goes on to WaitCli, which then returns a default CliRun.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argvStrings.front();
    return -1;
  }
  return pid;
}

CliRun WaitCli(int pid, const TempDir& scratch) {
  CliRun run;
  // A pid below zero gives exitCode -1, endedBySignal 0 and empty output.
  if (pid < 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gets exitCode -1 and its signal number. A child that exited gets
  // its status and endedBySignal 0.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.endedBySignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const std::vector<uint8_t> out = ReadAll(scratch / "stdout.txt");
  const std::vector<uint8_t> err = ReadAll(scratch / "stderr.txt");
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

CliRun RunCli(const std::vector<std::string>& args, const TempDir& scratch,
              const CliLaunch& launch) {
  return WaitCli(StartCli(args, scratch, launch), scratch);
}

void ExpectRefusal(const std::vector<std::string>& args, const TempDir& scratch, int exitCode,
                   const std::string& errorPart) {
  // The --lang option goes in front of the caller's arguments, so that errorPart can be matched
  // against English messages.
  std::vector<std::string> all{"--lang", "en"};
  all.insert(all.end(), args.begin(), args.end());
  const CliRun run = RunCli(all, scratch);
  std::string shown;
  for (const auto& a : all) shown += a + " ";
  EXPECT_EQ(run.exitCode, exitCode) << shown << "\n" << run.err;
  EXPECT_TRUE(Contains(run.err, errorPart)) << shown << "\n" << run.err;
  EXPECT_TRUE(run.out.empty()) << shown << "\n" << run.out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // When no newline is left, end is npos and substr takes the rest. For example, "a\nb" gives
    // "a" and "b", "a\n" gives only "a", "\n\n" gives two empty lines, and "" gives none.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace sorvane::test
