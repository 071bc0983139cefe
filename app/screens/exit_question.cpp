/*
 * Builds a yes/no question window: a shaded panel with a card, an empty message and two buttons.
 * The exit question is the general builder with its own name and labels. Both return the window
 * with its panel switched off, leaving the message text and the answers' actions to
 * ConfirmationWindow and its caller.
 */
#include "foundation/confirmation_window.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "ui_kit.h"

namespace tintaro::app {

ConfirmationWindow& BuildExitQuestion(const Kit& kit, SceneObject& overlay) {
  return BuildQuestion(kit, overlay, "exit_question", kit.Text("exitYes"), kit.Text("exitNo"));
}

ConfirmationWindow& BuildQuestion(const Kit& kit, SceneObject& overlay, const std::string& name,
                                  const std::string& yes, const std::string& no) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  SceneObject& object = AddStretched(engine, overlay, name);
  ConfirmationWindow& window = object.AddComponent<ConfirmationWindow>();
  SceneObject& panel = AddStretched(engine, object, "panel");
  AddImage(panel, nullptr, theme::kShade);
  SceneObject& card = AddCard(kit, panel, "card", {0.5f, 0.5f}, {0, 0}, {900, 470});
  SceneObject& message = AddAt(engine, card, "message", {0.5f, 1}, {0, -60}, {780, 200});
  window.messageText =
      &AddText(message, "", look.regular, theme::kBody, theme::kInk, TextAnchor::UpperCenter);
  // No click handler is given here; the window gets the button itself. Two 370-wide buttons with
  // 50 margins leave a gap of 60 in the 900-wide card.
  window.confirmButton =
      &WithSound(AddButton(engine, look, card, "confirm_button", {1, 0}, {-50, 50}, {370, 130}, yes,
                           theme::kAccentSoft, theme::kAccent, nullptr));
  window.cancelButton =
      &WithSound(AddButton(engine, look, card, "cancel_button", {0, 0}, {50, 50}, {370, 130}, no,
                           theme::kAccent, Color::White(), nullptr));
  window.confirmationPanel = &panel;
  // Only the panel is switched off; the object that carries the window component stays active.
  panel.SetActive(false);
  return window;
}

}  // namespace tintaro::app
