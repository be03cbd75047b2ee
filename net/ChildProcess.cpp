#include "net/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace sorvane {
namespace {

class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_) posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

// Spawns argv with stdin from /dev/null; the child gets default signal handling and a clean
// signal mask. Returns the pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, bool newSession) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return -1;
  if (posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0) return -1;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (newSession) flags = static_cast<short>(flags | POSIX_SPAWN_SETSID);
  posix_spawnattr_setsigmask(attributes.get(), &none);
  posix_spawnattr_setsigdefault(attributes.get(), &all);
  posix_spawnattr_setflags(attributes.get(), flags);

  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ) != 0)
    return -1;
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) == pid) break;
    if (errno != EINTR) return kNotStarted;
  }
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    // 127 is what a failed exec reports where the C library cannot tell the parent directly.
    return code == 127 ? kNotStarted : code;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kNotStarted;
}

}  // namespace

int RunAndWait(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, false);
  if (pid < 0) return kNotStarted;
  return WaitFor(pid);
}

bool StartDetached(const std::vector<std::string>& argv) {
  // A short-lived intermediate process starts the program in its own session and ends at
  // once, so the program is adopted by init and never left as a zombie of ours.
  std::vector<std::string> wrapper = {"/bin/sh", "-c",
                                      "command -v \"$1\" >/dev/null 2>&1 || exit 127; "
                                      "\"$@\" >/dev/null 2>&1 & exit 0",
                                      "sh"};
  wrapper.insert(wrapper.end(), argv.begin(), argv.end());
  const pid_t pid = Spawn(wrapper, true);
  if (pid < 0) return false;
  return WaitFor(pid) == 0;
}

}  // namespace sorvane
