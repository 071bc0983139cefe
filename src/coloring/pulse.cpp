/*
 * Swells the object's scale from 1 to peak and back once per Restart, then idles, hiding the
 * object if asked.
 */
#include "coloring/pulse.h"

#include <cmath>

#include "platform/ui.h"

namespace tintaro {

void Pulse::Restart() {
  elapsed_ = 0;
  Object().SetActive(true);
  SetScale(1);
}

void Pulse::Update() {
  // Negative means no pulse is running.
  if (elapsed_ < 0) return;
  elapsed_ += static_cast<float>(GetEngine().Time().unscaledDeltaTime);
  if (elapsed_ >= duration) {
    elapsed_ = -1;
    SetScale(1);
    if (hideAtEnd) Object().SetActive(false);
    return;
  }
  constexpr float kPi = 3.14159265f;
  // Half a sine wave: peak 1.2 is reached at half the duration.
  SetScale(1 + (peak - 1) * std::sin(kPi * elapsed_ / duration));
}

void Pulse::SetScale(float scale) {
  if (RectTransform* rect = Object().GetComponent<RectTransform>()) rect->SetLocalScale(scale);
}

}  // namespace tintaro
