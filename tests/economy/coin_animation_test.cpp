/*
 * Plays coin flights frame by frame and checks three things: the texts the counter shows, the
 * number of coins in the air and the return of the coins to their pool. The fixture builds one
 * scene in which two animators write to the same counter and fly to the same icon, so the helpers
 * work for either of them. A test steps at least one frame, starts a flight, and then steps on
 * until nothing flies, because the counter runs up over the frames and not in the starting call.
 * The later tests put a real currency balance behind the counter and check that the animated value
 * and the balance end equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/coin_manager2.h"
#include "economy/currency_manager.h"
#include "economy/currency_text.h"
#include "economy/game_manager_fly_coin.h"
#include "foundation/object_pool.h"
#include "platform/analytics.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using Strings = std::vector<std::string>;

// Both anchors sit at the parent's centre, so the position is an offset from there and the size
// delta is the full size.
RectTransform& PlaceRect(SceneObject& object, Vec2 position, Vec2 size) {
  RectTransform& rect = object.GetOrAddComponent<RectTransform>();
  rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect.SetAnchoredPosition(position);
  rect.SetSizeDelta(size);
  return rect;
}

// A 1080 x 1920 root with a coin source at the bottom, a counter at the top and the coins'
// container over everything; both managers fly into the counter's icon.
class CoinFlightTest : public testing::SceneTest {
 protected:
  CoinFlightTest() {
    // Both managers name this template. Its 40 x 40 size is not what a flying coin shows: the
    // tests find 120 at the source and about 60 at the icon.
    engine.RegisterTemplate("coin", [](SceneObject& root) {
      PlaceRect(root, {0, 0}, {40, 40});
      root.AddComponent<Image>();
    });
    Engine::BuildScope build(engine);
    SceneObject& root = Create("root");
    PlaceRect(root, {540, 960}, {1080, 1920});
    source = &PlaceRect(root.CreateChild("source"), {0, -800}, {120, 120});
    // Offsets count from the root's centre, so 900 up lies just under the top edge, which is at
    // half of 1920, or 960.
    icon = &PlaceRect(root.CreateChild("icon"), {-400, 900}, {60, 60});
    SceneObject& textObject = root.CreateChild("counter");
    PlaceRect(textObject, {-300, 900}, {200, 60});
    counter = &textObject.AddComponent<Text>();
    container = &PlaceRect(root.CreateChild("coins"), {0, 0}, {1080, 1920});

    SceneObject& managers = Create("managers");
    flyCoin = &managers.AddComponent<GameManagerFlyCoin>();
    flyCoin->isInternetReachable = [] { return true; };
    // Set directly because no object here is called "RewardAdButton"; the last test covers the
    // search by that name.
    flyCoin->rewardAdButton = &source->Object();
    one = &managers.AddComponent<CoinManager>();
    one->coinsText = counter;
    one->animateTo = icon;
    one->animationContainer = container;
    one->coinTemplate = "coin";
    one->animationDuration = 0.5f;
    one->delayBetweenCoins = 0.1f;
    burst = &managers.AddComponent<CoinManager2>();
    burst->coinsText = counter;
    burst->animateToMarker = icon;
    burst->animationContainer = container;
    burst->coinTemplate = "coin";
    burst->amountPerCoin = 10;
    burst->animationDuration = 0.5f;
    burst->explodeAnimationDuration = 0.3f;
    burst->explodeForceOffset = 50;
    // A fixed seed makes the random part of the burst the same in every run.
    burst->Random().seed(7);
  }

  // Every text the counter shows from now on, one entry per change, until no coin flies.
  Strings WatchCounter(int maxFrames = 600) {
    // A text is kept when it differs from the one before it. The first entry is whatever the
    // counter shows after the first step, even if that is an old value. The frame limit ends the
    // loop should a coin never land.
    Strings shown;
    for (int i = 0; i < maxFrames && Flying(); ++i) {
      Step();
      if (shown.empty() || shown.back() != counter->GetText()) shown.push_back(counter->GetText());
    }
    // A counter that was cleared beforehand stays empty until the first coin lands; dropping that
    // entry leaves the running values alone.
    if (!shown.empty() && shown.front() == "") shown.erase(shown.begin());
    return shown;
  }
  bool Flying() const { return one->CoinsInFlight() > 0 || burst->numCoinsAnimating > 0; }
  int CoinsOutOfPool(const ObjectPool* pool) const {
    int out = 0;
    // The pool lists its copies whether they are in use or not, so the flag on each copy decides.
    // Empty references are skipped.
    for (const Ref<PoolObject>& copy : pool->PoolObjects())
      if (copy && !copy->isInPool) ++out;
    return out;
  }

  RectTransform* source = nullptr;
  RectTransform* icon = nullptr;
  RectTransform* container = nullptr;
  Text* counter = nullptr;
  GameManagerFlyCoin* flyCoin = nullptr;
  CoinManager* one = nullptr;
  CoinManager2* burst = nullptr;
};

TEST_F(CoinFlightTest, OneCoinPerUnitShowsEachRunningValueAndEndsBackInThePool) {
  Step();
  // The starting total, so that five coins count from 11 to 15.
  flyCoin->IncreaseCoinAmount(10);
  one->PlayFlyCoin(5, source);
  EXPECT_EQ(one->CoinsInFlight(), 5);
  // The total takes the whole grant when the flight starts; just the shown text waits for the
  // coins.
  EXPECT_EQ(flyCoin->CoinAmount(), 15);
  EXPECT_EQ(WatchCounter(), (Strings{"11", "12", "13", "14", "15"}));
  Step(2);  // the last coin's tweens end in the frame its counter value shows, or the next
  EXPECT_EQ(CoinsOutOfPool(one->CoinPool()), 0);
  // A coin lands on the icon at the icon's size.
  one->PlayFlyCoin(1, source);
  // Shortly before the 0.5 s flight ends: the coin is nearly at the icon but still out of the
  // pool, so the loop below can find it.
  StepSeconds(0.45);
  RectTransform* flying = nullptr;
  for (const Ref<PoolObject>& copy : one->CoinPool()->PoolObjects())
    if (copy && !copy->isInPool) flying = copy->Object().GetComponent<RectTransform>();
  ASSERT_NE(flying, nullptr);
  EXPECT_NEAR(flying->WorldPosition().x, icon->WorldPosition().x, 6);
  // The tolerance is wider than for x because the coin climbs 1700 units, from -800 to 900, and
  // moves 400 sideways.
  EXPECT_NEAR(flying->WorldPosition().y, icon->WorldPosition().y, 12);
  EXPECT_NEAR(flying->Size().x, 60, 2);
}

TEST_F(CoinFlightTest, BurstGrantsFlyOneCoinPerTenUnitsRoundedUp) {
  struct Case {
    int coinNum;
    int start;
    Strings shown;
    int coins;
  };
  // The counter moves by a full ten for each coin, so 25 units from 100 end at 130 and 5 units
  // from 0 end at 10.
  const Case cases[] = {
      {30, 100, {"110", "120", "130"}, 3},
      {25, 100, {"110", "120", "130"}, 3},  // the ceiling: 25 units in three coins
      {5, 0, {"10"}, 1},
  };
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coinNum);
    // Without this the list for the second case would begin with the "130" left by the first.
    counter->SetText("");
    burst->AnimateCoins(c.coinNum, c.start, source, 0, 0);
    EXPECT_EQ(burst->numCoinsAnimating, c.coins);
    Strings shown = WatchCounter();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(burst->numCoinsAnimating, 0);
    Step(2);
    EXPECT_EQ(CoinsOutOfPool(burst->CoinPool()), 0);
  }
  // The total grows by the exact grants, 30 + 25 + 5, and not by the rounded 70 that the counter
  // ran through.
  EXPECT_EQ(flyCoin->CoinAmount(), 60);
}

TEST_F(CoinFlightTest, ASecondGrantDuringAFlightCountsOnFromTheRunningCounter) {
  Step();
  burst->AnimateCoins(30, 100, source, 0, 0);
  StepSeconds(0.1);
  // The second grant must come while all three coins are in the air, or the five expected below
  // would not add up.
  ASSERT_EQ(burst->numCoinsAnimating, 3);
  burst->AnimateCoins(20, 900, source, 0, 0);  // its start is ignored: coins are still flying
  EXPECT_EQ(burst->numCoinsAnimating, 5);
  EXPECT_EQ(WatchCounter(), (Strings{"110", "120", "130", "140", "150"}));
}

TEST_F(CoinFlightTest, ZeroForceKeepsEveryCoinAtItsStartForTheBurst) {
  burst->explodeForceOffset = 0;
  Step();
  burst->AnimateCoins(30, 0, source, 0, 0);
  std::vector<RectTransform*> coins;
  // The coins leave the pool within the call itself, so they can be collected before any frame is
  // stepped.
  for (const Ref<PoolObject>& copy : burst->CoinPool()->PoolObjects())
    if (copy && !copy->isInPool) coins.push_back(copy->Object().GetComponent<RectTransform>());
  ASSERT_EQ(coins.size(), 3u);
  for (int frame = 0; frame < 14; ++frame) {  // under the shortest burst time, 0.25 s
    Step();
    for (RectTransform* coin : coins) {
      EXPECT_NEAR(coin->WorldPosition().x, source->WorldPosition().x, 1e-3);
      EXPECT_NEAR(coin->WorldPosition().y, source->WorldPosition().y, 1e-3);
      // The coin has the source's size here, not the template's 40.
      EXPECT_NEAR(coin->Size().x, 120, 1e-3);
    }
  }
  WatchCounter();
  EXPECT_EQ(counter->GetText(), "30");
}

TEST_F(CoinFlightTest, ABalanceCounterFollowsTheCoinsAndLandsOnTheRealBalance) {
  CurrencyManager* currencies = nullptr;
  {
    Engine::BuildScope build(engine);
    currencies = &Create("currencies").AddComponent<CurrencyManager>();
    currencies->currencyInfos = {{"coins", 100, {}}};
    CurrencyText& balance = counter->Object().AddComponent<CurrencyText>();
    balance.currencyId = "coins";
  }
  Step(40);
  ASSERT_EQ(counter->GetText(), "100");

  // A burst of 25 in tens: the counter holds at the old balance and lands 10, 10 and 5.
  currencies->Give("coins", 25);
  // The grant is already in the balance, so the start is 125 - 25 = 100, the value still on
  // screen.
  burst->AnimateCoins(25, currencies->GetAmount("coins") - 25, source, 0, 0);
  EXPECT_EQ(counter->GetText(), "100");
  // The leading "100" is the text before the first landing. The last coin adds the remaining 5,
  // unlike the counter without a balance, which would go on to 130.
  EXPECT_EQ(WatchCounter(), (Strings{"100", "110", "120", "125"}));

  // One coin per unit; a spend during the flight is shown at once and the counter still lands on
  // the balance.
  currencies->Give("coins", 3);
  one->PlayFlyCoin(3, source);
  StepSeconds(0.2);
  EXPECT_TRUE(currencies->TrySpend("coins", 20));
  Strings shown = WatchCounter();
  // 125 + 3 - 20 = 108.
  EXPECT_EQ(shown.back(), "108");
  EXPECT_EQ(counter->GetText(), std::to_string(currencies->GetAmount("coins")));
  // Further frames show that the balance text does not move the value again once the coins are
  // down.
  Step(40);
  EXPECT_EQ(counter->GetText(), "108");
}

TEST_F(CoinFlightTest, HintsFlyToTheirOwnCounterWhichLandsOnTheHintBalance) {
  CurrencyManager* currencies = nullptr;
  Text* hints = nullptr;
  {
    Engine::BuildScope build(engine);
    currencies = &Create("currencies").AddComponent<CurrencyManager>();
    currencies->currencyInfos = {{"coins", 0, {}}, {"hints", 2, {}}};
    SceneObject& hintObject = Create("hints");
    hints = &hintObject.AddComponent<Text>();
    hintObject.AddComponent<CurrencyText>().currencyId = "hints";
    one->hintsText = hints;
    one->animateToHints = icon;
    one->hintTemplate = "coin";
  }
  Step(40);
  ASSERT_EQ(hints->GetText(), "2");
  currencies->Give("hints", 2);
  one->PlayFlyHints(2, source);
  // Starts with the text before the first step, so the old balance of 2 heads the list.
  Strings shown{hints->GetText()};
  while (Flying()) {
    Step();
    if (shown.back() != hints->GetText()) shown.push_back(hints->GetText());
  }
  EXPECT_EQ(shown, (Strings{"2", "3", "4"}));
  EXPECT_EQ(flyCoin->CoinAmount(), 0);  // hints are not coins
}

TEST_F(CoinFlightTest, TheRewardAnchorIsFoundByNameOrReportedMissing) {
  struct Case {
    bool named;
    bool reachable;
    int errors;
    int offline;
  };
  for (const Case c : {Case{true, true, 0, 0}, Case{false, false, 1, 1}}) {
    // A new capture and a new engine for each case keep the fixture's messages and the previous
    // case out of the counts.
    testing::LogCapture captured;
    Engine other;
    GameManagerFlyCoin* manager = nullptr;
    {
      Engine::BuildScope build(other);
      if (c.named) PlaceRect(other.CreateObject("RewardAdButton"), {0, 0}, {10, 10});
      manager = &other.CreateObject("m").AddComponent<GameManagerFlyCoin>();
      manager->isInternetReachable = [&] { return c.reachable; };
    }
    other.StepFrames(1);
    EXPECT_EQ(manager->rewardAdButton != nullptr, c.named);
    EXPECT_EQ(captured.Count(LogLevel::Error, "Reward ad button not found!"), c.errors);
    // The expected message says that the user has no network connection.
    EXPECT_EQ(captured.Count(LogLevel::Info, "用户没有连接网络"), c.offline);
    other.Shutdown();
  }
}

}  // namespace
}  // namespace tintaro
