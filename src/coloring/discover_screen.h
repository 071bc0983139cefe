// The discover sub-screen of the main screen: the root component of content that the remote
// screen loader builds at run time, found by its object's name "DiscoverScreen". Main thread only.
#pragma once

#include "foundation/screen.h"

namespace tintaro {

class DiscoverScreen : public Screen {
 public:
  static constexpr const char* kObjectName = "DiscoverScreen";
};

}  // namespace tintaro
