// The banner that tells the player their progress is not being saved, over every screen. Main
// thread only.
#pragma once

namespace tintaro {
class SaveFailureNotice;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

SaveFailureNotice& BuildSaveFailureNotice(const Kit& kit, SceneObject& layer);

}  // namespace tintaro::app
