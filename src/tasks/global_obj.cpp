/*
 * Gives access to the UI root held by the registered instance and places template copies under it.
 */
#include "tasks/global_obj.h"

#include "platform/log.h"

namespace tintaro {

RectTransform* GlobalObj::CanvasTrans() {
  // Null also while the instance exists but Mainx::Start has not yet assigned the root.
  if (!Exists()) return nullptr;
  return Instance()->s_canvasTrans.Get();
}

SceneObject* GlobalObj::InstantiateUnderCanvas(Engine& engine, const std::string& templateName) {
  RectTransform* canvas = CanvasTrans();
  if (!canvas) {
    Log::Error("[GlobalObj] No UI root \"" + std::string(kCanvasName) + "\" for \"" + templateName +
               "\"");
    return nullptr;
  }
  SceneObject* copy = engine.Instantiate(templateName, &canvas->Object());
  if (!copy) Log::Error("[GlobalObj] No object template \"" + templateName + "\"");
  return copy;
}

}  // namespace tintaro
