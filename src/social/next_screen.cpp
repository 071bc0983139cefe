/*
 * Asks the engine to load the configured scene and logs its name on refusal.
 */
#include "social/next_screen.h"

#include "platform/log.h"

namespace tintaro {

void NextScreen::NextScene() {
  if (!GetEngine().LoadScene(nextSceneName))
    Log::Error("[NextScreen] No scene named \"" + nextSceneName + "\".");
}

}  // namespace tintaro
