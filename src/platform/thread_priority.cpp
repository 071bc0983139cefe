#include "platform/thread_priority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tintaro {

void LowerThisThreadsPriority() {
#if defined(__linux__)
  // Linux keeps a nice value per thread: the thread's id names it alone. A refusal (a policy
  // that forbids it) leaves the thread as it was.
  constexpr int kBackgroundNice = 10;
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, thread, kBackgroundNice);
#endif
}

}  // namespace tintaro
