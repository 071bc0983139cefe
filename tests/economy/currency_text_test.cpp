/*
 * Checks two ways a balance reaches the screen: a counter that moves its text towards the balance
 * a step per frame, and button labels that jump to it at once. The fixture sets up the currencies,
 * and the tests change balances with Give and TrySpend, run frames with Step and compare the
 * strings shown. Components need a first Step before their text reflects the balance.
 */
#include "economy/currency_text.h"

#include <gtest/gtest.h>

#include "economy/coins_button.h"
#include "economy/currency_manager.h"
#include "economy/hint_button.h"
#include "platform/analytics.h"
#include "platform/ui/text.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using Strings = std::vector<std::string>;

class BalanceDisplayTest : public testing::SceneTest {
 protected:
  BalanceDisplayTest() {
    Engine::BuildScope build(engine);
    currencies = &Create("currencies").AddComponent<CurrencyManager>();
    currencies->currencyInfos = {{"coins", 0, {}}, {"hints", 2, {}}};
  }
  // A CurrencyText on a text element that already shows `shown`.
  Text& AddCurrencyText(const std::string& shown, bool displayZero = false) {
    // The text is set before the first Step because the counter takes its starting number from it:
    // "10" with a balance of 10 has nothing left to count.
    SceneObject& object = Create("amount");
    Text& text = object.AddComponent<Text>();
    text.SetText(shown);
    CurrencyText& counter = object.AddComponent<CurrencyText>();
    counter.currencyId = "coins";
    counter.displayZeroString = displayZero;
    counter.zeroString = "none";
    return text;
  }
  // What the text shows now and after each of the next `frames` frames.
  Strings Watch(Text& text, int frames) {
    // The first entry is read before any frame runs, so the result holds frames + 1 strings.
    Strings shown{text.GetText()};
    for (int i = 0; i < frames; ++i) {
      Step();
      shown.push_back(text.GetText());
    }
    return shown;
  }

  CurrencyManager* currencies = nullptr;
};

TEST_F(BalanceDisplayTest, CurrencyTextCountsUpInThirtyStepsAndReachesTheBalanceOnTheThirtyFirst) {
  Text& text = AddCurrencyText("0");
  Step();  // started: shows the balance 0
  EXPECT_EQ(text.GetText(), "0");

  currencies->Give("coins", 1000);
  Strings expected;
  // 1000 / 30 rounds down to 33, so thirty steps reach 990 and the next one adds the missing 10.
  // The first 33 is read before any Step: Give itself already makes the first step.
  for (int i = 1; i <= 30; ++i)
    expected.push_back(std::to_string(33 * i));
  expected.push_back("1000");
  expected.push_back("1000");  // and stays
  EXPECT_EQ(Watch(text, 31), expected);

  // Another currency does not touch it.
  currencies->Give("hints", 5);
  EXPECT_EQ(Watch(text, 2), (Strings{"1000", "1000", "1000"}));
}

TEST_F(BalanceDisplayTest, CurrencyTextCountsDownOneUnitPerFrameAndMayShowTheZeroText) {
  currencies->Give("coins", 10);
  for (bool displayZero : {false, true}) {
    SCOPED_TRACE(displayZero ? "zero text" : "plain zero");
    Text& text = AddCurrencyText("10", displayZero);
    Step();
    EXPECT_EQ(text.GetText(), "10");
    ASSERT_TRUE(currencies->TrySpend("coins", 10));
    // A difference of 10 is less than thirty steps, yet the counter still moves by 1. TrySpend
    // shows the 9 at once, so nine frames are enough to reach zero.
    Strings expected = {"9", "8", "7", "6", "5", "4", "3", "2", "1", displayZero ? "none" : "0"};
    EXPECT_EQ(Watch(text, 9), expected);
    // Puts back the 10 coins that the second pass must be able to spend.
    currencies->Give("coins", 10);
    Step(12);
  }
}

TEST_F(BalanceDisplayTest, CurrencyTextThatIsNotANumberStartsFromZero) {
  currencies->Give("coins", 3);
  Text& text = AddCurrencyText("lots");
  Step();  // started: "0" is shown, then the first step
  EXPECT_EQ(Watch(text, 3), (Strings{"1", "2", "3", "3"}));
}

TEST_F(BalanceDisplayTest, ButtonLabelsShowTheirBalanceAndFollowEveryChange) {
  SceneObject& hintObject = Create("hint_button");
  Text& hintLabel = Create("label", &hintObject).AddComponent<Text>();
  hintObject.AddComponent<HintButton>().hintAmountText = &hintLabel;
  SceneObject& coinsObject = Create("coins_button");
  Text& coinsLabel = Create("label", &coinsObject).AddComponent<Text>();
  coinsObject.AddComponent<coinsButton>().coinsAmountText = &coinsLabel;
  Step();
  EXPECT_EQ(hintLabel.GetText(), "2");
  EXPECT_EQ(coinsLabel.GetText(), "0");

  currencies->Give("coins", 1234567);
  EXPECT_EQ(coinsLabel.GetText(), "1234567");  // at once, no counting
  ASSERT_TRUE(currencies->TrySpend("hints", 2));
  EXPECT_EQ(hintLabel.GetText(), "0");

  // A destroyed label component stops following without breaking later changes.
  engine.Destroy(hintObject);
  Step();
  currencies->Give("hints", 1);
  // A negative amount lowers the balance: 1234567 - 7 = 1234560.
  currencies->Give("coins", -7);
  EXPECT_EQ(coinsLabel.GetText(), "1234560");
}

}  // namespace
}  // namespace tintaro
