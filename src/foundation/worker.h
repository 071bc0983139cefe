// A job on a thread of its own: Begin() once, then DoWork() until a stop is asked for, then it
// reports that it has stopped. The main thread polls Stopped() or hands the worker to a
// WorkerBehaviour. An exception thrown by Begin() or DoWork() stops the worker and is kept as its
// Error(), so a failed job still reports Stopped() instead of hanging its waiters.
//
// Threads: Stop(), Stopping(), Stopped(), Progress(), Failed() and Error() from any thread;
// Begin(), DoWork() and OnStopped on the worker's thread. Result fields written by DoWork() may be
// read once Stopped() was seen true.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tintaro {

class Worker : public std::enable_shared_from_this<Worker> {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  virtual ~Worker() = default;

  // Starts the thread and returns at once. The worker must be owned by a std::shared_ptr: the
  // thread keeps it alive until the job has stopped. A worker is started once.
  virtual void StartWorker();
  // Asks the loop to end after the current step.
  void Stop();
  bool Stopping() const;
  bool Stopped() const;
  float Progress() const;
  void SetProgress(float progress);
  // Whether Begin() or DoWork() threw; the message of what it threw.
  bool Failed() const;
  std::string Error() const;
  // Blocks until Stopped() or the timeout; true when stopped. For shutdown and tests.
  bool WaitStopped(std::chrono::milliseconds timeout) const;

  // Called on the worker's thread after it stopped, outside the locks; must not touch the scene.
  std::function<void()> OnStopped;

 protected:
  // One work step; a job done in one step calls Stop() at its end.
  virtual void DoWork() = 0;
  // One-time set-up on the worker's thread, before the first step.
  virtual void Begin() = 0;
  virtual void SetStopped();

 private:
  void Run();

  mutable std::mutex stopLock_;  // guards stopping_, stopped_, error_
  mutable std::mutex progressLock_;
  mutable std::condition_variable stoppedSignal_;
  bool stopping_ = false;
  bool stopped_ = false;
  bool failed_ = false;
  std::string error_;
  float progress_ = 0;
};

}  // namespace tintaro
