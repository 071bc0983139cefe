// My Works' builder: the grid of started and finished pictures, in the library's cells.
// Main thread only.
#pragma once

#include <string>

#include "platform/mesh.h"

namespace tintaro {
class MyWorksScreen;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

struct MyWorksLayout {
  std::string screenId = "my_works";
  int columns = 3;
  Vec2 spacing{28, 28};
  float padding = 32;
};

// A My Works screen filling `parent`; registers the library's cells when not registered yet.
MyWorksScreen& BuildMyWorksScreen(const Kit& kit, SceneObject& parent,
                                  const MyWorksLayout& layout = {});

}  // namespace tintaro::app
