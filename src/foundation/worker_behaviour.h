// Watches one worker from the frame loop and calls back on the main thread on the first frame
// after the worker stopped, then removes its own scene object. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "foundation/worker.h"
#include "platform/scene.h"

namespace tintaro {

class WorkerBehaviour : public Component {
 public:
  using FinishedCallback = std::function<void(Worker&)>;

  // Creates a root object named "worker" with a WorkerBehaviour that runs `worker`.
  static WorkerBehaviour& StartWorker(Engine& engine, std::shared_ptr<Worker> worker,
                                      FinishedCallback finishedCallback);

  void Run(std::shared_ptr<Worker> worker, FinishedCallback finishedCallback);
  Worker* GetWorker() const { return worker_.get(); }

 protected:
  void Update() override;

 private:
  std::shared_ptr<Worker> worker_;
  FinishedCallback finishedCallback_;
};

}  // namespace tintaro
