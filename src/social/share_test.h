// Two fixed invitation texts handed to the share chooser one after the other, for a "tell a
// friend" button. Main thread only.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tintaro {

class ShareTest : public Component {
 public:
  // The store page address both texts end with (a setting).
  std::string storeUrl;

  void ShareTestx();
};

}  // namespace tintaro
