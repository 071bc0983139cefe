/*
 * Finds the button that reward coins start from and flies the authored reward amount from it
 * through CoinManager.
 */
#include "economy/game_manager_fly_coin.h"

#include "economy/coin_manager.h"
#include "platform/http.h"
#include "platform/log.h"

namespace tintaro {

void GameManagerFlyCoin::Start() {
  const bool reachable = isInternetReachable ? isInternetReachable() : DeviceHasNetwork();
  if (!reachable) Log::Info("用户没有连接网络");
  if (!rewardAdButton) {
    rewardAdButton = GetEngine().FindObject("RewardAdButton");
    if (!rewardAdButton) Log::Error("Reward ad button not found!");
  }
}

// Start looks up a button that was not authored, so a call before it may find no starting point
// and then does nothing.
void GameManagerFlyCoin::OnRewardAGet() {
  CoinManager* coins = CoinManager::Instance();
  RectTransform* from = rewardAdButton ? rewardAdButton->GetComponent<RectTransform>() : nullptr;
  if (!coins || !from) return;
  coins->PlayFlyCoin(currencySettings.rewardAmount, from);
}

}  // namespace tintaro
