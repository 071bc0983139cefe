#include "coloring/screenshot_manager.h"

#include <algorithm>
#include <cmath>

#include "coloring/level_data.h"
#include "coloring/picture_creator.h"
#include "platform/log.h"
#include "platform/services.h"
#include "platform/ui.h"

namespace tintaro {

namespace {
// Ties to even under the default floating-point rounding mode.
int RoundHalfEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}
}  // namespace

// Capture.

void ScreenshotManager::GetShareableTexture(LevelData* levelData, TextureCallback onCaptured) {
  if (!levelData) {
    Log::Error("[ScreenshotManager] GetShareableTexture without a level");
    return;
  }
  // Requests are queued rather than sharing one callback, so that a second request can neither
  // take the first one's texture nor capture a picture the first capture has already cleared.
  requests_.push_back({levelData, std::move(onCaptured)});
  if (!busy_) routine_ = StartRoutine(TakeScreenshot());
}

Routine ScreenshotManager::TakeScreenshot() {
  busy_ = true;
  while (!requests_.empty()) {
    Request request = std::move(requests_.front());
    requests_.pop_front();
    callback = std::move(request.callback);
    if (!Prepare(*request.levelData)) {
      callback = nullptr;
      continue;
    }
    // The picture's meshes are built in this frame's mesh stage.
    co_await EndOfFrame();
    std::shared_ptr<PixelTexture> texture = Capture();
    if (pictureCreator) pictureCreator->Clear();
    TextureCallback done = std::move(callback);
    callback = nullptr;
    // A failed capture was logged; callers only ever get a real picture.
    if (done && texture) done(std::move(texture));
  }
  busy_ = false;
}

bool ScreenshotManager::Prepare(LevelData& levelData) {
  EnsureRenderTexture();
  if (!renderTexture || !screenshotCanvas || !pictureCreator) {
    Log::Error("[ScreenshotManager] Cannot capture: no render target, canvas or picture");
    return false;
  }
  // Id() reads the descriptor when it has not been parsed yet.
  const std::string levelId = levelData.Id();
  const LevelFileData* file = levelData.LevelFileData();
  if (!file || file->imageWidth <= 0 || file->imageHeight <= 0) {
    Log::Error("[ScreenshotManager] Cannot capture level " + levelId + ": it is not loaded");
    return false;
  }
  RectTransform& rect = pictureCreator->RectT();
  RectTransform* frame = rect.ParentRect();
  Vec2 frameSize = frame ? frame->Size() : rect.Size();
  PictureCreator::Fit(rect, frameSize, file->imageWidth, file->imageHeight);
  readRect = ComputeReadRect(frameSize, file->imageWidth, file->imageHeight,
                             screenshotCanvas->ScaleFactor(), renderTexture->Width(),
                             renderTexture->Height());
  pictureCreator->Setup(levelId, nullptr, 0);
  return true;
}

std::shared_ptr<PixelTexture> ScreenshotManager::Capture() {
  Renderer* renderer = GetEngine().Services().renderer.get();
  if (!renderer || !renderTexture || !screenshotCanvas) {
    Log::Error("[ScreenshotManager] Cannot capture: no renderer");
    return nullptr;
  }
  // Opaque white under the picture: the export is an RGB image.
  renderer->RenderCanvas(*screenshotCanvas, *renderTexture, {255, 255, 255, 255});
  // readRect counts rows from the bottom, read-back from the top.
  PixelRect top{readRect.x, renderTexture->Height() - readRect.y - readRect.height, readRect.width,
                readRect.height};
  std::shared_ptr<PixelTexture> texture = renderer->ReadBack(*renderTexture, top);
  if (!texture || texture->Width() <= 0 || texture->Height() <= 0) {
    Log::Error("[ScreenshotManager] Cannot capture: the read-back is empty");
    return nullptr;
  }
  // An RGB picture: no alpha survives into the export.
  std::uint8_t* p = texture->MutablePixels();
  const std::size_t count = static_cast<std::size_t>(texture->Width()) * texture->Height();
  for (std::size_t i = 0; i < count; ++i)
    p[i * 4 + 3] = 255;
  texture->MarkChanged();
  return texture;
}

void ScreenshotManager::EnsureRenderTexture() {
  Renderer* renderer = GetEngine().Services().renderer.get();
  if (!renderer) return;
  RenderDevice& device = renderer->Device();
  const int width = device.OutputWidth(), height = device.OutputHeight();
  if (renderTexture && renderTexture->Width() == width && renderTexture->Height() == height) return;
  renderTexture.reset();
  renderTexture = device.CreateTarget(width, height);
  if (!renderTexture)
    Log::Error("[ScreenshotManager] Cannot create a render target of " + std::to_string(width) +
               " x " + std::to_string(height));
}

PixelRect ScreenshotManager::ComputeReadRect(Vec2 frameSize, int imageWidth, int imageHeight,
                                             float scaleFactor, int screenWidth, int screenHeight) {
  if (imageWidth <= 0 || imageHeight <= 0) return {};
  // In double, so that sizes that are whole numbers of pixels stay exact.
  const double m = std::min({static_cast<double>(frameSize.x) / imageWidth,
                             static_cast<double>(frameSize.y) / imageHeight, 1.0});
  const double f = scaleFactor;
  const int w = RoundHalfEven(m * imageWidth * f);
  const int h = RoundHalfEven(m * imageHeight * f);
  const int x = RoundHalfEven((screenWidth - w) * 0.5);
  const int y = RoundHalfEven((screenHeight - h) * 0.5);
  // The picture is meant to fit on the screen; only the size is clamped.
  return {x, y, std::min(w, screenWidth), std::min(h, screenHeight)};
}

// Lifecycle.

void ScreenshotManager::Start() {
  Log::Info("[ScreenshotManager] ScreenshotManager started");
  // The screenshot canvas draws only into the render target, never on the screen.
  if (screenshotCanvas && screenshotCamera) {
    screenshotCanvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    screenshotCanvas->worldCamera = screenshotCamera;
    screenshotCamera->SetEnabled(false);
  }
  // The screen-sized target is made at the first capture (Prepare), not here: it cost a frame of
  // start-up its allocation and kept 8 MB (at 1080 x 1920) for a player who never shares.
}

void ScreenshotManager::OnDisable() {
  // The capture routine ends with the object; waiting requests end with it.
  requests_.clear();
  callback = nullptr;
  busy_ = false;
}

void ScreenshotManager::OnDestroy() {
  renderTexture.reset();
  SingletonComponent<ScreenshotManager>::OnDestroy();
}

}  // namespace tintaro
