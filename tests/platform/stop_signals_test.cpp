// The stop signals: a signal sent to the process is read once by Take, after which the signals
// have their default action again; the destructor gives back what was there before.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace tintaro {
namespace {

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(StopSignals, EachSignalIsReadOnceAndTheFirstRestoresTheDefaultAction) {
  // A handler of the test's own, to see that it comes back.
  struct sigaction own {};
  own.sa_handler = [](int) {};
  struct sigaction before {};
  sigaction(SIGHUP, &own, &before);
  {
    std::unique_ptr<StopSignals> signals = StopSignals::Install();
    ASSERT_NE(signals, nullptr);
    EXPECT_TRUE(Blocked(SIGTERM));
    EXPECT_EQ(signals->Take(), 0);
    ASSERT_EQ(raise(SIGHUP), 0);  // to this thread, which blocks it
    EXPECT_EQ(signals->Take(), SIGHUP);
    EXPECT_EQ(signals->Take(), 0);
    // The stop is under way: a second signal would end the process.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    EXPECT_FALSE(Blocked(SIGTERM));
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, own.sa_handler);
  EXPECT_FALSE(Blocked(SIGHUP));
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace tintaro
