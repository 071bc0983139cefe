// Coins that fly one per unit from a source rectangle straight to a target, each starting a fixed
// delay after the previous one; the counter text shows each coin's running value as it lands.
// Purely visual: the balance changed before. Scene singleton; main thread only.
#pragma once

#include <memory>
#include <string>

#include "foundation/object_pool.h"
#include "foundation/singleton_component.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tintaro {

class CurrencyText;
class Text;

class CoinManager : public SingletonComponent<CoinManager> {
 public:
  // Authored.
  Text* coinsText = nullptr;                    // the counter the arriving coins update
  RectTransform* animateTo = nullptr;           // where the coins fly; its size is their last size
  RectTransform* animationContainer = nullptr;  // parent of flying coins, drawn above the screens
  std::string coinTemplate;                     // name of the coin object template
  float animationDuration = 0.8f;               // seconds of one coin's flight
  float delayBetweenCoins = 0.05f;              // seconds between consecutive coins' starts

  // Hints fly the same way to their own counter, as hint icons (optional; none when unset).
  Text* hintsText = nullptr;
  RectTransform* animateToHints = nullptr;
  std::string hintTemplate;

  // Flies `coin` coins from `coinPrizeIcon`; one coin per unit, with no cap.
  void PlayFlyCoin(int coin, RectTransform* coinPrizeIcon);
  // Flies `hints` hint icons from `from` to the hints counter; the counter, when it shows the
  // balance, follows them. Hints have no running total of their own.
  void PlayFlyHints(int hints, RectTransform* from, float startDelay = 0);

  // Coins and hints launched and not yet landed.
  int CoinsInFlight() const { return coinsInFlight_; }
  ObjectPool* CoinPool() const { return coinPool_.get(); }

 protected:
  void Start() override;

 private:
  struct Target {
    RectTransform* to;
    Text* text;
    ObjectPool* pool;
    const std::string& templateName;
  };
  void AnimateCoin(const Target& target, RectTransform& from, float startDelay, int counterValue,
                   CurrencyText* counter);
  Routine ShowCounterAfter(float seconds, int counterValue, bool landOnCounter,
                           Ref<CurrencyText> counter, Ref<Text> text);

  std::unique_ptr<ObjectPool> coinPool_;
  std::unique_ptr<ObjectPool> hintPool_;
  int coinsInFlight_ = 0;
};

}  // namespace tintaro
