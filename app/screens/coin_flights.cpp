/*
 * Registers a coin and a hint icon as named templates, then adds the flight components to the
 * managers object and points two of them at the top bar's counters and at one shared container.
 * Building only configures them; a flight starts when the game screen raises OnCompletionShown, to
 * which FlyCompletionAwards adds a handler. That handler reads the active level, the coin balance
 * and the award pills when it runs. The template names given to the components must be the ones
 * registered here.
 */
#include "screens/coin_flights.h"

#include "coloring/game_manager.h"
#include "coloring/game_screen.h"
#include "economy/coin_manager.h"
#include "economy/coin_manager2.h"
#include "economy/currency_manager.h"
#include "economy/game_manager_fly_coin.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/top_bar.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

constexpr const char* kCoinTemplate = "flying_coin";
constexpr const char* kHintTemplate = "flying_hint";
// The completion panel fades in over half a second; its awards leave once it is there.
constexpr float kAwardDelay = 0.6f;

void RegisterFlyingIcon(const Kit& kit, const char* name, Icon icon, Color color) {
  // The callback can run long after this call, so it holds its own share of the look instead of a
  // reference into the kit.
  std::shared_ptr<const Look> look = kit.look;
  kit.engine.RegisterTemplate(name, [look, icon, color](SceneObject& root) {
    RectTransform& rect = root.GetOrAddComponent<RectTransform>();
    rect.SetSizeDelta({80, 80});
    Image& image = AddImage(root, look->Icon(icon), color);
    // A flying icon crosses the buttons beneath it and must not take their touches.
    image.raycastTarget = false;
  });
}

// Awards leave from the icon of their pill, at the icon's size.
RectTransform* IconOf(SceneObject& pill) {
  // A pill without an "icon" child still gives a starting point: its own rect.
  SceneObject* icon = pill.Find("icon");
  return icon ? icon->GetComponent<RectTransform>() : pill.GetComponent<RectTransform>();
}

}  // namespace

CoinFlights BuildCoinFlights(const Kit& kit, SceneObject& managers, SceneObject& effects,
                             const TopBar& topBar) {
  Engine& engine = kit.engine;
  RegisterFlyingIcon(kit, kCoinTemplate, Icon::Coin, Color::White());
  RegisterFlyingIcon(kit, kHintTemplate, Icon::Hint, theme::kAccent);
  // The name the task start-up looks for to keep the coins above its panels.
  SceneObject& container = AddStretched(engine, effects, "CoinAnimationContainer1");
  RectTransform* containerRect = container.GetComponent<RectTransform>();

  CoinFlights out;
  out.flyCoin = &managers.AddComponent<GameManagerFlyCoin>();
  out.straight = &managers.AddComponent<CoinManager>();
  out.straight->coinsText = topBar.coins.amount;
  out.straight->animateTo = topBar.coins.icon;
  out.straight->animationContainer = containerRect;
  out.straight->coinTemplate = kCoinTemplate;
  out.straight->animationDuration = 0.7f;
  out.straight->delayBetweenCoins = 0.06f;
  out.straight->hintsText = topBar.hints.amount;
  out.straight->animateToHints = topBar.hints.icon;
  out.straight->hintTemplate = kHintTemplate;

  out.burst = &managers.AddComponent<CoinManager2>();
  out.burst->coinsText = topBar.coins.amount;
  out.burst->animateToMarker = topBar.coins.icon;
  out.burst->animationContainer = containerRect;
  out.burst->coinTemplate = kCoinTemplate;
  // Small grants still show a handful of coins: 30 coins fly as six.
  out.burst->amountPerCoin = 5;
  out.burst->animationDuration = 0.7f;
  out.burst->explodeAnimationDuration = 0.35f;
  out.burst->explodeForceOffset = 140;
  return out;
}

void FlyCompletionAwards(GameScreen& screen, const CoinFlights& flights) {
  Ref<GameScreen> self(&screen);
  Ref<CoinManager2> burst(flights.burst);
  Ref<CoinManager> straight(flights.straight);
  // Each call adds another handler, so call this once per screen or the awards fly more than once.
  // The Refs are tested when the event comes, as the objects may be gone by then.
  screen.OnCompletionShown += [self, burst, straight](bool hintAwarded, bool coinsAwarded) {
    GameScreen* game = self.Get();
    CurrencyManager* currencies = CurrencyManager::Instance();
    LevelData* level = GameManager::Exists() ? GameManager::Instance()->ActiveLevelData() : nullptr;
    if (!game || !currencies || !level) return;
    if (coinsAwarded && burst && game->awardedCoinsTextContainer) {
      // The balance is taken to include the award already: with 130 coins held and an award of 30,
      // the second argument is 100, the balance before the award.
      const int award = level->coinsToAward;
      RectTransform* from = IconOf(*game->awardedCoinsTextContainer);
      burst->AnimateCoins(award, currencies->GetAmount("coins") - award, from, 40, kAwardDelay);
    }
    if (hintAwarded && straight && game->awardedHintTextContainer)
      straight->PlayFlyHints(1, IconOf(*game->awardedHintTextContainer), kAwardDelay);
  };
}

}  // namespace tintaro::app
