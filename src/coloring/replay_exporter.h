// "Save replay": writes the time-lapse of a level (its fills in the player's order) as an animated
// WebP into a folder, on a worker thread, with progress. The level's parsed file is held by the
// worker until it is done. Scene component; its operations are main thread only.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/scene.h"

namespace tintaro {

class LevelData;

class ReplayExporter : public Component {
 public:
  // Called on the main thread when a job ends: the file written, or empty with the reason.
  using Done = std::function<void(const std::filesystem::path& file, const std::string& error)>;

  // Settings.
  std::filesystem::path folder;  // where replays go (created when missing)
  int longSide = 720;            // pixels of the animation's longer side
  int framesPerSecond = 15;      // of the replay; the last frame is held `holdSeconds`
  float holdSeconds = 1.5f;

  ReplayExporter();
  ~ReplayExporter() override;

  // Starts a job for the level's fills; false (and nothing starts) when one is running or the
  // level is not loaded. The file never replaces another.
  // With `file` the animation is written there (replacing it) instead of into the folder.
  bool Start(LevelData& level, Done done, std::filesystem::path file = {});
  bool Busy() const { return job_ != nullptr; }
  // 0..1 of the running job (frames encoded).
  float Progress() const;

  // The replay's length for a level of `fills` fills: 5 to 10 seconds.
  static double ReplaySeconds(std::size_t fills);

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  struct Job;
  void Finish();

  std::unique_ptr<Job> job_;
};

}  // namespace tintaro
