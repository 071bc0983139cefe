/*
 * Launches one pooled icon per unit, spacing the starts by a fixed delay, and updates a counter or
 * plain text as each one lands. Both public calls make sure the pools exist, announce the units to
 * the counter if there is one, then call AnimateCoin per unit. That starts six tweens to move and
 * resize the icon, and a ShowCounterAfter routine timed to end with them. The tweens return the
 * icon to its pool, while the routine does the counting.
 */
#include "economy/coin_manager.h"

#include <algorithm>

#include "economy/coin_flight.h"
#include "economy/currency_text.h"
#include "economy/game_manager_fly_coin.h"
#include "foundation/ui_animation.h"
#include "platform/log.h"
#include "platform/ui/text.h"

namespace tintaro {

// Also called by both launch methods; the null checks keep an existing pool, so a repeated call
// changes nothing.
void CoinManager::Start() {
  if (!coinPool_ && animationContainer)
    coinPool_ =
        std::make_unique<ObjectPool>(GetEngine(), coinTemplate, 1, &animationContainer->Object(),
                                     ObjectPool::PoolBehaviour::SceneObject);
  if (!hintPool_ && animationContainer && !hintTemplate.empty())
    hintPool_ =
        std::make_unique<ObjectPool>(GetEngine(), hintTemplate, 1, &animationContainer->Object(),
                                     ObjectPool::PoolBehaviour::SceneObject);
}

void CoinManager::PlayFlyCoin(int coin, RectTransform* coinPrizeIcon) {
  if (coin <= 0 || !coinPrizeIcon) return;
  if (!animationContainer || !animateTo) {
    Log::Error("[CoinManager] The animation container or target is not assigned.");
    return;
  }
  Start();  // the pool, when a flight comes before the first activation
  GameManagerFlyCoin* flyCoin = GameManagerFlyCoin::Instance();
  // Read before the increase below, so the running values climb from the earlier total; with no
  // GameManagerFlyCoin they climb from 0.
  const int fromCoinAmount = flyCoin ? flyCoin->CoinAmount() : 0;
  if (flyCoin) flyCoin->IncreaseCoinAmount(coin);
  const int toCoinAmount = fromCoinAmount + coin;

  CurrencyText* counter = FlightCounter(coinsText);
  if (counter) counter->BeginFlight(coin);
  // One source per coin: the same rectangle `coin` times.
  const int n = coin;
  for (int i = 0; i < n; ++i) {
    const float share = std::clamp(static_cast<float>(i + 1) / static_cast<float>(n), 0.0f, 1.0f);
    // From 10 with 4 coins the shares are 0.25, 0.5, 0.75 and 1, giving 11, 12, 13 and 14; shown
    // only when no counter follows the flight.
    const int value = static_cast<int>(static_cast<float>(fromCoinAmount) +
                                       static_cast<float>(toCoinAmount - fromCoinAmount) * share);
    AnimateCoin({animateTo, coinsText, coinPool_.get(), coinTemplate}, *coinPrizeIcon,
                delayBetweenCoins * static_cast<float>(i), value, counter);
  }
}

void CoinManager::PlayFlyHints(int hints, RectTransform* from, float startDelay) {
  if (hints <= 0 || !from) return;
  if (!animationContainer || !animateToHints) {
    Log::Error("[CoinManager] The animation container or hints target is not assigned.");
    return;
  }
  Start();
  CurrencyText* counter = FlightCounter(hintsText);
  if (counter) counter->BeginFlight(hints);
  for (int i = 0; i < hints; ++i)
    AnimateCoin({animateToHints, hintsText, hintPool_.get(), hintTemplate}, *from,
                startDelay + delayBetweenCoins * static_cast<float>(i), i + 1, counter);
}

void CoinManager::AnimateCoin(const Target& to, RectTransform& from, float startDelay,
                              int counterValue, CurrencyText* counter) {
  // The hint pool stays null when hintTemplate is empty, so each hint then takes the error path
  // below.
  SceneObject* coinObject = to.pool ? to.pool->GetObject() : nullptr;
  if (!coinObject) {
    Log::Error("[CoinManager] No coin could be made from the template \"" + to.templateName +
               "\".");
    // The unit lands at once, so a counter that follows the flight is never left behind.
    if (counter) counter->LandCoin(1);
    return;
  }
  // A reused icon may still carry tweens of its last flight, which would compete with the new
  // ones.
  UIAnimation::DestroyAllAnimations(*coinObject);
  RectTransform& coin = coinObject->GetOrAddComponent<RectTransform>();
  PlaceCoinOver(coin, from, *animationContainer);
  const Vec2 target = TransferPosition(*to.to, *animationContainer);
  const Vec2 size = to.to->Size();

  UIAnimation* tweens[] = {
      &UIAnimation::PositionX(coin, target.x, animationDuration),
      &UIAnimation::PositionY(coin, target.y, animationDuration),
      &UIAnimation::ScaleX(coin, 1, animationDuration),
      &UIAnimation::ScaleY(coin, 1, animationDuration),
      &UIAnimation::Width(coin, size.x, animationDuration),
      &UIAnimation::Height(coin, size.y, animationDuration),
  };
  for (UIAnimation* tween : tweens) {
    tween->style = UIAnimation::Style::EaseOut;
    tween->startDelay = startDelay;
    tween->startOnFirstFrame = true;
    // All six end together; the first one to finish hands the coin back.
    tween->OnAnimationFinished = [](SceneObject& object) {
      PoolObject* pooled = object.GetComponent<PoolObject>();
      if (pooled && !pooled->isInPool) ObjectPool::ReturnObjectToPool(object);
    };
    tween->Play();
  }
  ++coinsInFlight_;
  // With the default timings the third coin waits 0.05 * 2 + 0.8 = 0.9 seconds, the moment its
  // tweens end.
  StartRoutine(ShowCounterAfter(animationDuration + startDelay, counterValue, counter != nullptr,
                                counter, to.text));
}

// The Refs are held across the wait because the counter or text may be destroyed meanwhile.
// landOnCounter remembers that a counter existed at launch: if it has gone since, nothing is
// written, rather than falling back to the running value.
Routine CoinManager::ShowCounterAfter(float seconds, int counterValue, bool landOnCounter,
                                      Ref<CurrencyText> counter, Ref<Text> text) {
  co_await WaitForSeconds(seconds);
  --coinsInFlight_;
  if (landOnCounter) {
    if (counter) counter->LandCoin(1);
  } else if (text) {
    text->SetText(std::to_string(counterValue));
  }
}

}  // namespace tintaro
