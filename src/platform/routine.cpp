/*
 * Runs coroutines across frames. Start resumes a new routine at once; each wait then records in
 * the routine's State what it waits for and which coroutine to resume, and the two resume passes
 * compare that with the clock last given to SetClock, which therefore has to be set before them.
 * Awaiting another routine moves the State's leaf to the child, and the child's end moves it back.
 * Finished and stopped routines are only marked, and Purge frees them once nothing is being
 * resumed.
 */
#include "platform/routine.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "platform/log.h"

namespace tintaro {
namespace {

// Time comparisons forgive rounding of summed frame steps (60 steps of 1/60 s are 1 s).
constexpr double kTimeEpsilon = 1e-9;

// The outermost coroutine gets its state from Start, a nested one from Awaiter::await_suspend.
routine_detail::State& StateOf(Routine::Handle handle) {
  routine_detail::State* state = handle.promise().state;
  assert(state && "a routine waits only when started through a component or scheduler");
  return *state;
}

}  // namespace

// Routine.

Routine& Routine::operator=(Routine&& other) noexcept {
  // Without this check, moving a routine onto itself would destroy its frame and keep the dead
  // handle.
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  // The handle is null once Release gave the frame to the scheduler. An awaited child is never
  // released, so its frame goes with its Routine object.
  if (handle_) handle_.destroy();
}

// A child that ends passes control straight to its parent; the outermost coroutine marks the
// routine finished and returns to whoever resumed it. Either way the frame stays suspended at its
// end, so its stored error can still be read.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle handle) noexcept {
  promise_type& promise = handle.promise();
  if (promise.continuation) {
    if (promise.state) promise.state->leaf = promise.continuation;
    return promise.continuation;
  }
  if (promise.state) promise.state->finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  // The child was created suspended and starts when its handle is returned below, so its state
  // must be in place by then for its first wait.
  child.promise().state = parent.promise().state;
  child.promise().continuation = parent;
  if (parent.promise().state) parent.promise().state->leaf = child;
  return child;
}

void Routine::Awaiter::await_resume() {
  // The child's exception surfaces in the parent's co_await, where it can be caught. Uncaught, it
  // is stored in the parent in turn and climbs to the outermost coroutine, where Resume logs it.
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

// Waits.

void NextFrame::await_suspend(Routine::Handle handle) const {
  routine_detail::State& state = StateOf(handle);
  state.leaf = handle;
  state.wait = routine_detail::Wait::NextFrame;
  // Set in frame 10, this keeps ResumeTimed from resuming the routine before frame 11.
  state.afterFrame = state.scheduler->frame_;
}

void WaitForSeconds::await_suspend(Routine::Handle handle) const {
  routine_detail::State& state = StateOf(handle);
  state.leaf = handle;
  state.wait = routine_detail::Wait::ScaledTime;
  state.afterFrame = state.scheduler->frame_;
  // An absolute time: 0.5 s asked for at time 2.0 is due at 2.5. A wait of zero still takes a
  // frame because of afterFrame.
  state.until = state.scheduler->time_ + seconds;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle handle) const {
  routine_detail::State& state = StateOf(handle);
  state.leaf = handle;
  state.wait = routine_detail::Wait::RealTime;
  state.afterFrame = state.scheduler->frame_;
  state.until = state.scheduler->realtime_ + seconds;
}

void EndOfFrame::await_suspend(Routine::Handle handle) const {
  routine_detail::State& state = StateOf(handle);
  state.leaf = handle;
  state.wait = routine_detail::Wait::EndOfFrame;
  // One less than the current frame lets this very frame's end pass qualify: in frame 10 it stores
  // 9, and 9 < 10.
  state.afterFrame = state.scheduler->frame_ - 1;
}

void WaitUntil::await_suspend(Routine::Handle handle) {
  routine_detail::State& state = StateOf(handle);
  state.leaf = handle;
  state.wait = routine_detail::Wait::Condition;
  state.afterFrame = state.scheduler->frame_;
  // The scheduler tests the condition without resuming the coroutine, so it has to live in the
  // state.
  state.condition = std::move(condition);
}

// Scheduler.

RoutineScheduler::~RoutineScheduler() {
  StopAll();
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  auto state = std::make_unique<routine_detail::State>();
  state->scheduler = this;
  state->id = nextId_++;
  state->owner = owner;
  state->top = handle;
  state->leaf = handle;
  handle.promise().state = state.get();
  // Stays valid when the routine starts others and states_ grows, since the vector holds pointers
  // to the states.
  routine_detail::State& ref = *state;
  states_.push_back(std::move(state));
  Resume(ref);
  RoutineHandle result{ref.id};
  // Read before Purge, which may free the state.
  bool ended = ref.finished || ref.stopRequested;
  Purge();
  return ended ? RoutineHandle{} : result;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  // Ids start at 1, so an empty handle matches nothing.
  for (auto& state : states_)
    if (state->id == handle.id) RequestStop(*state);
  Purge();
}

void RoutineScheduler::StopOwner(const void* owner) {
  bool stopped = false;
  for (auto& state : states_)
    if (state->owner == owner) {
      RequestStop(*state);
      stopped = true;
    }
  if (stopped) Purge();
}

void RoutineScheduler::StopAll() {
  for (auto& state : states_)
    RequestStop(*state);
  Purge();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(states_.begin(), states_.end(), [&](const auto& s) {
    return s->id == handle.id && !s->finished && !s->stopRequested;
  });
}

std::size_t RoutineScheduler::Count() const {
  return std::count_if(states_.begin(), states_.end(),
                       [](const auto& s) { return !s->finished && !s->stopRequested; });
}

void RoutineScheduler::SetClock(std::int64_t frame, double time, double realtime) {
  frame_ = frame;
  time_ = time;
  realtime_ = realtime;
}

void RoutineScheduler::ResumeTimed() {
  using routine_detail::Wait;
  // Collect first: a routine that waits again while this pass runs waits for a later pass.
  std::vector<routine_detail::State*> due;
  for (auto& s : states_) {
    if (s->finished || s->stopRequested || s->running || s->afterFrame >= frame_) continue;
    bool ready = false;
    switch (s->wait) {
      case Wait::NextFrame:
        ready = true;
        break;
      case Wait::ScaledTime:
        ready = time_ + kTimeEpsilon >= s->until;
        break;
      case Wait::RealTime:
        ready = realtime_ + kTimeEpsilon >= s->until;
        break;
      case Wait::Condition:
        ready = true;  // tested below, in order, right before resuming
        break;
      case Wait::None:
      case Wait::EndOfFrame:
        break;
    }
    if (ready) due.push_back(s.get());
  }
  // Holding the depth up keeps Purge from freeing states that `due` still points to.
  ++passDepth_;
  for (routine_detail::State* s : due) {
    // A routine resumed earlier in this pass may have stopped this one.
    if (s->finished || s->stopRequested) continue;
    // A condition that is not met leaves the wait untouched, so it is tested again next frame.
    if (s->wait == Wait::Condition && !(s->condition && s->condition())) continue;
    // Cleared before resuming, because the routine may store its next condition while it runs.
    s->condition = nullptr;
    Resume(*s);
  }
  --passDepth_;
  Purge();
}

void RoutineScheduler::ResumeEndOfFrame() {
  // Collected first, so a routine that awaits EndOfFrame again during this pass runs in the next
  // frame's pass, not in an endless loop here.
  std::vector<routine_detail::State*> due;
  for (auto& s : states_)
    if (!s->finished && !s->stopRequested && s->wait == routine_detail::Wait::EndOfFrame &&
        s->afterFrame < frame_)
      due.push_back(s.get());
  ++passDepth_;
  for (routine_detail::State* s : due)
    if (!s->finished && !s->stopRequested) Resume(*s);
  --passDepth_;
  Purge();
}

void RoutineScheduler::Resume(routine_detail::State& state) {
  // Reset before resuming; afterwards it would wipe the wait the coroutine has just recorded.
  state.wait = routine_detail::Wait::None;
  state.running = true;
  ++passDepth_;
  state.leaf.resume();
  --passDepth_;
  state.running = false;
  if (state.finished) {
    // The state holds an untyped handle, so the typed one is rebuilt from its address to reach the
    // promise. The error ends here in the log and does not reach the frame loop.
    auto top = Routine::Handle::from_address(state.top.address());
    if (std::exception_ptr error = top.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Log::Error(std::string("[Routine] A routine failed: ") + e.what());
      } catch (...) {
        Log::Error("[Routine] A routine failed with an unknown error.");
      }
    }
  }
}

void RoutineScheduler::RequestStop(routine_detail::State& state) {
  state.stopRequested = true;
}

void RoutineScheduler::Purge() {
  // Frames are destroyed only when no routine is on the stack: a routine may stop itself or the
  // routine that started it.
  if (passDepth_ > 0) return;
  // The dead are moved out before any frame is destroyed, since destructors of a routine's locals
  // may call back into the scheduler and must find states_ whole. Destroying the outermost frame
  // also destroys the children it is awaiting.
  std::vector<std::unique_ptr<routine_detail::State>> dead;
  for (auto& s : states_)
    if (s->finished || s->stopRequested) dead.push_back(std::move(s));
  std::erase(states_, nullptr);
  for (auto& s : dead)
    s->top.destroy();
}

}  // namespace tintaro
