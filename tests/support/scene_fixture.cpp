#include "support/scene_fixture.h"

#include <cmath>
#include <random>

#include "platform/files.h"

namespace tintaro::testing {

TempFolder::TempFolder() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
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
  engine.Shutdown();
  files::SetDataFolder({});
}

void SceneTest::StepSeconds(double seconds) {
  Step(static_cast<int>(std::ceil(seconds / kStep - 1e-9)));
}

}  // namespace tintaro::testing
