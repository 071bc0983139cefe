/*
 * Holds one instance through a static pointer that OnDestroy clears only for its owner, so a
 * destroyed duplicate leaves it set.
 */
#include "social/image_data.h"

namespace tintaro {

ImageData* ImageData::instance_ = nullptr;

void ImageData::Awake() {
  if (instance_ && instance_ != this) {
    Destroy(Object());
    return;
  }
  instance_ = this;
  if (!Object().Parent()) GetEngine().KeepOnLoad(Object());
}

void ImageData::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

}  // namespace tintaro
