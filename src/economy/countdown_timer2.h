// A ten-second countdown label: whole seconds left (rounded up) followed by "  S", counting on
// scaled game time. Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class Text;

class CountdownTimer2 : public Component {
 public:
  static constexpr float kSeconds = 10;

  Text* countdownText = nullptr;  // authored
  float timer = 5;                // replaced by kSeconds when first activated
  bool timerRunning = false;

  // Restarts at ten seconds.
  void StartTimer();

 protected:
  void Start() override { StartTimer(); }
  void Update() override;
};

}  // namespace tintaro
