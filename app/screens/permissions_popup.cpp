/*
 * Builds the permissions popup: a card with a fixed title and an empty message below it. The popup
 * component keeps both texts, so it can change the wording each time it is shown. No button is
 * added here beyond what the card itself brings.
 */
#include "foundation/permissions_popup.h"

#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/popups.h"
#include "ui_kit.h"

namespace tintaro::app {

PermissionsPopup& BuildPermissionsPopup(const Kit& kit, SceneObject& overlay) {
  SceneObject& object = AddRect(kit.engine, overlay, "permissions_popup");
  PermissionsPopup& popup = object.AddComponent<PermissionsPopup>();
  PopupCard body = AddPopupCard(kit, popup, {900, 660}, kit.Text("permissionTitle"));
  popup.titleText = body.title;
  SceneObject& message =
      AddAt(kit.engine, *body.card, "message", {0.5f, 1}, {0, -body.contentTop}, {780, 440});
  popup.messageText = &AddText(message, "", kit.look->regular, theme::kBody, theme::kInkSoft,
                               TextAnchor::UpperCenter);
  return popup;
}

}  // namespace tintaro::app
