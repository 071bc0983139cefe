/*
 * Counts a label down from ten; the frame that reaches zero clamps the time before writing, so the
 * last text is "0  S".
 */
#include "economy/countdown_timer2.h"

#include <cmath>
#include <string>

#include "platform/ui/text.h"

namespace tintaro {

void CountdownTimer2::StartTimer() {
  timer = kSeconds;
  timerRunning = true;
}

void CountdownTimer2::Update() {
  if (!timerRunning) return;
  timer -= static_cast<float>(GetEngine().Time().deltaTime);
  if (timer <= 0) {
    timer = 0;
    timerRunning = false;
  }
  if (countdownText)
    countdownText->SetText(std::to_string(static_cast<int>(std::ceil(timer))) + "  S");
}

}  // namespace tintaro
