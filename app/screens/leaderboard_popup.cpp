#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "social/leaderboard_panel.h"
#include "ui_kit.h"

namespace tintaro::app {

LeaderboardPanel& BuildLeaderboardPopup(const Kit& kit, SceneObject& overlay,
                                        const std::string& statistic, int top) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& object = AddRect(engine, overlay, "leaderboard_popup");
  LeaderboardPanel& panel = object.AddComponent<LeaderboardPanel>();
  panel.statisticName = statistic;
  panel.top = top;
  PopupCard body = AddPopupCard(kit, panel, {900, 1180}, kit.Text("leaderboard"));
  SceneObject& card = *body.card;
  AddIcon(kit, card, "trophy", Icon::Trophy, {0.5f, 1}, {0, -body.contentTop}, 90, theme::kGold);
  SceneObject& status =
      AddAt(engine, card, "status", {0.5f, 1}, {0, -body.contentTop - 110}, {780, 80});
  panel.statusText = &AddText(status, "", look.regular, theme::kBody, theme::kInkSoft);
  SceneObject& rows =
      AddAt(engine, card, "rows", {0.5f, 1}, {0, -body.contentTop - 200}, {700, 620});
  panel.rowsText =
      &AddText(rows, "", look.regular, theme::kBody, theme::kInk, TextAnchor::UpperLeft);
  SceneObject& self = AddAt(engine, card, "self", {0.5f, 0}, {0, 190}, {780, 70});
  panel.selfText = &AddText(self, "", look.bold, theme::kBody, theme::kAccent);
  Ref<LeaderboardPanel> ref(&panel);
  WithSound(AddButton(engine, look, card, "leaderboard_refresh", {0.5f, 0}, {0, 50}, {420, 110},
                      kit.Text("refresh"), theme::kAccentSoft, theme::kAccent, [ref] {
                        if (LeaderboardPanel* p = ref.Get()) p->Refresh();
                      }));
  return panel;
}

}  // namespace tintaro::app
