// Opens the app's social profile page in the system browser. Main thread only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {

class OpenFacebookButton : public Component {
 public:
  // The page's address (a setting).
  std::string facebookUrl;

  // False (with a warning) when the system refused the address.
  bool OpenFacebook();
};

}  // namespace tintaro
