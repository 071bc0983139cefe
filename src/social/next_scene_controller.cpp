/*
 * Puts the sprite kept by ImageData into the image, changing nothing unless the instance, sprite
 * and image all exist.
 */
#include "social/next_scene_controller.h"

#include "platform/ui.h"
#include "social/image_data.h"

namespace tintaro {

bool NextSceneController::ShowProfilePicture() {
  ImageData* data = ImageData::Instance();
  if (!data || !data->userImageSprite || !nextImage) return false;
  nextImage->SetSprite(data->userImageSprite);
  nextImage->SetColor(Color::White());
  return true;
}

}  // namespace tintaro
