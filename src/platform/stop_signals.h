// Turns SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C, a closed terminal) into the same
// orderly stop as quitting. The signals are blocked and read from a signalfd by the frame loop, so
// no handler and no global state is involved. After the first signal they get their default action
// back: a second one during the stop ends the process at once. Main thread only; install before
// any other thread starts, so every thread inherits the blocked mask.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <signal.h>

namespace tintaro {

class Engine;

class StopSignals {
 public:
  // Blocks the three signals and opens the descriptor that reads them; null with the reason when
  // the system refuses.
  static std::unique_ptr<StopSignals> Install(std::string* error = nullptr);
  // Closes the descriptor and gives back the mask and actions found at Install.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The number of a signal received since the last call, or 0. The first one received restores
  // the signals' default actions and unblocks them.
  int Take();
  // Quits `engine` (its main loop then shuts it down, saves written) on a signal, checked each
  // frame before input; the handle is the engine's hook.
  std::uint64_t Watch(Engine& engine);

 private:
  StopSignals(int fd, const sigset_t& previousMask);

  int fd_ = -1;
  sigset_t previousMask_{};
  struct sigaction previousActions_[3]{};
  bool received_ = false;
};

}  // namespace tintaro
