/*
 * Records the offered currency in the popup's app-wide currencyIdX on a click, and grants one hint
 * when a completed view is reported.
 */
#include "economy/reward_ad_button.h"

#include "economy/currency_manager.h"
#include "economy/not_enough_currency_popup.h"
#include "platform/ui/controls.h"

namespace tintaro {

void RewardAdButton::Start() {
  if (Button* button = GetComponent<Button>()) {
    // The handler tests this reference, since the component may be gone by then.
    Ref<RewardAdButton> self(this);
    button->onClick += [self] {
      if (self) self->OnClicked();
    };
  }
}

void RewardAdButton::OnClicked() {
  NotEnoughCurrencyPopup::currencyIdX = currencyId;
}

void RewardAdButton::OnRewardAdGranted() {
  if (CurrencyManager* currencies = CurrencyManager::Instance()) currencies->Give("hints", 1);
}

}  // namespace tintaro
