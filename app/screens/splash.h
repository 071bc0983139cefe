// The splash scene's builder: the icon and title on the accent colour. The main scene builds
// beneath it at once; the splash covers it for its authored time and then lifts. The back key
// asks before quitting. Main thread only.
#pragma once

#include <functional>

#include "platform/scene.h"

namespace tintaro {
class ConfirmationWindow;
}

namespace tintaro::app {

struct Kit;

// On the splash's root: in its third frame (the first two draw the splash alone) it keeps its root
// across the scene load and loads the scene "main" beneath; once `seconds` have passed (not while
// its quit question shows) it removes the splash and calls `onLifted`.
class SplashCover : public Component {
 public:
  double seconds = 1;
  ConfirmationWindow* question = nullptr;
  // Set by the main scene: what starts when the player first sees it (the start-up overlay).
  std::function<void()> onLifted;

  bool Lifted() const { return lifted_; }

 protected:
  void Update() override;

 private:
  double elapsed_ = 0;
  int frames_ = 0;
  bool handedOver_ = false;
  bool lifted_ = false;
};

SplashCover& BuildSplashScene(const Kit& kit, double seconds);

}  // namespace tintaro::app
