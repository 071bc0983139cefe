// The UI root the task panels are placed under: the scene object named "Canvas", found by the task
// start-up. A scene singleton; main thread only.
#pragma once

#include <string>

#include "foundation/singleton_component.h"
#include "platform/ui.h"

namespace tintaro {

class GlobalObj : public SingletonComponent<GlobalObj> {
 public:
  static constexpr const char* kCanvasName = "Canvas";

  Ref<RectTransform> s_canvasTrans;

  // The UI root of the registered instance, or null.
  static RectTransform* CanvasTrans();
  // A fresh copy of an object template placed under the UI root, or null (logged) when there is
  // no root or no such template.
  static SceneObject* InstantiateUnderCanvas(Engine& engine, const std::string& templateName);
};

}  // namespace tintaro
