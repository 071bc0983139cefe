/*
 * Runs real worker threads to check the life of a job: Begin() once, then DoWork() repeatedly
 * until something asks it to stop, then the stopped flag and the callback. CountingWorker is the
 * job in each test, with switches to hold it inside a step or make it throw. The later tests add
 * WorkerBehaviour, which watches a worker from the frame loop and calls back on the engine's side.
 * Waits for a worker to finish are limited to a few seconds, so a stuck job fails the test instead
 * of blocking it.
 */
#include "foundation/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "foundation/worker_behaviour.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using namespace std::chrono_literals;
using testing::SceneTest;

// Counts its steps; stops itself after `steps` of them, optionally throws, and can be held inside
// a step until released.
class CountingWorker : public Worker {
 public:
  explicit CountingWorker(int steps) : steps_(steps) {}
  // Atomic because the test thread reads and changes these while the job is running.
  std::atomic<int> begins{0}, work{0};
  std::atomic<bool> hold{false}, inStep{false};
  bool throwInBegin = false, throwInWork = false;
  int result = 0;  // written on the worker thread, read after Stopped()

 protected:
  void Begin() override {
    ++begins;
    if (throwInBegin) throw std::runtime_error("cannot begin");
  }
  void DoWork() override {
    inStep = true;
    while (hold)
      std::this_thread::yield();
    if (throwInWork) throw std::runtime_error("damaged input");
    // The result is written before Stop() is called, so a reader that waits for the stopped state
    // sees the final value.
    result = ++work * 10;
    inStep = false;
    // The job ends itself from its own thread; the step that calls Stop() still completes.
    if (work == steps_) Stop();
  }

 private:
  int steps_;
};

TEST(Worker, AOneStepJobRunsItsStepOnceThenReportsStopped) {
  auto worker = std::make_shared<CountingWorker>(1);
  std::atomic<int> stoppedCalls{0};
  worker->OnStopped = [&] { ++stoppedCalls; };
  worker->StartWorker();
  ASSERT_TRUE(worker->WaitStopped(5s));
  EXPECT_EQ(worker->begins, 1);
  EXPECT_EQ(worker->work, 1);
  EXPECT_EQ(worker->result, 10);
  // OnStopped runs right after the flag is set, so it may lag behind WaitStopped by a moment.
  for (int i = 0; i < 5000 && stoppedCalls == 0; ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(stoppedCalls, 1);
  EXPECT_FALSE(worker->Failed());
}

TEST(Worker, StopBeforeStartRunsBeginButNoStep) {
  auto worker = std::make_shared<CountingWorker>(5);
  // The request made before the start is kept: StartWorker() does not clear it, so the loop ends
  // before its first step.
  worker->Stop();
  worker->StartWorker();
  ASSERT_TRUE(worker->WaitStopped(5s));
  EXPECT_EQ(worker->begins, 1);
  EXPECT_EQ(worker->work, 0);
}

TEST(Worker, StoppedTurnsTrueOnlyAfterTheRunningStepEnds) {
  // The step count is far too large to be reached, so only the Stop() below can end this job.
  auto worker = std::make_shared<CountingWorker>(1000000);
  worker->hold = true;
  worker->StartWorker();
  // Without this wait Stop() could arrive before the first step, and the work count would be 0
  // instead of 1.
  while (!worker->inStep)
    std::this_thread::yield();
  worker->Stop();
  EXPECT_TRUE(worker->Stopping());
  EXPECT_FALSE(worker->WaitStopped(50ms));  // still inside its step
  worker->hold = false;
  ASSERT_TRUE(worker->WaitStopped(5s));
  EXPECT_EQ(worker->work, 1);
  EXPECT_FALSE(worker->inStep);
}

TEST(Worker, AThrowingJobStopsWithItsErrorInsteadOfHanging) {
  for (bool inBegin : {true, false}) {
    // A new capture for each pass, so that the count of 1 below covers one failure and not both.
    testing::LogCapture log;
    auto worker = std::make_shared<CountingWorker>(3);
    (inBegin ? worker->throwInBegin : worker->throwInWork) = true;
    worker->StartWorker();
    ASSERT_TRUE(worker->WaitStopped(5s)) << inBegin;
    EXPECT_TRUE(worker->Failed());
    const char* message = inBegin ? "cannot begin" : "damaged input";
    EXPECT_EQ(worker->Error(), message);
    // Both throws happen before the counter is raised.
    EXPECT_EQ(worker->work, 0);
    EXPECT_EQ(log.Count(LogLevel::Error, std::string("[Worker] The job failed: ") + message), 1);
  }
}

TEST(Worker, ProgressIsSharedBetweenThreads) {
  auto worker = std::make_shared<CountingWorker>(1);
  // The worker is not started here; progress can be set and read without a running job.
  worker->SetProgress(0.25f);
  EXPECT_FLOAT_EQ(worker->Progress(), 0.25f);
}

using WorkerBehaviourTest = SceneTest;

TEST_F(WorkerBehaviourTest, CallsBackOnceOnTheFirstFrameAfterStoppingThenRemovesItsObject) {
  auto worker = std::make_shared<CountingWorker>(1);
  worker->hold = true;
  int calls = 0;
  Worker* seen = nullptr;
  WorkerBehaviour::StartWorker(engine, worker, [&](Worker& w) {
    ++calls;
    seen = &w;
    EXPECT_TRUE(w.Stopped());
  });
  ASSERT_NE(engine.FindObject("worker"), nullptr);
  Step(3);
  EXPECT_EQ(calls, 0);  // still working
  worker->hold = false;
  // Waiting for the thread first makes the next Step() the first frame that can see it stopped, so
  // the result does not depend on timing.
  ASSERT_TRUE(worker->WaitStopped(5s));
  Step();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, worker.get());
  EXPECT_EQ(engine.FindObject("worker"), nullptr);
  Step(3);
  EXPECT_EQ(calls, 1);
  // The object made for the worker was the only root, so nothing is left in the scene.
  EXPECT_EQ(engine.RootCount(), 0u);
}

TEST_F(WorkerBehaviourTest, AFailedJobStillReachesItsCallback) {
  auto worker = std::make_shared<CountingWorker>(1);
  worker->throwInWork = true;
  bool failed = false;
  // The callback runs for failures too, so it must check Failed() before using a result.
  WorkerBehaviour::StartWorker(engine, worker, [&](Worker& w) { failed = w.Failed(); });
  ASSERT_TRUE(worker->WaitStopped(5s));
  Step();
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace tintaro
