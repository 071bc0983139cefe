// The ink rule for numbers: light on dark, dark on light, the other as the halo, by contrast.
#include "coloring/readable_ink.h"

#include <gtest/gtest.h>

namespace tintaro {
namespace {

// Checks that InkFor returns whichever of two inks contrasts more with a background, and the other
// one as a halo at 0.9 alpha. The table covers both outcomes, and ContrastRatio then confirms each
// choice independently of the expected column.
constexpr Color kDark{0.196f, 0.176f, 0.259f, 1};
constexpr Color kLight{1, 1, 1, 1};

TEST(ReadableInk, EachBackgroundGetsTheInkThatContrastsMore) {
  struct Case {
    const char* name;
    Color background;
    bool dark;  // dark ink expected
  } cases[] = {
      {"white (an unfilled region)", {1, 1, 1, 1}, true},
      {"black", {0, 0, 0, 1}, false},
      {"dark red swatch", {0.63f, 0.0f, 0.12f, 1}, false},
      {"pale yellow swatch", {1.0f, 0.85f, 0.5f, 1}, true},
      {"orange swatch", {0.95f, 0.55f, 0.15f, 1}, true},
      {"dark slate stripes", {0.29f, 0.33f, 0.42f, 1}, false},
      {"pale blue", {0.75f, 0.85f, 1.0f, 1}, true},
      {"the accent purple", {0.72f, 0.23f, 0.68f, 1}, false},
      {"deep green", {0.1f, 0.4f, 0.2f, 1}, false},
  };
  for (const Case& c : cases) {
    const ReadableInk ink = InkFor(c.background, kDark, kLight);
    const Color expected = c.dark ? kDark : kLight, other = c.dark ? kLight : kDark;
    EXPECT_EQ(ink.ink, expected) << c.name;
    // Alpha is set to 1 for the comparison because the halo carries 0.9, which would make it
    // differ from the opaque ink.
    EXPECT_EQ((Color{ink.halo.r, ink.halo.g, ink.halo.b, 1}), other) << c.name;
    EXPECT_FLOAT_EQ(ink.halo.a, 0.9f) << c.name;
    EXPECT_GE(ContrastRatio(ink.ink, c.background), ContrastRatio(other, c.background)) << c.name;
  }
}

TEST(ReadableInk, ContrastRunsFromOneToTwentyOne) {
  // Black and white give the largest ratio, (1 + 0.05) / (0 + 0.05) = 21; equal colours give the
  // smallest, 1.
  EXPECT_NEAR(ContrastRatio({0, 0, 0, 1}, {1, 1, 1, 1}), 21, 1e-3);
  EXPECT_NEAR(ContrastRatio({0.4f, 0.5f, 0.6f, 1}, {0.4f, 0.5f, 0.6f, 1}), 1, 1e-6);
  EXPECT_NEAR(RelativeLuminance({1, 1, 1, 1}), 1, 1e-6);
}

}  // namespace
}  // namespace tintaro
