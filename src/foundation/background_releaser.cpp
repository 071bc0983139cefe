#include "foundation/background_releaser.h"

#include <system_error>
#include <utility>

#include "platform/log.h"
#include "platform/thread_priority.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace tintaro {

BackgroundReleaser::~BackgroundReleaser() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Without a thread, anything left is freed here.
  queue_.clear();
}

void BackgroundReleaser::Dispose(std::shared_ptr<const void> object) {
  if (!object) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !stopping_) {
    try {
      thread_ = std::thread([this] {
        LowerThisThreadsPriority();
        Run();
      });
    } catch (const std::system_error& e) {
      Log::Warning(std::string("[BackgroundReleaser] no thread, freeing inline: ") + e.what());
      stopping_ = true;
    }
  }
  if (!thread_.joinable()) {
    lock.unlock();
    object.reset();
    lock.lock();
    ++handedOver_;
    ++disposed_;
    droppedSinceQuiet_ = true;
    lastActivity_ = std::chrono::steady_clock::now();
    drained_.notify_all();
    return;
  }
  queue_.push_back(std::move(object));
  ++handedOver_;
  lastActivity_ = std::chrono::steady_clock::now();
  lock.unlock();
  wake_.notify_one();
}

void BackgroundReleaser::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  drained_.wait(lock, [this] { return disposed_ == handedOver_; });
}

std::size_t BackgroundReleaser::Disposed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return disposed_;
}

bool BackgroundReleaser::QuietAfterRelease(std::chrono::steady_clock::time_point now,
                                           std::chrono::steady_clock::duration quiet) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!droppedSinceQuiet_ || disposed_ != handedOver_ || now - lastActivity_ < quiet) return false;
  droppedSinceQuiet_ = false;
  return true;
}

void BackgroundReleaser::Run() {
#ifdef __linux__
  // Runs only when a core is otherwise idle (it still gets a small share on a busy one): waking
  // the releaser must not take the core from the frame that let go, or on one core the free would
  // run right there after all.
  sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
#endif
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    std::shared_ptr<const void> object = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    object.reset();
    lock.lock();
    ++disposed_;
    droppedSinceQuiet_ = true;
    lastActivity_ = std::chrono::steady_clock::now();
    drained_.notify_all();
  }
}

}  // namespace tintaro
