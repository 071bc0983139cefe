// Runs a write in a child process that the kernel kills in the middle of it: the child may write
// files of at most `limitBytes`, and the write that passes the limit ends the process with SIGXFSZ.
// Deterministic, unlike a kill sent at a random time.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tintaro::testing {

// True when the child died of SIGXFSZ while running `write`.
inline bool KilledDuringWrite(const std::function<void()>& write, rlim_t limitBytes) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    rlimit size{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::signal(SIGXFSZ, SIG_DFL);
    write();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

}  // namespace tintaro::testing
