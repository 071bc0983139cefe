// The game screen's builder: the picture view, the palette, the hint button, the completion panel
// and the message banner. Main thread only.
#pragma once

namespace tintaro {
class ColorList;
class FadeGroup;
class GameScreen;
class PictureArea;
class ReplayExporter;
class ReplayPlayer;
class SceneObject;
class Text;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

struct GameScreenParts {
  GameScreen* screen = nullptr;
  PictureArea* pictureArea = nullptr;
  ColorList* colorList = nullptr;
  SceneObject* loadingIndicator = nullptr;
  FadeGroup* completionPanel = nullptr;
  ReplayPlayer* replayPlayer = nullptr;
  ReplayExporter* replayExporter = nullptr;
  FadeGroup* notification = nullptr;
  Text* notificationText = nullptr;
};

GameScreenParts BuildGameScreen(const Kit& kit, SceneObject& parent);

}  // namespace tintaro::app
