// The signed-in player's profile picture, kept for the whole run so that the next scene's view
// can show it. The first instance is the one; a later one destroys its own object. Main thread
// only.
#pragma once

#include <memory>

#include "platform/scene.h"

namespace tintaro {

struct Sprite;

class ImageData : public Component {
 public:
  // The kept instance, or null.
  static ImageData* Instance() { return instance_; }

  std::shared_ptr<Sprite> userImageSprite;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static ImageData* instance_;
};

}  // namespace tintaro
