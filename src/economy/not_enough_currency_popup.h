// The popup a refused spend opens: its title, message and reward button come from the refused
// currency's settings. No rewarded-view provider is part of the app, so the reward buttons only
// record which currency was asked for; a provider, when one exists, calls the OnRewardAd...
// notifications. Main thread only.
#pragma once

#include <string>

#include "economy/currency_manager.h"
#include "foundation/popup.h"

namespace tintaro {

class Text;

class NotEnoughCurrencyPopup : public Popup {
 public:
  // The currency last asked for through a reward button, app-wide.
  static inline std::string currencyIdX = "coins";

  // Authored.
  std::string currencyId = "coins";
  Text* titleText = nullptr;
  Text* messageText = nullptr;
  Text* rewardAdButtonText = nullptr;
  SceneObject* rewardAdButton = nullptr;
  SceneObject* buttonsContainer = nullptr;

  // The settings received when last shown.
  const CurrencySettings* currencySettings = nullptr;

  // The reward button's click handlers: record the currency asked for, nothing else.
  void PopupAdButtonClick() { currencyIdX = currencyId; }
  void OnRewardAdButtonClick() { currencyIdX = currencyId; }
  // A rewarded-view provider's notifications.
  void OnRewardAdLoaded();
  void OnRewardAdClosed();
  // Pays 30 coins with their flight and the earn event.
  void OnRewardAdGranted();
  // Hides the reward button.
  void update();

 protected:
  // The input is [const CurrencySettings*].
  void OnShowing(const Payload& inData) override;
};

}  // namespace tintaro
