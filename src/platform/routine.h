// Frame routines: C++20 coroutines that wait across frames, owned by a component and resumed by
// the engine's frame loop (see scene.h for where in the frame each kind of wait resumes).
// Main thread only.
//
//   Routine Blink(Image& image) {
//     while (true) {
//       co_await WaitForSeconds(0.5);
//       image.SetEnabled(!image.Enabled());
//     }
//   }
//   StartRoutine(Blink(image));
//
// A routine awaits another routine with `co_await Other();`, which runs it to its end in place.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tintaro {

class RoutineScheduler;

struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace routine_detail {

enum class Wait { None, NextFrame, ScaledTime, RealTime, EndOfFrame, Condition };

// One started routine: the outermost coroutine and the innermost one currently waiting.
struct State {
  RoutineScheduler* scheduler = nullptr;
  std::uint64_t id = 0;
  const void* owner = nullptr;
  std::coroutine_handle<> top;
  std::coroutine_handle<> leaf;
  Wait wait = Wait::None;
  std::int64_t afterFrame = 0;  // resume only in a later frame than this one
  double until = 0;
  std::function<bool()> condition;
  bool running = false;
  bool finished = false;
  bool stopRequested = false;
};

}  // namespace routine_detail

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle handle) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    routine_detail::State* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  // Hands the coroutine frame over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();
  };
  Awaiter operator co_await() && { return Awaiter{handle_}; }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Waits until the routine stage of the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

// Waits until `seconds` of scaled game time have passed (at least one frame).
struct WaitForSeconds {
  double seconds;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

// Waits until `seconds` of real time have passed, whatever the time scale (at least one frame).
struct WaitForSecondsRealtime {
  double seconds;
  explicit WaitForSecondsRealtime(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

// Waits until the end of the current frame, after rendering.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const;
  void await_resume() const noexcept {}
};

// Waits until `condition` is true; it is tested once per frame in the routine stage, first in the
// next frame.
// With g++ 12, a lambda temporary written inside the co_await expression must capture nothing that
// has a destructor (capture by reference, or name the std::function first): g++ 12 destroys such
// temporaries twice, so a captured shared_ptr is released one time too many.
struct WaitUntil {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle);
  void await_resume() const noexcept {}
};

// Runs the routines of every component. The engine owns one and feeds it the frame's clock.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Runs `routine` at once up to its first wait. The handle is empty when it already ended.
  RoutineHandle Start(const void* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopOwner(const void* owner);
  void StopAll();
  bool IsRunning(RoutineHandle handle) const;
  std::size_t Count() const;

  void SetClock(std::int64_t frame, double time, double realtime);
  // Resumes routines waiting for a frame, a time or a condition that is met now.
  void ResumeTimed();
  void ResumeEndOfFrame();

 private:
  friend struct NextFrame;
  friend struct WaitForSeconds;
  friend struct WaitForSecondsRealtime;
  friend struct EndOfFrame;
  friend struct WaitUntil;

  void Resume(routine_detail::State& state);
  void RequestStop(routine_detail::State& state);
  void Purge();

  std::vector<std::unique_ptr<routine_detail::State>> states_;
  std::uint64_t nextId_ = 1;
  std::int64_t frame_ = 0;
  double time_ = 0;
  double realtime_ = 0;
  int passDepth_ = 0;
};

}  // namespace tintaro
