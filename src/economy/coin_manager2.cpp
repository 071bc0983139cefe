/*
 * Splits a grant into coins worth up to amountPerCoin units, throws them out from the source in
 * random directions and then flies them to a marker. AnimateCoins does the bookkeeping for the
 * whole grant and starts one AnimateCoin routine per coin, which runs delay, burst, flight and
 * arrival in that order. A routine that gets no coin object still goes on to its arrival, so
 * numCoinsAnimating comes back down. Arrival updates either the balance counter or the plain text,
 * not both.
 */
#include "economy/coin_manager2.h"

#include <cmath>

#include "economy/coin_flight.h"
#include "economy/currency_text.h"
#include "economy/game_manager_fly_coin.h"
#include "foundation/ui_animation.h"
#include "platform/log.h"
#include "platform/ui/text.h"

namespace tintaro {

void CoinManager2::Start() {
  if (!coinPool_ && animationContainer)
    coinPool_ =
        std::make_unique<ObjectPool>(GetEngine(), coinTemplate, 1, &animationContainer->Object(),
                                     ObjectPool::PoolBehaviour::SceneObject);
}

void CoinManager2::AnimateCoins(int coinNum, int sartcoinNum, RectTransform* fromRect,
                                float explodeForce, float startDelay) {
  if (coinNum <= 0 || !fromRect) return;
  if (!animationContainer || !animateToMarker) {
    Log::Error("[CoinManager2] The animation container or marker is not assigned.");
    return;
  }
  Start();  // the pool, when a grant comes before the first activation
  // The running total restarts only when no coin is on its way; a grant that overlaps another
  // ignores sartcoinNum and goes on from the present total.
  if (numCoinsAnimating == 0) animCoinsAmount = sartcoinNum;
  const int perCoin = amountPerCoin > 0 ? amountPerCoin : 1;
  // Divided as double so a partial coin counts: 25 at 10 per coin is 2.5, rounded up to 3, where
  // integer division would give 2.
  const int count = static_cast<int>(std::ceil(static_cast<double>(coinNum) / perCoin));
  numCoinsAnimating += count;
  if (GameManagerFlyCoin* flyCoin = GameManagerFlyCoin::Instance())
    flyCoin->IncreaseCoinAmount(coinNum);

  CurrencyText* counter = FlightCounter(coinsText);
  if (counter) counter->BeginFlight(coinNum);
  for (int i = 0; i < count; ++i) {
    // A balance counter lands the grant's real units: the last coin of 25 in tens carries 5.
    const int units = std::min(perCoin, coinNum - i * perCoin);
    // The coins of one grant share the same startDelay; random burst directions and durations are
    // what set them apart.
    StartRoutine(
        AnimateCoin(fromRect, explodeForce, startDelay, units, counter != nullptr, counter));
  }
}

void CoinManager2::SetCoinsText(int coins) {
  if (!coinsText) {
    Log::Warning("[CoinManager2] coinsText is not assigned.");
    return;
  }
  coinsText->SetText(std::to_string(coins));
}

float CoinManager2::Uniform(float low, float high) {
  return std::uniform_real_distribution<float>(low, high)(random_);
}

Routine CoinManager2::AnimateCoin(Ref<RectTransform> fromRect, float explodeForce, float startDelay,
                                  int landedUnits, bool landOnCounter, Ref<CurrencyText> counter) {
  if (startDelay > 0) co_await WaitForSeconds(startDelay);
  SceneObject* coinObject = coinPool_ && fromRect && animationContainer && animateToMarker
                                ? coinPool_->GetObject(&animationContainer->Object())
                                : nullptr;
  if (coinObject) {
    UIAnimation::DestroyAllAnimations(*coinObject);
    RectTransform& coin = coinObject->GetOrAddComponent<RectTransform>();
    PlaceCoinOver(coin, *fromRect, *animationContainer);

    // Burst.
    Vec2 direction{Uniform(-1, 1), Uniform(-1, 1)};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A draw of (0.3, 0.4) has length 0.5 and becomes (0.6, 0.8); a draw too near zero to divide
    // by gives no burst movement.
    direction = length <= 1e-5f ? Vec2{0, 0} : Vec2{direction.x / length, direction.y / length};
    // The offset is clamped at zero because the standard distribution in Uniform needs low to be
    // no greater than high.
    const float distance = explodeForce + Uniform(0, std::max(explodeForceOffset, 0.0f));
    const Vec2 start = coin.AnchoredPosition();
    UIAnimation& burstX = UIAnimation::PositionX(coin, start.x, start.x + direction.x * distance,
                                                 explodeAnimationDuration + Uniform(-0.05f, 0.05f));
    UIAnimation& burstY = UIAnimation::PositionY(coin, start.y, start.y + direction.y * distance,
                                                 explodeAnimationDuration + Uniform(-0.05f, 0.05f));
    burstX.style = burstY.style = UIAnimation::Style::EaseOut;
    burstX.Play();
    burstY.Play();
    // Held as a Ref so that the loop also ends if the tween is destroyed before it finishes.
    Ref<UIAnimation> waitFor(&burstY);
    while (waitFor && waitFor->IsPlaying())
      co_await NextFrame();

    // Flight to the marker.
    if (animateToMarker && animationContainer) {
      // One random duration serves all four tweens and the wait after them, so the counter changes
      // as the coin arrives.
      const float duration = animationDuration + Uniform(-0.1f, 0.1f);
      const Vec2 target = TransferPosition(*animateToMarker, *animationContainer);
      const Vec2 size = animateToMarker->Size();
      UIAnimation* tweens[] = {
          &UIAnimation::PositionX(coin, target.x, duration),
          &UIAnimation::PositionY(coin, target.y, duration),
          &UIAnimation::Width(coin, size.x, duration),
          &UIAnimation::Height(coin, size.y, duration),
      };
      for (UIAnimation* tween : tweens) {
        tween->style = UIAnimation::Style::EaseIn;
        tween->OnAnimationFinished = [](SceneObject& object) {
          PoolObject* pooled = object.GetComponent<PoolObject>();
          if (pooled && !pooled->isInPool) ObjectPool::ReturnObjectToPool(object);
        };
        tween->Play();
      }
      co_await WaitForSeconds(duration);
    }
  }

  // Arrival.
  --numCoinsAnimating;
  animCoinsAmount += amountPerCoin;
  // landOnCounter was fixed at launch: when that counter has since been destroyed, the text is
  // left alone.
  if (landOnCounter) {
    if (counter) counter->LandCoin(landedUnits);
  } else {
    SetCoinsText(animCoinsAmount);
  }
}

}  // namespace tintaro
