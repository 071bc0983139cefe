/*
 * Runs a job on a detached thread and lets other threads follow it through state guarded by
 * mutexes. Run calls Begin, repeats DoWork until stopping_ is set, records a failure if there was
 * one and ends in SetStopped, which wakes WaitStopped and then calls OnStopped.
 */
#include "foundation/worker.h"

#include <condition_variable>
#include <exception>
#include <thread>

#include "platform/log.h"
#include "platform/thread_priority.h"

namespace tintaro {

void Worker::StartWorker() {
  // The thread owns a reference, so dropping the worker on the main thread while it runs is safe.
  std::thread([self = shared_from_this()] {
    LowerThisThreadsPriority();
    self->Run();
  }).detach();
}

void Worker::Stop() {
  std::lock_guard lock(stopLock_);
  stopping_ = true;
}

bool Worker::Stopping() const {
  std::lock_guard lock(stopLock_);
  return stopping_;
}

bool Worker::Stopped() const {
  std::lock_guard lock(stopLock_);
  return stopped_;
}

float Worker::Progress() const {
  std::lock_guard lock(progressLock_);
  return progress_;
}

void Worker::SetProgress(float progress) {
  std::lock_guard lock(progressLock_);
  progress_ = progress;
}

bool Worker::Failed() const {
  std::lock_guard lock(stopLock_);
  return failed_;
}

std::string Worker::Error() const {
  std::lock_guard lock(stopLock_);
  return error_;
}

bool Worker::WaitStopped(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(stopLock_);
  // The predicate covers a job that stopped before the wait began, and spurious wake-ups.
  return stoppedSignal_.wait_for(lock, timeout, [this] { return stopped_; });
}

void Worker::SetStopped() {
  {
    std::lock_guard lock(stopLock_);
    stopped_ = true;
  }
  stoppedSignal_.notify_all();
  if (OnStopped) OnStopped();
}

void Worker::Run() {
  std::string error;
  try {
    Begin();
    while (!Stopping())
      DoWork();
  } catch (const std::exception& e) {
    error = e.what();
    // An empty message would pass for success below, so it is replaced by a text.
    if (error.empty()) error = "unknown error";
  } catch (...) {
    error = "unknown error";
  }
  if (!error.empty()) {
    {
      // The failure is stored before SetStopped, so a thread that sees Stopped() true also sees
      // the final Failed() and Error().
      std::lock_guard lock(stopLock_);
      failed_ = true;
      stopping_ = true;
      error_ = error;
    }
    Log::Error("[Worker] The job failed: " + error);
  }
  SetStopped();
}

}  // namespace tintaro
