/*
 * Builds the leaderboard popup as a tree of scene objects and returns the panel that drives it.
 * The panel gets its statistic and row limit first, then the card is put around it, and the texts
 * it is to fill are created empty and handed to it. The parts below the title are placed twice: by
 * anchor and offset for the tall card, and through CardShape for the wide one.
 */
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "social/leaderboard_panel.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// Used for the card as built and again as CardShape's tall size, so the two stay equal.
constexpr Vec2 kTallSize{900, 1180};

}  // namespace

LeaderboardPanel& BuildLeaderboardPopup(const Kit& kit, SceneObject& overlay,
                                        const std::string& statistic, int top) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& object = AddRect(engine, overlay, "leaderboard_popup");
  LeaderboardPanel& panel = object.AddComponent<LeaderboardPanel>();
  panel.statisticName = statistic;
  panel.top = top;
  PopupCard body = AddPopupCard(kit, panel, kTallSize, kit.Text("leaderboard"));
  SceneObject& card = *body.card;
  // In a window wider than tall: the trophy, the player's own line and the button on the left,
  // the rows on the right.
  CardShape& shape = body.frame->AddComponent<CardShape>();
  shape.card = card.GetComponent<RectTransform>();
  shape.tallSize = kTallSize;
  shape.wideSize = CardShape::kWideCardSize;
  const float below = body.contentTop;
  constexpr float left = -CardShape::kColumnOffset, right = CardShape::kColumnOffset;
  constexpr float column = CardShape::kColumnWidth;
  shape.Add(
      AddIcon(kit, card, "trophy", Icon::Trophy, {0.5f, 1}, {0, -below}, 90, theme::kGold).Object(),
      {left, -below - 20}, {180, 180});
  SceneObject& status = AddAt(engine, card, "status", {0.5f, 1}, {0, -below - 110}, {780, 80});
  shape.Add(status, {left, -below - 240}, {column, 160});
  panel.statusText = &AddText(status, "", look.regular, theme::kBody, theme::kInkSoft);
  // The wide height is what the card has left under the title, less 60 units, so it follows a
  // change of either.
  SceneObject& rows = AddAt(engine, card, "rows", {0.5f, 1}, {0, -below - 200}, {700, 620});
  shape.Add(rows, {right, -below}, {column - 80, CardShape::kWideCardSize.y - below - 60});
  panel.rowsText =
      &AddText(rows, "", look.regular, theme::kBody, theme::kInk, TextAnchor::UpperLeft);
  SceneObject& self = AddAt(engine, card, "self", {0.5f, 0}, {0, 190}, {780, 70});
  shape.Add(self, {left, 190}, {column, 70});
  panel.selfText = &AddText(self, "", look.bold, theme::kBody, theme::kAccent);
  // The click handler outlives this call, so it holds a Ref and asks it at each click; with the
  // panel gone, a click does nothing.
  Ref<LeaderboardPanel> ref(&panel);
  shape.Add(WithSound(AddButton(engine, look, card, "leaderboard_refresh", {0.5f, 0}, {0, 50},
                                {420, 110}, kit.Text("refresh"), theme::kAccentSoft, theme::kAccent,
                                [ref] {
                                  if (LeaderboardPanel* p = ref.Get()) p->Refresh();
                                }))
                .Object(),
            {left, 50});
  return panel;
}

}  // namespace tintaro::app
