// The step to the next scene: a component that loads the scene named by its setting. Used by the
// account panel's "next" button. Main thread only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {

class NextScreen : public Component {
 public:
  std::string nextSceneName;

  // Loads `nextSceneName`; logs an error when no such scene is registered.
  void NextScene();
};

}  // namespace tintaro
