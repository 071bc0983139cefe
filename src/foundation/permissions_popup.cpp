#include "foundation/permissions_popup.h"

namespace tintaro {

std::string PermissionsPopup::Message(const std::string& permission) {
  std::string message = kMessage;
  if (auto at = message.find("{0}"); at != std::string::npos) message.replace(at, 3, permission);
  return message;
}

void PermissionsPopup::OnShowing(const Payload& inData) {
  std::string permission;
  if (const auto* text = PayloadGet<std::string>(inData, 0))
    permission = *text;
  else if (const auto* chars = PayloadGet<const char*>(inData, 0))
    permission = *chars ? *chars : "";
  if (messageText) messageText->SetText(Message(permission));
}

}  // namespace tintaro
