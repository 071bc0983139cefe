/*
 * Builds a card that offers the day's coins over a shaded full-size background, and runs its
 * opening and closing. The builder creates the panel together with its DailyReward, and `reward`
 * has to be set before Start runs, because Start asks it whether a claim is waiting. Collecting,
 * the corner button and a switch away from the home screen all end in Close, so `open_` and the
 * fade change together.
 */
#include "screens/daily_reward_panel.h"

#include "coloring/main_screen.h"
#include "economy/daily_reward.h"
#include "foundation/screen_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "ui_kit.h"

namespace tintaro::app {
void DailyRewardPanel::Start() {
  // The panel belongs to the home screen: leaving it (a picture opened, the back key) puts the
  // panel away, and the next start offers the reward again while it waits.
  if (ScreenManager* screens = ScreenManager::Instance()) {
    // The handler is kept by the screen manager, not by the panel, so it tests a Ref instead of
    // relying on `this` still being alive.
    Ref<DailyRewardPanel> self(this);
    screens->OnSwitchingScreens += [self](const std::string&, const std::string& toId) {
      if (self && self->IsOpen() && toId != MainScreen::kScreenId) self->Close();
    };
  }
  if (openAtStart && reward && reward->CanClaim()) Open();
}

void DailyRewardPanel::Open() {
  open_ = true;
  FadePanel(CG(), true);
}

void DailyRewardPanel::Close() {
  open_ = false;
  FadePanel(CG(), false);
}

// Claim gets the rectangle the coins start from: the button's "icon" child or, without one, the
// whole button. The panel closes even when nothing could be claimed.
void DailyRewardPanel::Collect() {
  if (reward && collectButton) {
    // The coins burst from the button's coin, at its size.
    SceneObject* icon = collectButton->Object().Find("icon");
    RectTransform* from = icon ? icon->GetComponent<RectTransform>() : nullptr;
    reward->Claim(from ? from : &collectButton->RectT());
  }
  Close();
}

DailyRewardPanel& BuildDailyRewardPanel(const Kit& kit, SceneObject& panels,
                                        SceneObject& managers) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& root = AddStretched(engine, panels, "daily_reward_panel");
  DailyRewardPanel& panel = root.AddComponent<DailyRewardPanel>();
  // Each build adds another DailyReward to `managers`, so one panel per app is assumed.
  panel.reward = &managers.AddComponent<DailyReward>();
  FadePanel(panel.CG(), false, true);
  AddImage(root, nullptr, theme::kShade);
  Ref<DailyRewardPanel> self(&panel);

  // The card shrinks to fit a short (landscape) window.
  SceneObject& frame = AddStretched(engine, root, "frame");
  SceneObject& card = AddCard(kit, frame, "card", {0.5f, 0.5f}, {0, 0}, {860, 1000});
  frame.AddComponent<FitToParent>().content = card.GetComponent<RectTransform>();
  card.AddComponent<Button>();  // taps on the card stay on it
  AddText(AddAt(engine, card, "title", {0.5f, 1}, {0, -50}, {640, 100}), kit.Text("dailyTitle"),
          look.bold, theme::kTitle, theme::kInk);
  WithSound(AddButton(
      engine, look, card, "close_button", {1, 1}, {-24, -24}, {100, 100}, "", theme::kAccentSoft,
      theme::kAccent,
      [self] {
        if (self) self->Close();
      },
      look.Icon(Icon::Close)));
  SceneObject& glow = AddAt(engine, card, "glow", {0.5f, 1}, {0, -200}, {300, 300});
  AddImage(glow, look.circle, theme::kAccentSoft).raycastTarget = false;
  AddIcon(kit, glow, "coin", Icon::Coin, {0.5f, 0.5f}, {0, 0}, 210);
  // Made from the constant so that the label follows it: 300 reads "+300".
  AddText(AddAt(engine, card, "amount", {0.5f, 1}, {0, -510}, {640, 130}),
          "+" + std::to_string(DailyReward::kRewardCoins), look.bold, theme::kDisplay, theme::kInk);
  AddText(AddAt(engine, card, "message", {0.5f, 1}, {0, -640}, {720, 110}),
          kit.Text("dailyMessage"), look.regular, theme::kBody, theme::kInkSoft);
  panel.collectButton = &WithSound(AddButton(
      engine, look, card, "daily_collect_button", {0.5f, 0}, {0, 50}, {520, 130},
      kit.Text("dailyCollect"), theme::kAccent, Color::White(),
      [self] {
        if (self) self->Collect();
      },
      look.Icon(Icon::Coin)));
  return panel;
}

}  // namespace tintaro::app
