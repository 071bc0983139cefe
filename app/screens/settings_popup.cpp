/*
 * Builds the settings card: two switches, which are handed to the popup component, and three
 * buttons that lead to the account popup, the share panel and the leaderboard. Each button hides
 * the settings before it opens its target, and finds that target when tapped, so the targets may
 * be built later than this popup. The callbacks hold the popup and the switch graphics through
 * references that are checked before use.
 */
#include "foundation/settings_popup.h"

#include "foundation/popup_manager.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/account_panel.h"
#include "screens/popups.h"
#include "screens/share_panel.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// A labelled switch that reads on or off three ways: the track's colour, the knob's side and the
// word on the track ("On" beside the knob on the left, "Off" on the right).
ToggleSwitch& SwitchRow(const Kit& kit, SceneObject& card, const std::string& name,
                        const std::string& label, float y) {
  // Builds the row from the outside in, then subscribes a handler that redraws the track and the
  // word on each change. The graphics are created in their "off" colours and text, matching the
  // handler's off case.
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& row = AddAt(engine, card, name, {0.5f, 1}, {0, y}, {780, 130});
  AddText(AddStretched(engine, row, "label"), label, look.regular, theme::kButton, theme::kInk,
          TextAnchor::MiddleLeft);
  SceneObject& toggleObject = AddAt(engine, row, "switch", {1, 0.5f}, {0, 0}, {210, 100});
  Image& track = AddImage(toggleObject, look.pill, theme::kLine);
  ToggleSwitch& toggle = toggleObject.AddComponent<ToggleSwitch>();
  toggle.targetGraphic = &track;
  SceneObject& state = AddStretched(engine, toggleObject, "state");
  Text& stateText = AddText(state, kit.Text("off"), look.bold, theme::kCaption, theme::kInkSoft);
  // The inset of 8 turns the 210 by 100 track into a 194 by 84 slide area, exactly as high as the
  // 84 knob, so the knob keeps the same margin at either end.
  SceneObject& area = AddStretched(engine, toggleObject, "area", 8);
  SceneObject& handle = AddAt(engine, area, "handle", {0, 0.5f}, {0, 0}, {84, 84});
  Image& knob = AddImage(handle, look.circle, Color::White());
  knob.raycastTarget = false;
  toggle.slideArea = area.GetComponent<RectTransform>();
  toggle.handle = handle.GetComponent<RectTransform>();
  Ref<Image> trackRef(&track);
  Ref<Text> stateRef(&stateText);
  // A plain pointer is enough here because the rectangle belongs to the same object as the text,
  // and the handler touches it only after the text's reference has proved alive.
  RectTransform* stateRect = state.GetComponent<RectTransform>();
  const std::string on = kit.Text("on"), off = kit.Text("off");
  // On a track 210 wide the word gets 0 to 115.5 when on and 94.5 to 210 when off. The texts are
  // copied into the handler, which therefore does not need the kit later.
  toggle.OnValueChanged += [trackRef, stateRef, stateRect, on, off](bool isOn) {
    if (Image* t = trackRef.Get()) t->SetColor(isOn ? theme::kAccent : theme::kLine);
    if (Text* s = stateRef.Get()) {
      s->SetText(isOn ? on : off);
      s->SetColor(isOn ? Color::White() : theme::kInkSoft);
      // The word sits on the half the knob leaves free.
      stateRect->SetAnchors(isOn ? Vec2{0, 0} : Vec2{0.45f, 0}, isOn ? Vec2{0.55f, 1} : Vec2{1, 1});
    }
  };
  return toggle;
}

}  // namespace

SettingsPopup& BuildSettingsPopup(const Kit& kit, SceneObject& overlay) {
  SceneObject& object = AddRect(kit.engine, overlay, "settings_popup");
  SettingsPopup& popup = object.AddComponent<SettingsPopup>();
  PopupCard body = AddPopupCard(kit, popup, {900, 1040}, kit.Text("settings"));
  // Offsets run downwards from the card's top, hence the minus signs. The switch rows are 130 high
  // and 160 apart, and the buttons below are 120 high and 150 apart, so both leave gaps of 30.
  popup.musicToggle = &SwitchRow(kit, *body.card, "music", kit.Text("music"), -body.contentTop);
  popup.soundToggle =
      &SwitchRow(kit, *body.card, "sound", kit.Text("sound"), -body.contentTop - 160);
  // The account panel replaces the settings on screen.
  Ref<SettingsPopup> self(&popup);
  WithSound(AddButton(kit.engine, *kit.look, *body.card, "account", {0.5f, 1},
                      {0, -body.contentTop - 330}, {780, 120}, kit.Text("account"),
                      theme::kAccentSoft, theme::kAccent, [self] {
                        if (SettingsPopup* settings = self.Get()) settings->Hide(true);
                        if (PopupManager* popups = PopupManager::Instance())
                          popups->Show(kAccountPopupId);
                      }));
  // Sharing the app opens its panel (coins fly from it to the top bar); the leaderboard is a popup.
  Engine& engine = kit.engine;
  // The captured reference leads to the engine itself, not to the kit, so the kit may be gone by
  // the time of the tap; the engine may not.
  WithSound(AddButton(
      engine, *kit.look, *body.card, "share_app", {0.5f, 1}, {0, -body.contentTop - 480},
      {780, 120}, kit.Text("shareApp"), theme::kAccent, Color::White(),
      [self, &engine] {
        if (SettingsPopup* settings = self.Get()) settings->Hide(true);
        if (SharePanel* share = engine.FindFirst<SharePanel>()) share->Open();
      },
      kit.look->Icon(Icon::Share)));
  WithSound(AddButton(engine, *kit.look, *body.card, "leaderboard", {0.5f, 1},
                      {0, -body.contentTop - 630}, {780, 120}, kit.Text("leaderboard"),
                      theme::kAccentSoft, theme::kAccent, [self] {
                        if (SettingsPopup* settings = self.Get()) settings->Hide(true);
                        if (PopupManager* popups = PopupManager::Instance())
                          popups->Show(kLeaderboardPopupId);
                      }));
  return popup;
}

}  // namespace tintaro::app
