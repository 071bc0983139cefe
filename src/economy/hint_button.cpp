/*
 * Shows the "hints" balance once on start, then leaves later changes to balance_label::Follow.
 */
#include "economy/hint_button.h"

#include "economy/balance_label.h"

namespace tintaro {

void HintButton::Start() {
  ShowAmount();
  balance_label::Follow(*this, hintAmountText, "hints");
}

void HintButton::ShowAmount() {
  balance_label::Show(hintAmountText, "hints");
}

}  // namespace tintaro
