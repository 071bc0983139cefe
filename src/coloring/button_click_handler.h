// A shortcut button to one level of the catalogue, given by category and level position: a click
// hands that level to the game manager as a library tap does. Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class GameManager;

class ButtonClickHandler : public Component {
 public:
  // Authored.
  GameManager* gameManager = nullptr;
  int categoryIndex = 0;
  int levelIndex = 0;

  void OnButtonClick();
};

}  // namespace tintaro
