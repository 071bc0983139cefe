// GIF pictures made byte by byte for the tests of the GIF decoder and of remote pictures.
#pragma once

#include <string>

namespace tintaro::testing {

// 2 x 9, interlaced, a grey ramp from white (top) to black.
std::string InterlacedRampGif();
// An 8 x 5 screen with a red 6 x 3 frame at (1, 1) whose pixel (1, 1) is transparent.
std::string OffsetTransparentGif();
// A first frame taller than its screen with mangled data (found by fuzzing SDL2_image's loader).
std::string MangledFrameGif();
// A first frame red (40 x 30), a second one blue.
std::string TwoFrameGif();

}  // namespace tintaro::testing
