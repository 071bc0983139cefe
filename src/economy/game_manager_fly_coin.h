// The running coin count that CoinManager's flights animate, and the anchor from which reward
// coins start. Scene singleton; main thread only.
#pragma once

#include <functional>

#include "economy/currency_manager.h"
#include "foundation/singleton_component.h"
#include "platform/ui.h"

namespace tintaro {

class GameManagerFlyCoin : public SingletonComponent<GameManagerFlyCoin> {
 public:
  // Authored.
  RectTransform* PrizeCoin = nullptr;
  SceneObject* rewardAdButton = nullptr;  // found by the name "RewardAdButton" when not set
  CurrencySettings currencySettings;      // its rewardAmount is what a reward flies
  // Whether the device has a network; the platform's answer by default.
  std::function<bool()> isInternetReachable;

  // The running total animated by CoinManager; only grows, not stored.
  int CoinAmount() const { return coinAmount_; }
  void IncreaseCoinAmount(int coinNum) { coinAmount_ += coinNum; }
  // Flies the reward amount from the reward button.
  void OnRewardAGet();

 protected:
  void Start() override;

 private:
  int coinAmount_ = 0;
};

}  // namespace tintaro
