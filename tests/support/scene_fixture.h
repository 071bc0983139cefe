// A headless scene for tests: an engine that steps frames with a fixed step, a captured log and a
// private data folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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

class SceneTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 1.0 / 60.0;

  SceneTest();
  ~SceneTest() override;

  // Steps `frames` frames of kStep (or `step`) seconds.
  void Step(int frames = 1, double step = kStep) { engine.StepFrames(frames, step); }
  // Steps frames of kStep until `seconds` of real time have passed.
  void StepSeconds(double seconds);
  SceneObject& Create(std::string name, SceneObject* parent = nullptr) {
    return engine.CreateObject(std::move(name), parent);
  }

  TempFolder dataFolder;
  LogCapture log;
  Engine engine;
};

}  // namespace tintaro::testing
