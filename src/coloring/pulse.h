// A short swell of its object's scale (up to `peak` and back over `duration` seconds of real
// time): the game's gentle answer that points at something without changing it. Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class Pulse : public Component {
 public:
  float duration = 0.45f;
  float peak = 1.35f;
  bool hideAtEnd = false;  // deactivate the object once the pulse is over

  // Starts the pulse from the beginning (activating the object).
  void Restart();
  bool IsPulsing() const { return elapsed_ >= 0; }

 protected:
  void Update() override;

 private:
  void SetScale(float scale);
  float elapsed_ = -1;
};

}  // namespace tintaro
