// Pictures of the player's own: a PNG, JPEG or SVG file turned into a level on a worker thread
// (checked and bounded before it is decoded, converted by the picture converter, written into the
// player's folder), then listed in the player's catalogue and handed to the game. One import at a
// time; its progress, its stage and any refusal are texts a screen can show as they are.
// Main thread only (the worker touches no scene object).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tintaro {
class LevelData;
}

namespace tintaro::app {

class PlayerPictures;

class PictureImport : public Component {
 public:
  enum class Phase { Idle, Working, Done, Refused, Cancelled };

  // Bounds of what is read: a photo file (JPEG, PNG) up to the converter's size and pixel count
  // (64 MiB, 50 million pixels, 16384 a side), an SVG file up to kMaxSvgBytes, and pictures of at
  // least kMinSide pixels a side.
  static constexpr std::size_t kMaxSvgBytes = 8u << 20;
  static constexpr int kMinSide = 32;

  // Settings.
  PlayerPictures* pictures = nullptr;
  // The longest side of a new level in pixels (a photo's level is no larger than the photo, down
  // to 768).
  int levelSize = 1536;
  int colors = 24;
  int regions = 600;
  // The new level, once listed; the game manager adds it to the catalogue here.
  std::function<LevelData*(const std::string& levelId)> addLevel;
  // Ids the new level must not take (the game's catalogue).
  std::function<bool(const std::string& levelId)> idTaken;
  // Called when the phase changes.
  CallbackList<void()> onChanged;

  // Starts turning `path` ("~/" is the home folder) into a level; false when one is running.
  bool Start(const std::string& path);
  // Stops the running import; its work is dropped.
  void Cancel();

  Phase GetPhase() const { return phase_; }
  bool Busy() const { return phase_ == Phase::Working; }
  // 0..1 while working.
  float Progress() const;
  // What is being done now ("Finding the colours"), or the result ("Your picture is ready").
  std::string StatusText() const;
  // Why the last import was refused or failed, as the player reads it; empty otherwise.
  const std::string& Problem() const { return problem_; }
  // The name of the last import's file (without its folders), and the level it made (empty
  // until done).
  const std::string& File() const { return file_; }
  const std::string& LevelId() const { return levelId_; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  class Job;
  void SetPhase(Phase phase);

  Phase phase_ = Phase::Idle;
  std::shared_ptr<Job> job_;
  // Cancelled imports whose thread has not ended yet; what they made is removed when it does.
  std::vector<std::shared_ptr<Job>> dropped_;
  std::string problem_;
  std::string file_;
  std::string levelId_;
};

}  // namespace tintaro::app
