// The label on the hint button: the "hints" balance, kept up to date on every currency change.
// Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class Text;

class HintButton : public Component {
 public:
  // Authored: the label that shows the balance.
  Text* hintAmountText = nullptr;

 protected:
  // Shows the balance and starts listening to the currency manager.
  void Start() override;

 private:
  void ShowAmount();
};

}  // namespace tintaro
