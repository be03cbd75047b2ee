#pragma once
// Permission refusals as an ordinary user sees them. Root may read and remove anything, so a
// test that needs EACCES runs the step in a child process that has given up root.

#include <sys/types.h>

#include <functional>

namespace sorvane::test {

// The user id the step runs as: the caller's own when it is not root, else "nobody".
uid_t OtherUserId();

// Runs step in a child process as OtherUserId() and returns its result (0-99); the child exits
// with it. -1 when the child could not be started, could not drop root or did not exit.
int RunAsOtherUser(const std::function<int()>& step);

}  // namespace sorvane::test
