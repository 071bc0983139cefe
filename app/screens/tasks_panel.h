// The task chains in the app: the object templates of the task panel, its rows, the tips panel and
// the award panel, the task start-up in the panels layer, the tasks button in the top bar that
// opens the panel again, and the flights of task awards (coins to the coin counter, hints to the
// hint counter, through the app's coin flights). Main thread only.
#pragma once

namespace tintaro {
class Mainx;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;
struct TopBar;

struct TasksInputs {
  SceneObject* panels = nullptr;  // the layer the panels open in
  const TopBar* topBar = nullptr;
};

// Registers the templates and builds the task start-up, which takes the preferences and the
// resources from the engine's services; returns it.
Mainx& BuildTasks(const Kit& kit, const TasksInputs& inputs);

}  // namespace tintaro::app
