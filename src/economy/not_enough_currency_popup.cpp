/*
 * Fills the popup from the currency settings in its payload, and pays a fixed coin reward when a
 * provider reports a granted view. The settings decide whether the button container is shown,
 * while the loaded and closed notifications switch the button itself.
 */
#include "economy/not_enough_currency_popup.h"

#include "economy/coin_manager2.h"
#include "platform/analytics.h"
#include "platform/ui/text.h"

namespace tintaro {
namespace {

constexpr int kRewardCoins = 30;

}  // namespace

void NotEnoughCurrencyPopup::OnShowing(const Payload& inData) {
  // The payload item is itself a pointer, so two nulls are possible: no such item, or an item
  // holding null. Either one leaves the texts and buttons as they were.
  const CurrencySettings* const* settings = PayloadGet<const CurrencySettings*>(inData, 0);
  currencySettings = settings ? *settings : nullptr;
  if (!currencySettings) return;
  if (titleText) titleText->SetText(currencySettings->popupTitleText);
  if (messageText) messageText->SetText(currencySettings->popupMessageText);
  if (rewardAdButtonText) rewardAdButtonText->SetText(currencySettings->rewardButtonText);
  const bool offer = currencySettings->popupHasRewardAdButton;
  if (buttonsContainer) buttonsContainer->SetActive(offer);
  // With an offer the button keeps its authored visibility.
  if (!offer && rewardAdButton) rewardAdButton->SetActive(false);
}

void NotEnoughCurrencyPopup::OnRewardAdLoaded() {
  if (rewardAdButton) rewardAdButton->SetActive(true);
}

void NotEnoughCurrencyPopup::OnRewardAdClosed() {
  if (rewardAdButton) rewardAdButton->SetActive(false);
}

void NotEnoughCurrencyPopup::update() {
  if (rewardAdButton) rewardAdButton->SetActive(false);
}

void NotEnoughCurrencyPopup::OnRewardAdGranted() {
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!currencies) return;
  currencies->Give("coins", kRewardCoins);
  // Read after Give, so the grant is included: with 50 coins before, balance is 80 and the counter
  // starts at 80 - 30 = 50.
  const int balance = currencies->GetAmount("coins");
  if (CoinManager2* coins = CoinManager2::Instance()) {
    RectTransform* from = rewardAdButton ? rewardAdButton->GetComponent<RectTransform>() : nullptr;
    // The counter starts at the balance before the grant, so its last step lands on the balance.
    coins->AnimateCoins(kRewardCoins, balance - kRewardCoins, from, 0, 0);
  }
  // Logged whether or not a CoinManager2 was there to show the flight.
  GetEngine().Services().Analytics().LogEvent(
      AnalyticsLogger::kEarnVirtualCurrencyEvent,
      {{AnalyticsLogger::kValueParameter, kRewardCoins},
       {AnalyticsLogger::kVirtualCurrencyNameParameter, "coins"}});
}

}  // namespace tintaro
