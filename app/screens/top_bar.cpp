/*
 * Builds the bar's widgets on one band and returns pointers to those that other code needs. Back
 * and the balances get components that drive them, and settings gets its click handler here.
 */
#include "screens/top_bar.h"

#include "economy/currency_text.h"
#include "foundation/popup_manager.h"
#include "foundation/screen_back_button.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace tintaro::app {

TopBar BuildTopBar(const Kit& kit, SceneObject& parent) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  TopBar out;
  SceneObject& bar = AddBand(engine, parent, "top_bar", Edge::Top, kTopBarHeight);
  AddImage(bar, nullptr, theme::kCard);
  AddImage(AddBand(engine, bar, "line", Edge::Bottom, 3), nullptr, theme::kLine);
  out.bar = &bar;

  SceneObject& title = AddStretched(engine, bar, "title");
  // The back button ends at 30 + 130 = 160, so the title starts 30 units after it.
  title.GetComponent<RectTransform>()->SetOffsetMin({190, 0});
  AddText(title, kit.Text("title"), look.bold, theme::kTitle, theme::kAccent,
          TextAnchor::MiddleLeft);

  out.back =
      &WithSound(AddButton(engine, look, bar, "back_button", {0, 0.5f}, {30, 0}, {130, 130}, "",
                           theme::kAccentSoft, theme::kAccent, nullptr, look.Icon(Icon::Back)));
  out.back->Object().AddComponent<ScreenBackButton>();

  // The right side is packed from the edge with gaps of 20: settings covers 30 to 160, coins 180
  // to 430, hints 450 to 640. Widening one means moving those to its left.
  out.hints =
      AddCounter(kit, bar, "hints", Icon::Hint, theme::kAccent, {1, 0.5f}, {-450, 0}, {190, 110});
  out.hints.amount->Object().AddComponent<CurrencyText>().currencyId = "hints";
  out.coins =
      AddCounter(kit, bar, "coins", Icon::Coin, Color::White(), {1, 0.5f}, {-180, 0}, {250, 110});
  out.coins.amount->Object().AddComponent<CurrencyText>().currencyId = "coins";

  out.settings = &WithSound(AddButton(
      engine, look, bar, "settings_button", {1, 0.5f}, {-30, 0}, {130, 130}, "", theme::kAccentSoft,
      theme::kAccent,
      [] {
        // Looked up at each tap, so the bar can be built before the popup manager.
        if (PopupManager* popups = PopupManager::Instance()) popups->Show("settings");
      },
      look.Icon(Icon::Settings)));
  return out;
}

}  // namespace tintaro::app
