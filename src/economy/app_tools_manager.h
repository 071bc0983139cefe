// Opens the privacy policy page in the system browser. Main thread only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {

class AppToolsManager : public Component {
 public:
  std::string privacyPolicyUrl;  // a deployment setting

  // False when the address is empty or the browser cannot be started.
  bool OpenPrivacyPolicy();
};

}  // namespace tintaro
