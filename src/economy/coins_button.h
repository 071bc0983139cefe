// The label on the coins button: the "coins" balance, kept up to date on every currency change.
// Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class Text;

class coinsButton : public Component {
 public:
  // Authored: the label that shows the balance.
  Text* coinsAmountText = nullptr;

 protected:
  // Shows the balance and starts listening to the currency manager.
  void Start() override;

 private:
  void ShowAmount();
};

}  // namespace tintaro
