/*
 * Fills the message and title from up to three payload slots at each opening, using built-in or
 * authored text for whatever is absent.
 */
#include "foundation/permissions_popup.h"

#include "platform/ui.h"

namespace tintaro {

std::string PermissionsPopup::Message(const std::string& permission) {
  std::string message = kMessage;
  if (auto at = message.find("{0}"); at != std::string::npos) message.replace(at, 3, permission);
  return message;
}

void PermissionsPopup::OnShowing(const Payload& inData) {
  std::string permission;
  // A string literal may arrive as a const char*, a different type to the payload, so both are
  // tried.
  if (const auto* text = PayloadGet<std::string>(inData, 0))
    permission = *text;
  else if (const auto* chars = PayloadGet<const char*>(inData, 0))
    permission = *chars ? *chars : "";
  const auto* message = PayloadGet<std::string>(inData, 1);
  const auto* title = PayloadGet<std::string>(inData, 2);
  if (messageText) messageText->SetText(message ? *message : Message(permission));
  if (titleText) {
    // Read once, before the first overwrite, so a title given for one opening does not linger into
    // the next.
    if (!titleRead_) authoredTitle_ = titleText->GetText();
    titleRead_ = true;
    titleText->SetText(title ? *title : authoredTitle_);
  }
}

}  // namespace tintaro
