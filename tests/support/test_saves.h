// A save manager for tests: plain files, and no timed saves (a test saves when it means to).
#pragma once

#include "foundation/save_manager.h"
#include "platform/scene.h"

namespace tintaro::testing {

inline SaveManager& AddTestSaveManager(SceneObject& object) {
  SaveManager& saves = object.AddComponent<SaveManager>();
  saves.enableEncryption = false;
  saves.saveInterval = 0;
  return saves;
}

}  // namespace tintaro::testing
