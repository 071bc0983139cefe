// A balance shown in the text element on the same object, counting up or down to each new balance
// over about 30 frames (one frame per unit for changes below 30). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class Text;

class CurrencyText : public Component {
 public:
  // Authored.
  std::string currencyId;
  bool displayZeroString = false;  // show zeroString instead of 0
  std::string zeroString;

 protected:
  // Finds the text, shows the balance and starts listening to the currency manager.
  void Start() override;

 private:
  void OnCurrencyChanged(const std::string& id);
  // Starts a count from the number shown now to the current balance; a count still running goes
  // on beside it.
  void UpdateAmountText();
  Routine AnimateTextChange(std::int64_t target);
  void ShowNumber(std::int64_t number);

  Text* uiText = nullptr;
};

}  // namespace tintaro
