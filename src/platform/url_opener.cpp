#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <utility>

#include "platform/log.h"

extern char** environ;

namespace tintaro::url {
// Starts xdg-open detached (it returns once the browser is asked), without a shell, so the
// address is never read as a command.
bool SystemOpen(const std::string& address) {
  pid_t pid = 0;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (error != 0) {
    Log::Error("[Url] Cannot open " + address + ": xdg-open could not be started");
    return false;
  }
  // xdg-open hands over to the browser and ends; reap it so no zombie is left.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tintaro::url
