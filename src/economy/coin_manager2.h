// Coins that burst out of a source in random directions and then fly to a marker, one coin per
// `amountPerCoin` units; overlapping grants share one running counter. Purely visual: the balance
// changed before. Scene singleton; main thread only.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "foundation/object_pool.h"
#include "foundation/singleton_component.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tintaro {

class CurrencyText;
class Text;

class CoinManager2 : public SingletonComponent<CoinManager2> {
 public:
  // Authored.
  Text* coinsText = nullptr;                    // the counter stepped by arriving coins
  RectTransform* animationContainer = nullptr;  // parent of flying coins
  RectTransform* animateToMarker = nullptr;     // flight target; its size is the coins' last size
  std::string coinTemplate;                     // name of the coin object template
  int amountPerCoin = 10;                       // units one flying coin stands for
  float animationDuration = 0.8f;               // flight seconds, each coin ±0.1
  float explodeAnimationDuration = 0.4f;        // burst seconds, each axis ±0.05
  float explodeForceOffset = 60;                // largest random extra burst distance
  float delayBetweenCoins = 0;                  // not used: all coins of one grant start together

  // Runtime.
  int numCoinsAnimating = 0;  // coins still in flight, over all grants
  int animCoinsAmount = 0;    // what the counter shows during the animation

  // Animates a grant of `coinNum` units, the counter starting at `sartcoinNum` unless coins are
  // still flying (then it counts on from where it is).
  void AnimateCoins(int coinNum, int sartcoinNum, RectTransform* fromRect, float explodeForce,
                    float startDelay);
  // Shows `coins` in the counter (a warning when there is none).
  void SetCoinsText(int coins);

  ObjectPool* CoinPool() const { return coinPool_.get(); }
  // The random source of the burst directions and duration jitter (tests seed it).
  std::mt19937& Random() { return random_; }

 protected:
  void Start() override;

 private:
  Routine AnimateCoin(Ref<RectTransform> fromRect, float explodeForce, float startDelay,
                      int landedUnits, bool landOnCounter, Ref<CurrencyText> counter);
  float Uniform(float low, float high);

  std::unique_ptr<ObjectPool> coinPool_;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace tintaro
