// A headless scene for tests: an engine that steps frames with a fixed step, a captured log and a
// private data folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/scene.h"
#include "support/log_capture.h"

namespace tintaro::testing {

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Steps `engine` one frame of `step` seconds at a time, with a short real pause between frames,
// until `done` holds or `timeoutSeconds` of wall time have passed; returns `done()`. For waits on
// worker threads (the level parse), which a loaded machine may run late whatever the frame count.
bool StepUntil(Engine& engine, const std::function<bool()>& done, double step,
               double timeoutSeconds = 20);

class SceneTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 1.0 / 60.0;

  SceneTest();
  ~SceneTest() override;

  // Steps `frames` frames of kStep (or `step`) seconds.
  void Step(int frames = 1, double step = kStep) { engine.StepFrames(frames, step); }
  // Steps frames of kStep until `seconds` of game time have passed.
  void StepSeconds(double seconds);
  // Steps frames of kStep until `done` holds, for at most `timeoutSeconds` of wall time.
  bool StepUntil(const std::function<bool()>& done, double timeoutSeconds = 20) {
    return testing::StepUntil(engine, done, kStep, timeoutSeconds);
  }
  SceneObject& Create(std::string name, SceneObject* parent = nullptr) {
    return engine.CreateObject(std::move(name), parent);
  }

  TempFolder dataFolder;
  LogCapture log;
  Engine engine;
};

}  // namespace tintaro::testing
