/*
 * Ties a worker to a scene object of its own: Run keeps and starts the worker, and Update polls it
 * until it has stopped, then calls back and destroys the object.
 */
#include "foundation/worker_behaviour.h"

namespace tintaro {

WorkerBehaviour& WorkerBehaviour::StartWorker(Engine& engine, std::shared_ptr<Worker> worker,
                                              FinishedCallback finishedCallback) {
  SceneObject& object = engine.CreateObject("worker");
  WorkerBehaviour& behaviour = object.AddComponent<WorkerBehaviour>();
  behaviour.Run(std::move(worker), std::move(finishedCallback));
  return behaviour;
}

void WorkerBehaviour::Run(std::shared_ptr<Worker> worker, FinishedCallback finishedCallback) {
  worker_ = std::move(worker);
  finishedCallback_ = std::move(finishedCallback);
  worker_->StartWorker();
}

void WorkerBehaviour::Update() {
  if (!worker_ || !worker_->Stopped()) return;
  // Emptying worker_ first makes GetWorker() null during the callback, while the local pointer
  // keeps the worker alive until it returns.
  std::shared_ptr<Worker> worker = std::move(worker_);
  worker_.reset();
  if (finishedCallback_) finishedCallback_(*worker);
  Destroy(Object());
}

}  // namespace tintaro
