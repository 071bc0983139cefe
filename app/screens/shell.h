// The app shell of the main scene: the start-up overlay in the splash's look over the home screen
// (the timed loading bar, the pre-download's progress, the leaderboard and sign-in buttons and the
// launcher shortcut), the sign-in question of the leaderboard and the quit question that the
// back key asks while the overlay shows. Main thread only.
#pragma once

#include <memory>

#include "ui_kit.h"

namespace tintaro {
class AdExitHandler;
class ConfirmationWindow;
class LeaderboardPanel;
class LoadManager;
class Loading;
class ScreenManager;
class SplashXScreen;
class Text;
}  // namespace tintaro

namespace tintaro::app {

struct ShellInputs {
  // The overlay's timed bar runs for loadingSeconds; it ends earlier, once the pictures are ready
  // and it has shown for minimumSeconds.
  float loadingSeconds = 15;
  float minimumSeconds = 1.5f;
  LoadManager* loads = nullptr;
  ScreenManager* screens = nullptr;
  SceneObject* popupOverlay = nullptr;  // where the questions go
  LeaderboardPanel* leaderboard = nullptr;
  // The overlay waits (its canvas inactive, its bar not running) until its root is activated:
  // it comes up when the splash over the scene lifts.
  bool waitForStart = false;
};

struct Shell {
  SceneObject* root = nullptr;  // its canvas; activating it brings up an overlay that waits
  Loading* loading = nullptr;
  SceneObject* overlay = nullptr;  // shown while loading
  SplashXScreen* splash = nullptr;
  AdExitHandler* exitHandler = nullptr;
  ConfirmationWindow* loginQuestion = nullptr;
  ConfirmationWindow* quitQuestion = nullptr;
  Text* preDownloadText = nullptr;
  Text* shortcutText = nullptr;
};

// The popup the shell's sign-in opens: the social sign-in panel when the scene has one, else the
// account panel.
const char* ShellLoginPopupId();

// The app's icon as a sprite (assets icon/tintaro-256.png through the resources service); null
// when it cannot be read.
std::shared_ptr<Sprite> AppIconSprite(Engine& engine);

Shell BuildShell(const Kit& kit, const ShellInputs& inputs);

}  // namespace tintaro::app
