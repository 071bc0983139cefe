// The main() of every test binary: headless drivers unless the environment asks for others, and
// only warnings and errors on stderr.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/log.h"

int main(int argc, char** argv) {
  // setenv without overwrite: a driver chosen in the environment still wins.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  tintaro::Log::SetStderrLevel(tintaro::LogLevel::Warning);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
