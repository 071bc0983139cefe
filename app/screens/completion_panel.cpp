#include "screens/completion_panel.h"

#include "coloring/game_screen.h"
#include "foundation/screen_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "ui_kit.h"

namespace tintaro::app {

FadeGroup& BuildCompletionPanel(const Kit& kit, SceneObject& parent, GameScreen& screen) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& complete = AddStretched(engine, parent, "level_complete_ui");
  FadeGroup& group = complete.AddComponent<FadeGroup>();
  group.SetAlpha(0);
  group.SetInteractable(false);
  group.SetBlocksRaycasts(false);
  // Placed by the game screen's layout (under the picture in portrait, beside it in landscape).
  SceneObject& card = AddCard(kit, complete, "panel", {0.5f, 0}, {0, 30}, {1010, 560});
  SceneObject& title = AddAt(engine, card, "title", {0.5f, 1}, {0, -40}, {900, 90});
  AddText(title, kit.Text("completedTitle"), look.bold, theme::kTitle, theme::kAccent);
  SceneObject& message = AddAt(engine, card, "message", {0.5f, 1}, {0, -130}, {900, 60});
  AddText(message, kit.Text("completedMessage"), look.regular, theme::kBody, theme::kInkSoft);

  SceneObject& awards = AddAt(engine, card, "awards", {0.5f, 1}, {0, -210}, {900, 100});
  Counter coins = AddCounter(kit, awards, "awarded_coins", Icon::Coin, Color::White(), {0, 0.5f},
                             {40, 0}, {380, 100});
  coins.amount->SetText("+0");
  Counter hint = AddCounter(kit, awards, "awarded_hint", Icon::Hint, theme::kAccent, {1, 0.5f},
                            {-40, 0}, {380, 100});
  hint.amount->SetText(kit.Text("awardedHint"));

  SceneObject& shareButtons = AddAt(engine, card, "share_buttons", {0.5f, 0}, {0, 40}, {940, 130});
  WithSound(AddButton(
      engine, look, shareButtons, "share_button", {0, 0.5f}, {0, 0}, {300, 120}, kit.Text("share"),
      theme::kAccentSoft, theme::kAccent, [&screen] { screen.OnShareOtherButtonClicked(); },
      look.Icon(Icon::Share)));
  WithSound(AddButton(
      engine, look, shareButtons, "save_button", {0.5f, 0.5f}, {0, 0}, {300, 120}, kit.Text("save"),
      theme::kAccentSoft, theme::kAccent, [&screen] { screen.OnSaveToDevice(); },
      look.Icon(Icon::Save)));
  WithSound(AddButton(
      engine, look, card, "done_button", {1, 0}, {-35, 45}, {300, 120}, kit.Text("done"),
      theme::kAccent, Color::White(),
      [] {
        if (ScreenManager* screens = ScreenManager::Instance()) screens->Home();
      },
      look.Icon(Icon::Done)));
  screen.levelCompleteUI = &group;
  screen.awardedCoinsTextContainer = coins.object;
  screen.awardedCoinsAmountText = coins.amount;
  screen.awardedHintTextContainer = hint.object;
  screen.shareButtonsContainer = &shareButtons;
  return group;
}

}  // namespace tintaro::app
