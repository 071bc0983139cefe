/*
 * Moves a progress value towards its target by frame time and hides the overlay on arrival. Awake
 * must run first, since it derives the speed that Update multiplies by each frame's duration.
 */
#include "social/loading.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/launcher_shortcuts.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

void Loading::Awake() {
  if (!game) {
    Log::Error("[Loading] The loading overlay object is not assigned.");
    return;
  }
  game->SetActive(true);
  // A target of 100 over 15 seconds gives about 6.67 per second.
  loadSpeed =
      loadDuration > 0 ? m_ProgressValue / loadDuration : std::numeric_limits<float>::infinity();
}

void Loading::Update() {
  if (!game || !game->ActiveSelf()) return;
  if (m_CurProgressValue < m_ProgressValue) {
    const float step = loadSpeed * static_cast<float>(GetEngine().Time().deltaTime);
    // Infinite speed gives an infinite step, or NaN when deltaTime is 0; both jump straight to the
    // target.
    m_CurProgressValue = std::isfinite(step) ? std::min(m_CurProgressValue + step, m_ProgressValue)
                                             : m_ProgressValue;
  }
  Show();
  if (Done()) {
    // Show has just written the floored target, such as "80%" for a target of 80; the closing text
    // is "100%" whatever the target.
    if (m_Text) m_Text->SetText("100%");
    game->SetActive(false);
  }
}

void Loading::Show() {
  if (m_Text)
    m_Text->SetText(std::to_string(static_cast<int>(std::floor(m_CurProgressValue))) + "%");
  if (m_Image && m_ProgressValue > 0) m_Image->SetFillAmount(m_CurProgressValue / m_ProgressValue);
}

bool Loading::AddShortcut() {
  LauncherShortcuts* shortcuts = GetEngine().Services().shortcuts.get();
  std::string error = "this platform has no launcher shortcuts";
  if (shortcuts && shortcuts->RequestPinShortcut(&error)) return true;
  Log::Error("Error adding shortcut: " + error);
  return false;
}

}  // namespace tintaro
