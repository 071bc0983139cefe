// The completion panel's builder: "Beautiful!", the awards, the replay buttons and the share, save
// and done buttons, shown by the game screen when the picture is finished. Main thread only.
#pragma once

namespace tintaro {
class FadeGroup;
class GameScreen;
class ReplayExporter;
class ReplayPlayer;
class SceneObject;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

struct CompletionPanel {
  FadeGroup* group = nullptr;
  ReplayPlayer* replayPlayer = nullptr;      // plays over `pictureArea`
  ReplayExporter* replayExporter = nullptr;  // its folder is set by the scene
};

// The panel over the game screen `screen` (built in `parent`), wired into the screen's fields;
// its Replay plays the time-lapse over `pictureArea`, Save replay writes it as an animation.
CompletionPanel BuildCompletionPanel(const Kit& kit, SceneObject& parent, GameScreen& screen,
                                     SceneObject& pictureArea);

}  // namespace tintaro::app
