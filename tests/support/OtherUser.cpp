/*
 * Runs a test step in a forked child that first gives up root, and carries the step's result back
 * through the exit status.
 */
#include "tests/support/OtherUser.h"

#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::test {

// 65534 is the id the header calls "nobody".
uid_t OtherUserId() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }

int RunAsOtherUser(const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const uid_t user = OtherUserId();
    // setgid comes before setuid because a process that has dropped root can no longer change its
    // group; failing either exits with 100.
    if (::geteuid() == 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(100);
    const int result = step();
    ::_exit(result >= 0 && result < 100 ? result : 101);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  // Exit codes of 100 and above mean the child itself failed, so they become -1.
  return WEXITSTATUS(status) < 100 ? WEXITSTATUS(status) : -1;
}

}  // namespace sorvane::test
