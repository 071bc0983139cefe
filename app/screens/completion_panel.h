// The completion panel's builder: "Beautiful!", the awards and the share, save and done buttons,
// shown by the game screen when the picture is finished. Main thread only.
#pragma once

namespace tintaro {
class FadeGroup;
class GameScreen;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

// The panel over the game screen `screen` (built in `parent`), wired into the screen's fields.
FadeGroup& BuildCompletionPanel(const Kit& kit, SceneObject& parent, GameScreen& screen);

}  // namespace tintaro::app
