// Renders a level's picture off screen, at the screen's resolution and without numbers or
// highlight, and hands back a texture holding just the picture (the picture export of the game
// screen). Main thread only; the capture completes at the end of a frame.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "foundation/singleton_component.h"
#include "platform/mesh.h"
#include "platform/render.h"
#include "platform/routine.h"

namespace tintaro {

class Camera;
class Canvas;
class LevelData;
class PictureCreator;

class ScreenshotManager : public SingletonComponent<ScreenshotManager> {
 public:
  using TextureCallback = std::function<void(std::shared_ptr<PixelTexture>)>;

  // Authored.
  Camera* screenshotCamera = nullptr;  // kept disabled: the canvas is drawn only into the target
  Canvas* screenshotCanvas = nullptr;
  // Its parent rectangle is the frame the picture is fitted into, centred on the screen.
  PictureCreator* pictureCreator = nullptr;

  // State.
  std::unique_ptr<RenderTarget> renderTexture;
  // Pixels of the render target that hold the picture; origin at the bottom-left corner.
  PixelRect readRect;
  TextureCallback callback;

  // Captures the level's picture and calls `callback` with a new texture at the end of the frame
  // (the next frame when called between frames). The level's content must stay loaded until then.
  // Requests made while a capture is under way are queued, each gets its own capture.
  void GetShareableTexture(LevelData* levelData, TextureCallback callback);
  // (Re)creates renderTexture when missing or when the screen size has changed.
  void EnsureRenderTexture();
  // Captures waiting or under way.
  std::size_t PendingCaptures() const { return requests_.size() + (busy_ ? 1 : 0); }

  // The picture's rectangle on a screen of `screenWidth` x `screenHeight` pixels when it is fitted
  // into `frameSize` canvas units and centred, at canvas scale factor `scaleFactor`. Halves are
  // rounded to the even neighbour.
  static PixelRect ComputeReadRect(Vec2 frameSize, int imageWidth, int imageHeight,
                                   float scaleFactor, int screenWidth, int screenHeight);

 protected:
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Request {
    LevelData* levelData;
    TextureCallback callback;
  };

  Routine TakeScreenshot();
  // Fits and builds the picture of the request's level; false when it cannot be captured.
  bool Prepare(LevelData& levelData);
  std::shared_ptr<PixelTexture> Capture();

  std::deque<Request> requests_;
  RoutineHandle routine_;
  bool busy_ = false;
};

}  // namespace tintaro
