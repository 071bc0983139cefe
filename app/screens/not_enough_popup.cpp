/*
 * Builds the popup shown when a currency runs short, for the currency whose id is given. The id
 * goes into the popup, the reward button and the object's name, so each currency can have its own
 * popup in the overlay. Title, message and reward label belong to the popup to fill; the buttons
 * call back into it through a Ref.
 */
#include "economy/not_enough_currency_popup.h"

#include "economy/reward_ad_button.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "ui_kit.h"

namespace tintaro::app {

NotEnoughCurrencyPopup& BuildNotEnoughPopup(const Kit& kit, SceneObject& overlay,
                                            const std::string& currencyId) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& object = AddRect(engine, overlay, "not_enough_" + currencyId + "_popup");
  NotEnoughCurrencyPopup& popup = object.AddComponent<NotEnoughCurrencyPopup>();
  popup.currencyId = currencyId;
  PopupCard body = AddPopupCard(kit, popup, {900, 720}, "");
  popup.titleText = body.title;
  // Only "coins" gets the coin, drawn in its own colours under a white tint; another id gets the
  // hint icon in the accent colour.
  const bool coins = currencyId == "coins";
  AddIcon(kit, *body.card, "icon", coins ? Icon::Coin : Icon::Hint, {0.5f, 1},
          {0, -body.contentTop - 10}, 150, coins ? Color::White() : theme::kAccent);
  SceneObject& message =
      AddAt(engine, *body.card, "message", {0.5f, 1}, {0, -body.contentTop - 190}, {780, 170});
  popup.messageText = &AddText(message, "", look.regular, theme::kBody, theme::kInkSoft);

  // The offer row: shown only when the currency's settings offer a rewarded grant.
  SceneObject& row = AddAt(engine, *body.card, "buttons", {0.5f, 0}, {0, 200}, {780, 120});
  Button& reward =
      WithSound(AddButton(engine, look, row, "RewardAdButton", {0.5f, 0.5f}, {0, 0}, {520, 120},
                          " ", theme::kAccentSoft, theme::kAccent, nullptr));
  reward.Object().AddComponent<RewardAdButton>().currencyId = currencyId;
  Ref<NotEnoughCurrencyPopup> self(&popup);
  // The Ref is tested at each click, since the handler may outlive the popup.
  reward.onClick += [self] {
    if (self) self->OnRewardAdButtonClick();
  };
  popup.rewardAdButton = &reward.Object();
  // Finds the label AddButton made inside the button; true lets the search include inactive
  // objects.
  popup.rewardAdButtonText = reward.Object().GetComponentInChildren<Text>(true);
  popup.buttonsContainer = &row;

  WithSound(AddButton(
      engine, look, *body.card, "ok_button", {0.5f, 0}, {0, 50}, {420, 120}, kit.Text("ok"),
      theme::kAccent, Color::White(),
      [self] {
        if (self) self->Hide(false);
      },
      look.Icon(Icon::Done)));
  return popup;
}

}  // namespace tintaro::app
