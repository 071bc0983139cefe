// The splash scene's builder: the icon and title on the accent colour, then the main scene; the
// back key asks before quitting.
// Main thread only.
#pragma once

namespace tintaro::app {

struct Kit;

// Loads the scene "main" after `seconds`.
void BuildSplashScene(const Kit& kit, double seconds);

}  // namespace tintaro::app
