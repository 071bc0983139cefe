// The next scene's view of the signed-in player: shows their profile picture (kept by ImageData
// from the social sign-in) in its image when there is one. Main thread only.
#pragma once

#include "platform/scene.h"

namespace tintaro {

class Image;

class NextSceneController : public Component {
 public:
  Image* nextImage = nullptr;

  // Shows the kept picture; false when there is none (the image keeps what it shows).
  bool ShowProfilePicture();

 protected:
  void Start() override { ShowProfilePicture(); }
};

}  // namespace tintaro
