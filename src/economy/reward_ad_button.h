// A stand-alone reward button: a click records the currency it offers (no rewarded view starts,
// as no provider is part of the app); a provider's completed view grants one hint. Main thread
// only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {

class RewardAdButton : public Component {
 public:
  std::string currencyId = "hints";  // authored

  void OnClicked();
  void OnRewardAdGranted();

 protected:
  // Adds OnClicked to the button on the same object.
  void Start() override;
};

}  // namespace tintaro
