/*
 * Shows the "coins" balance at start, then leaves later updates to balance_label::Follow.
 */
#include "economy/coins_button.h"

#include "economy/balance_label.h"

namespace tintaro {

void coinsButton::Start() {
  ShowAmount();
  balance_label::Follow(*this, coinsAmountText, "coins");
}

void coinsButton::ShowAmount() {
  balance_label::Show(coinsAmountText, "coins");
}

}  // namespace tintaro
