/*
 * Gives each test a private data folder and steps an engine through frames, counted either by game
 * time or by a condition with a wall time limit. SceneTest points the file layer at the folder
 * before the test body runs and, at the end, shuts the engine down before it takes the folder
 * away.
 */
#include "support/scene_fixture.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "platform/files.h"

namespace tintaro::testing {

TempFolder::TempFolder() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  // create_directory returns false when the folder already exists, so a name in use leads to
  // another number.
  do {
    path_ = base / ("tintaro-test-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

SceneTest::SceneTest() {
  files::SetDataFolder(dataFolder.Path());
}

SceneTest::~SceneTest() {
  // The engine stops first, while the data folder is still set and still exists.
  engine.Shutdown();
  files::SetDataFolder({});
}

bool StepUntil(Engine& engine, const std::function<bool()>& done, double step,
               double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // The condition is tested before the deadline and before any step, so one that already holds
  // returns true without moving the engine.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.StepFrames(1, step);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void SceneTest::StepSeconds(double seconds) {
  // Rounds up to whole frames. The small subtraction absorbs rounding error: a quotient that comes
  // out a hair above 30 would otherwise step 31 frames.
  Step(static_cast<int>(std::ceil(seconds / kStep - 1e-9)));
}

}  // namespace tintaro::testing
