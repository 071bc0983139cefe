// The coin flights of the app: coins and hints fly from where they are paid to the top bar's
// counters, which follow them. Main thread only.
#pragma once

namespace tintaro {
class CoinManager;
class CoinManager2;
class GameManagerFlyCoin;
class GameScreen;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;
struct TopBar;

struct CoinFlights {
  CoinManager* straight = nullptr;  // one coin (or hint) per unit
  CoinManager2* burst = nullptr;    // a burst, one coin per few units
  GameManagerFlyCoin* flyCoin = nullptr;
};

// The managers on `managers`, their flying coins in "CoinAnimationContainer1" under `effects`
// (drawn above the top bar), landing on `topBar`'s coin and hint counters.
CoinFlights BuildCoinFlights(const Kit& kit, SceneObject& managers, SceneObject& effects,
                             const TopBar& topBar);
// Flies the completion panel's awards to the top bar when the panel shows.
void FlyCompletionAwards(GameScreen& screen, const CoinFlights& flights);

}  // namespace tintaro::app
