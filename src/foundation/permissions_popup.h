// The notice shown when the app lacks a device permission (saving a picture to the gallery).
// Input: the permission's name. Main thread only.
#pragma once

#include <string>

#include "foundation/popup.h"

namespace tintaro {

class PermissionsPopup : public Popup {
 public:
  static constexpr const char* kMessage =
      "The required permission has not been granted to this application.\n\nPlease open your "
      "device settings and give this application the required {0} permission. Thank you!";

  Text* messageText = nullptr;

  // The message with `permission` in place of {0}.
  static std::string Message(const std::string& permission);

 protected:
  void OnShowing(const Payload& inData) override;
};

}  // namespace tintaro
