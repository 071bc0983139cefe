// A balance shown in the text element on the same object, counting up or down to each new balance
// over about 30 frames (one frame per unit for changes below 30). While coins fly to it, the
// counter follows the coins instead: it shows the balance less the units still in the air, so it
// steps up as each coin lands and reaches the real balance with the last one. Main thread only.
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

  // Coin flights. A flight announces its units when it starts (after the balance changed) and
  // lands them coin by coin; a spend or grant during a flight keeps the same rule.
  void BeginFlight(std::int64_t units);
  void LandCoin(std::int64_t units);
  std::int64_t UnitsInFlight() const { return unitsInFlight_; }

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

  // Shows the balance less the units in flight, or counts to the balance when none are left.
  void ShowFlightValue();

  Text* uiText = nullptr;
  std::int64_t unitsInFlight_ = 0;
};

}  // namespace tintaro
