// Gives the button on its object a click sound from the sound manager. Main thread only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {

class ButtonSound : public Component {
 public:
  std::string soundId;  // authored

 protected:
  void Awake() override;
};

}  // namespace tintaro
