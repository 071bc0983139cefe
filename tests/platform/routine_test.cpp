/*
 * Runs coroutines that belong to a component and are resumed by the engine's frames. Each test
 * starts a routine on a host, steps the engine and reads what the routine wrote into a list or
 * counter owned by the test. Together they fix when each kind of wait resumes, how one routine
 * awaits another, and how routines end: by finishing, by being stopped, with their owner, or by an
 * exception.
 */
#include "platform/routine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;

class Host : public Component {};

class RoutineTest : public SceneTest {
 protected:
  Host& host = Create("host").AddComponent<Host>();
  std::vector<std::string> events;
};

// The list and the engine are taken by reference, so the coroutine keeps only references to them:
// both must outlive the wait.
Routine WaitThenNote(double seconds, bool realtime, std::vector<std::string>& events,
                     const Engine& engine) {
  if (realtime)
    co_await WaitForSecondsRealtime(seconds);
  else
    co_await WaitForSeconds(seconds);
  // The frame number at the moment of resuming is what the timing cases compare.
  events.push_back("done at frame " + std::to_string(engine.Time().frameCount));
}

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWait) {
  // State is passed as parameters, not captured: the lambda object dies at the end of this
  // statement, while parameters live on in the coroutine's frame.
  host.StartRoutine([](std::vector<std::string>& e) -> Routine {
    e.push_back("before");
    co_await NextFrame();
    e.push_back("after");
  }(events));
  EXPECT_EQ(events, std::vector<std::string>{"before"});
  Step();
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
}

TEST_F(RoutineTest, TimedWaitsResumeInTheFirstFrameAtOrPastTheirTime) {
  // One second of 1/60 s frames ends exactly at frame 60, despite rounding of the summed steps.
  struct Case {
    double seconds;
    bool realtime;
    double timeScale;
    std::string expected;
  };
  // At scale 0.5 a frame adds 1/120 s of game time, so 0.5 s takes 60 frames; in real time it
  // takes 0.5 * 60 = 30. The last case shows that real time runs on even when game time stands
  // still.
  const Case cases[] = {
      {1.0, false, 1.0, "done at frame 60"},
      {0.0, false, 1.0, "done at frame 1"},  // at least one frame
      {0.5, false, 0.5, "done at frame 60"},
      {0.5, true, 0.5, "done at frame 30"},  // real time ignores the time scale
      {0.5, true, 0.0, "done at frame 30"},
  };
  for (const Case& c : cases) {
    // A new engine for each case starts the frame count at zero and keeps one case's time scale
    // from the next.
    Engine engine;
    Host& h = engine.CreateObject("host").AddComponent<Host>();
    engine.SetTimeScale(c.timeScale);
    std::vector<std::string> done;
    h.StartRoutine(WaitThenNote(c.seconds, c.realtime, done, engine));
    // Twice the longest expected wait, so a routine that resumed more than once would show up in
    // the size check.
    engine.StepFrames(120, 1.0 / 60.0);
    ASSERT_EQ(done.size(), 1u) << c.seconds;
    EXPECT_EQ(done[0], c.expected) << c.seconds << (c.realtime ? " realtime" : "");
  }
}

TEST_F(RoutineTest, WaitUntilTestsItsConditionFromTheNextFrame) {
  // True from the start, so a test made while starting would finish the routine at once; the zero
  // count below shows none is made.
  bool ready = true;
  int tests = 0;
  host.StartRoutine([](bool& r, int& t, std::vector<std::string>& e) -> Routine {
    co_await WaitUntil([&] {
      ++t;
      return r;
    });
    e.push_back("ready");
  }(ready, tests, events));
  EXPECT_EQ(tests, 0);
  ready = false;
  Step(3);
  EXPECT_EQ(tests, 3);
  EXPECT_TRUE(events.empty());
  ready = true;
  Step();
  EXPECT_EQ(events, std::vector<std::string>{"ready"});
  Step();
  // Three failed tests and one that passed: once the condition holds it is not called again.
  EXPECT_EQ(tests, 4);
}

Routine Inner(std::vector<std::string>& events) {
  events.push_back("inner start");
  co_await NextFrame();
  events.push_back("inner end");
}

Routine Outer(std::vector<std::string>& events) {
  events.push_back("outer start");
  // The inner routine starts within this await, and when it ends the outer one goes on in the same
  // frame, without losing a frame to the handover.
  co_await Inner(events);
  events.push_back("outer after inner");
  co_await NextFrame();
  events.push_back("outer end");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItInPlace) {
  RoutineHandle handle = host.StartRoutine(Outer(events));
  EXPECT_TRUE(engine.Routines().IsRunning(handle));
  EXPECT_EQ(events, (std::vector<std::string>{"outer start", "inner start"}));
  Step();
  EXPECT_EQ(events.back(), "outer after inner");
  Step();
  EXPECT_EQ(events.back(), "outer end");
  EXPECT_FALSE(engine.Routines().IsRunning(handle));
  EXPECT_EQ(engine.Routines().Count(), 0u);
}

// Has no end of its own, so it must be stopped before the counter it refers to goes out of scope.
Routine Forever(int& ticks) {
  while (true) {
    co_await NextFrame();
    ++ticks;
  }
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwner) {
  struct Case {
    const char* what;
    std::function<void(Engine&, Host&, RoutineHandle)> end;
  };
  const Case cases[] = {
      {"StopRoutine", [](Engine&, Host& h, RoutineHandle r) { h.StopRoutine(r); }},
      {"StopAllRoutines", [](Engine&, Host& h, RoutineHandle) { h.StopAllRoutines(); }},
      {"object deactivated", [](Engine&, Host& h, RoutineHandle) { h.Object().SetActive(false); }},
      {"object destroyed",
       [](Engine& e, Host& h, RoutineHandle) {
         e.Destroy(h.Object());
         // Destruction waits for the end of a frame, so one is run before the ticks are read.
         e.Step(kStep);
       }},
  };
  for (const Case& c : cases) {
    Host& h = Create(c.what).AddComponent<Host>();
    int ticks = 0;
    RoutineHandle handle = h.StartRoutine(Forever(ticks));
    Step(2);
    EXPECT_EQ(ticks, 2) << c.what;
    c.end(engine, h, handle);
    int ticksAtEnd = ticks;
    Step(2);
    EXPECT_EQ(ticks, ticksAtEnd) << c.what;
    // Deactivating the object ends the routine for good; it is not merely suspended until the
    // object is active again.
    EXPECT_FALSE(engine.Routines().IsRunning(handle)) << c.what;
  }
  EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndOthersWhileRunning) {
  int ticks = 0;
  RoutineHandle other = host.StartRoutine(Forever(ticks));
  host.StartRoutine([](Host& h, std::vector<std::string>& e) -> Routine {
    co_await NextFrame();
    h.StopAllRoutines();  // includes this very routine: it ends at its next wait
    e.push_back("still running until the next wait");
    co_await NextFrame();
    e.push_back("never");
  }(host, events));
  // The first step stops everything and adds the note; the other two give a routine that was not
  // really stopped the chance to write "never".
  Step(3);
  EXPECT_EQ(events, std::vector<std::string>{"still running until the next wait"});
  EXPECT_FALSE(engine.Routines().IsRunning(other));
  EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineWithAnError) {
  host.StartRoutine([]() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("boom");
  }());
  // The first step resumes the routine into its throw. The exception does not leave Step, and the
  // engine can run another frame.
  Step(2);
  EXPECT_EQ(log.Count(LogLevel::Error, "[Routine] A routine failed: boom"), 1);
  EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, EndOfFrameResumesAfterRenderingOfTheSameFrame) {
  std::vector<std::string> order;
  engine.AddHook(FrameStage::Render, [&] { order.push_back("render"); });
  struct Starter : Component {
    std::vector<std::string>* order;
    void Update() override {
      // Only the first frame starts a routine; otherwise the second would add another and its
      // entries.
      if (GetEngine().Time().frameCount != 1) return;
      // Started in Update, before rendering, so the first wait ends in frame 1 itself. The second
      // must wait for frame 2 and not resume again at once.
      StartRoutine([](std::vector<std::string>& o, const Engine& e) -> Routine {
        co_await EndOfFrame();
        o.push_back("end of frame " + std::to_string(e.Time().frameCount));
        co_await EndOfFrame();
        o.push_back("end of frame " + std::to_string(e.Time().frameCount));
      }(*order, GetEngine()));
    }
  };
  // Set before the first step, and so before the Update that reads it.
  Create("starter").AddComponent<Starter>().order = &order;
  Step(2);
  EXPECT_EQ(order,
            (std::vector<std::string>{"render", "end of frame 1", "render", "end of frame 2"}));
}

}  // namespace
}  // namespace tintaro
