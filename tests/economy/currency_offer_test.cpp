/*
 * Covers the ways a player is offered currency: the popup after a refused spend, the grants for a
 * watched ad, a countdown text and the daily reward. Each test builds its managers in an engine,
 * steps frames so that the components start, calls the same methods a button or an ad would call,
 * and compares balances and texts. Some tests create further engines: for separate cases, or to
 * play restarts over one data folder. The currency recorded by the ad buttons is a static member
 * shared by all of them, so tests set it before they check it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "economy/countdown_timer2.h"
#include "economy/currency_manager.h"
#include "economy/daily_reward.h"
#include "economy/not_enough_currency_popup.h"
#include "economy/reward_ad_button.h"
#include "foundation/popup_manager.h"
#include "foundation/save_manager.h"
#include "platform/analytics.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"
#include "support/scene_fixture.h"
#include "support/test_saves.h"

namespace tintaro {
namespace {

using Strings = std::vector<std::string>;
using std::chrono::hours;

class CountingAnalytics : public AnalyticsLogger {
 public:
  // Keeps the name and drops the parameters, since the tests here compare just which events came
  // and in what order.
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>&) override {
    events.push_back(name);
  }
  Strings events;
};

// Managers with a save manager writing plain files and coins and hints; the refused coin spend
// opens "not_enough_coins".
class CurrencyOfferTest : public testing::SceneTest {
 protected:
  CurrencyManager& StartManagers(Engine& target, CurrencySettings coinSettings = {}) {
    Engine::BuildScope build(target);
    SceneObject& object = target.CreateObject("managers");
    testing::AddTestSaveManager(object);
    CurrencyManager& manager = object.AddComponent<CurrencyManager>();
    // With 10 coins, a spend of 11 is the smallest that is refused.
    manager.currencyInfos = {{"coins", 10, coinSettings}, {"hints", 0, {}}};
    return manager;
  }

  CountingAnalytics& analytics = engine.Services().analytics.Emplace<CountingAnalytics>();
};

TEST_F(CurrencyOfferTest, ARefusedSpendShowsThePopupWithTheCurrencysTextsAndRows) {
  struct Case {
    bool hasReward;
    bool rowShown;
    bool buttonShown;
  };
  for (const Case c : {Case{false, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(c.hasReward);
    Engine run;
    CurrencySettings settings;
    settings.showNotEnoughCurrencyPopup = true;
    settings.notEnoughCurrencyPopupId = "not_enough_coins";
    settings.popupTitleText = "Not enough coins";
    settings.popupMessageText = "Finish pictures to earn more.";
    settings.popupHasRewardAdButton = c.hasReward;
    settings.rewardButtonText = "Free coins";
    NotEnoughCurrencyPopup* popup = nullptr;
    {
      Engine::BuildScope build(run);
      SceneObject& object = run.CreateObject("popup");
      object.AddComponent<RectTransform>();
      popup = &object.AddComponent<NotEnoughCurrencyPopup>();
      popup->titleText = &object.CreateChild("title").AddComponent<Text>();
      popup->messageText = &object.CreateChild("message").AddComponent<Text>();
      popup->buttonsContainer = &object.CreateChild("row");
      // The button is a child of the row, and the test checks the active flag of each of the two.
      popup->rewardAdButton = &popup->buttonsContainer->CreateChild("reward");
      popup->rewardAdButtonText = &popup->rewardAdButton->AddComponent<Text>();
      popup->rewardAdButton->AddComponent<Button>();
      PopupManager& popups = run.CreateObject("popups").AddComponent<PopupManager>();
      popups.popupInfos = {{"not_enough_coins", popup}};
    }
    CurrencyManager& manager = StartManagers(run, settings);
    run.StepFrames(1);
    EXPECT_FALSE(manager.TrySpend("coins", 11));
    // Gives the popup time to finish opening; the state checked next is the end of that process.
    run.StepFrames(30);
    EXPECT_EQ(popup->GetState(), Popup::State::Shown);
    EXPECT_EQ(popup->titleText->GetText(), "Not enough coins");
    EXPECT_EQ(popup->messageText->GetText(), "Finish pictures to earn more.");
    EXPECT_EQ(popup->buttonsContainer->ActiveSelf(), c.rowShown);
    EXPECT_EQ(popup->rewardAdButton->ActiveSelf(), c.buttonShown);
    if (c.hasReward) {
      EXPECT_EQ(popup->rewardAdButtonText->GetText(), "Free coins");
    }

    // Pressing the reward button only records the currency.
    NotEnoughCurrencyPopup::currencyIdX = "hints";
    popup->OnRewardAdButtonClick();
    EXPECT_EQ(NotEnoughCurrencyPopup::currencyIdX, "coins");
    // The click pays nothing; the balance is also unchanged by the refused spend.
    EXPECT_EQ(manager.GetAmount("coins"), 10);
    run.Shutdown();
  }
}

TEST_F(CurrencyOfferTest, RewardedGrantsPayOnlyWhenAViewIsReported) {
  CurrencyManager& manager = StartManagers(engine);
  RewardAdButton* button = nullptr;
  NotEnoughCurrencyPopup* popup = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& object = Create("reward");
    object.AddComponent<RectTransform>();
    Button& pressable = object.AddComponent<Button>();
    button = &object.AddComponent<RewardAdButton>();
    (void)pressable;
    popup = &Create("popup").AddComponent<NotEnoughCurrencyPopup>();
    // The popup's button is the same object that carries the hint button.
    popup->rewardAdButton = &object;
  }
  Step();
  NotEnoughCurrencyPopup::currencyIdX = "coins";
  button->GetComponent<Button>()->Press();
  EXPECT_EQ(NotEnoughCurrencyPopup::currencyIdX, "hints");
  // The press has recorded the currency, but the balance waits for the grant call below.
  EXPECT_EQ(manager.GetAmount("hints"), 0);

  button->OnRewardAdGranted();
  EXPECT_EQ(manager.GetAmount("hints"), 1);
  // Removes the events of the hint grant, so the list below belongs to the popup's grant alone.
  analytics.events.clear();
  popup->OnRewardAdGranted();
  // The popup's grant adds 30 to the starting 10.
  EXPECT_EQ(manager.GetAmount("coins"), 40);
  // The currency manager's own earn event and the popup's.
  EXPECT_EQ(analytics.events, (Strings{"earn_virtual_currency", "earn_virtual_currency"}));

  // The button is hidden once an ad is closed and returns when the next one is loaded.
  popup->OnRewardAdClosed();
  EXPECT_FALSE(popup->rewardAdButton->ActiveSelf());
  popup->OnRewardAdLoaded();
  EXPECT_TRUE(popup->rewardAdButton->ActiveSelf());
}

TEST_F(CurrencyOfferTest, TheCountdownShowsWholeSecondsLeftAndStopsAtZero) {
  CountdownTimer2* timer = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& object = Create("countdown");
    timer = &object.AddComponent<CountdownTimer2>();
    timer->countdownText = &object.AddComponent<Text>();
  }
  Step();
  // The timer runs without a call to StartTimer the first time.
  EXPECT_EQ(timer->countdownText->GetText(), "10  S");
  EXPECT_TRUE(timer->timerRunning);
  StepSeconds(1);
  EXPECT_EQ(timer->countdownText->GetText(), "9  S");
  // Makes 10.5 s in all, past the end of the ten seconds. The remaining time must stop at exactly
  // 0 and not go below it.
  StepSeconds(9.5);
  EXPECT_EQ(timer->countdownText->GetText(), "0  S");
  EXPECT_FALSE(timer->timerRunning);
  EXPECT_EQ(timer->timer, 0);
  // A finished timer starts again with the full time.
  timer->StartTimer();
  Step();
  EXPECT_EQ(timer->countdownText->GetText(), "10  S");
}

TEST_F(CurrencyOfferTest, TheDailyRewardPaysOncePerDateAcrossRestartsAndClockChanges) {
  // Noon UTC is the same calendar date in every time zone within eleven hours.
  const auto day = [](int d) {
    return std::chrono::sys_days{std::chrono::year{2026} / 12 / d} + hours(12);
  };
  auto now = day(30);
  // Holds a reference, so assigning to now moves the clock of an engine that uses it.
  const auto clock = [&now] { return std::chrono::system_clock::time_point(now); };

  // Within this test the name hides the fixture's Step method; frames are stepped on the engine
  // instead.
  struct Step {
    int date;
    bool pays;
  };
  // The rows build on each other through the saved data, so their order matters. The 29th is
  // refused although its date differs from the last claim: only a later date pays.
  const Step steps[] = {
      {30, true},   // first claim
      {30, false},  // the same day again, after a restart
      {29, false},  // the clock set back
      {31, true},   // the next day
      {31, false},
  };
  // The expected balance over all runs: two rows pay, so it ends at 10 plus two rewards.
  int coins = 10;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.date);
    now = day(s.date);
    Engine run;
    // Set before the scene is built, so the reward never sees the real time.
    run.SetUtcClock(clock);
    CurrencyManager& manager = StartManagers(run);
    DailyReward* reward = nullptr;
    {
      Engine::BuildScope build(run);
      reward = &run.CreateObject("daily").AddComponent<DailyReward>();
    }
    run.StepFrames(1);
    // Before the claim, the balance must already equal what the earlier runs left behind.
    EXPECT_EQ(manager.GetAmount("coins"), coins);
    // Asked before claiming, because a successful claim uses up the date.
    EXPECT_EQ(reward->CanClaim(), s.pays);
    EXPECT_EQ(reward->Claim(nullptr), s.pays);
    if (s.pays) coins += DailyReward::kRewardCoins;
    EXPECT_EQ(manager.GetAmount("coins"), coins);
    // Ends the run as closing the game would; the next row starts a new engine on what was saved.
    run.Shutdown();
  }
}

}  // namespace
}  // namespace tintaro
