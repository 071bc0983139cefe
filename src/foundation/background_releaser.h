// Frees large objects on a thread of its own, so that the thread that lets go of them (the main
// thread, mid-frame) does not pay for giving their memory back. Dispose() takes a reference; the
// releaser's thread drops it. Only for objects whose destruction frees memory and touches nothing
// else: their destructors run on the releaser's thread.
// Threads: Dispose, Flush, Disposed and QuietAfterRelease from any thread. The thread starts with
// the first Dispose; the destructor frees what is still queued and joins it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tintaro {

class BackgroundReleaser {
 public:
  BackgroundReleaser() = default;
  BackgroundReleaser(const BackgroundReleaser&) = delete;
  BackgroundReleaser& operator=(const BackgroundReleaser&) = delete;
  ~BackgroundReleaser();

  // Hands over a reference; when it was the last, the object is destroyed on the releaser's
  // thread. Frees inline when the thread cannot be started.
  void Dispose(std::shared_ptr<const void> object);
  // Blocks until everything handed over so far has been dropped (tests, benchmarks, shutdown).
  void Flush();
  // How many references have been dropped so far.
  std::size_t Disposed() const;
  // True once after references were dropped and nothing was handed over or dropped for `quiet`
  // before `now`: a moment to give the freed memory back to the system (App does).
  bool QuietAfterRelease(std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration quiet);

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<std::shared_ptr<const void>> queue_;
  std::size_t handedOver_ = 0;
  std::size_t disposed_ = 0;
  bool droppedSinceQuiet_ = false;
  std::chrono::steady_clock::time_point lastActivity_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tintaro
