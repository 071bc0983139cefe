// "Replay": the finished picture plays back on screen from line art to finished, its fills in the
// player's order, over 5 to 10 seconds, then holds and fades away. The frames are drawn in
// software (TimeLapse) into a texture shown over the picture; the drawing is prepared on a worker
// thread so pressing the button never stalls a frame. Scene component; main thread only.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "foundation/ui_component.h"

namespace tintaro {

class Image;
class LevelData;
class PictureArea;
class PixelTexture;
class TimeLapse;

class ReplayPlayer : public UIComponent {
 public:
  // Settings.
  PictureArea* pictureArea = nullptr;  // the replay covers its picture exactly
  int maxSide = 720;                   // pixels of the replay's longer side at most
  float holdSeconds = 1.2f;
  float fadeSeconds = 0.35f;

  ReplayPlayer();
  ~ReplayPlayer() override;

  // Starts a replay of the level's fills; false when the level is not loaded. A replay already
  // running starts over.
  bool Play(LevelData& level);
  void Stop();
  bool Playing() const { return state_ != State::Idle; }
  // 0..1 of the fills shown (for the state dump).
  float Shown() const;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  enum class State { Idle, Preparing, Playing, Holding };
  void Show(bool shown);
  void DrawFrame(double fills);
  // Puts the replay over the picture as it is shown now (zoomed or panned).
  void Align();

  State state_ = State::Idle;
  std::string levelId_;
  std::future<std::unique_ptr<TimeLapse>> preparing_;
  std::unique_ptr<TimeLapse> lapse_;
  std::shared_ptr<PixelTexture> texture_;
  Image* image_ = nullptr;
  double seconds_ = 5, elapsed_ = 0, shownFills_ = 0;
};

}  // namespace tintaro
