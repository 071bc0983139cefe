/*
 * Reads the stop signals as data from a descriptor and turns them into Engine::Quit. Install
 * blocks the signals and opens the signalfd, Watch polls it through Take in the engine's input
 * stage, and the destructor puts back the saved state.
 */
#include "platform/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log.h"
#include "platform/scene.h"

namespace tintaro {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals)
    sigaddset(&set, signal);
  return set;
}

}  // namespace

std::unique_ptr<StopSignals> StopSignals::Install(std::string* error) {
  const sigset_t set = StopSet();
  sigset_t previous;
  // Blocking comes first: a signal that is not blocked would take its normal action instead of
  // waiting for the descriptor.
  if (pthread_sigmask(SIG_BLOCK, &set, &previous) != 0) {
    if (error) *error = std::string("cannot block the stop signals: ") + std::strerror(errno);
    return nullptr;
  }
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::string("cannot read the stop signals: ") + std::strerror(errno);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return nullptr;
  }
  return std::unique_ptr<StopSignals>(new StopSignals(fd, previous));
}

StopSignals::StopSignals(int fd, const sigset_t& previousMask)
    : fd_(fd), previousMask_(previousMask) {
  // A null new action makes sigaction only report the current one. The count 3 must match kSignals
  // and previousActions_.
  for (int i = 0; i < 3; ++i)
    sigaction(kSignals[i], nullptr, &previousActions_[i]);
}

StopSignals::~StopSignals() {
  if (fd_ >= 0) ::close(fd_);
  // The actions return before the mask, so a signal still pending meets its earlier action once
  // unblocked.
  for (int i = 0; i < 3; ++i)
    sigaction(kSignals[i], &previousActions_[i], nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

int StopSignals::Take() {
  signalfd_siginfo info{};
  // The descriptor does not block, so with nothing pending the read fails at once and the answer
  // is 0.
  if (fd_ < 0 || ::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  if (!received_) {
    received_ = true;
    // From now on the stop is under way: another signal takes its default action (the process
    // ends) instead of waiting for the stop to finish.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
      sigaction(signal, &action, nullptr);
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
  return static_cast<int>(info.ssi_signo);
}

std::uint64_t StopSignals::Watch(Engine& engine) {
  // The hook keeps `this`, so this object must outlive the hook.
  return engine.AddHook(FrameStage::Input, [this, &engine] {
    if (const int signal = Take()) {
      Log::Info(std::string("[App] Stopping on SIG") + sigabbrev_np(signal) + ": saving first.");
      engine.Quit();
    }
  });
}

}  // namespace tintaro
