// The back button of the screens: steps back when pressed, fades in when the app leaves the home
// screen and out when it returns there. It stays clickable while faded out. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/ui_component.h"

namespace tintaro {

class ScreenBackButton : public UIComponent {
 public:
  float fadeDuration = 0.5f;  // seconds

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void OnSwitchingScreens(const std::string& fromId, const std::string& toId);
  std::uint64_t switchHandle_ = 0;
};

}  // namespace tintaro
