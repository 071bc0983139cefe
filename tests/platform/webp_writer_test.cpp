/*
 * Feeds raw RGBA pictures to the animation writer and checks the finished bytes by their chunk
 * names. Sizes it cannot take must show as an error right after construction.
 */
#include "platform/webp_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintaro {
namespace {

int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  // The search resumes one byte after each match, so overlapping matches count too.
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

TEST(WebpAnimationWriter, WritesOneAnimationFramePerDistinctPicture) {
  webp::AnimationWriter writer(16, 12);
  ASSERT_TRUE(writer.Error().empty()) << writer.Error();
  std::vector<std::uint8_t> rgba(16 * 12 * 4, 255);
  for (int frame = 0; frame < 3; ++frame) {
    // Only the red byte of each pixel changes, to 0, 100 and 200, so no two pictures are equal.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
      rgba[i] = static_cast<std::uint8_t>(frame * 100);
    ASSERT_TRUE(writer.AddFrame(rgba.data(), 100)) << writer.Error();
  }
  EXPECT_EQ(writer.Frames(), 3);
  std::optional<std::string> file = writer.Finish();
  ASSERT_TRUE(file) << writer.Error();
  EXPECT_EQ(file->substr(0, 4), "RIFF");
  EXPECT_EQ(file->substr(8, 4), "WEBP");
  EXPECT_EQ(Count(*file, "ANIM"), 1);
  EXPECT_EQ(Count(*file, "ANMF"), 3);
  // Finished: no more frames.
  EXPECT_FALSE(writer.AddFrame(rgba.data(), 100));
}

TEST(WebpAnimationWriter, RefusesSizesTheFormatCannotHold) {
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{20000, 10}}) {
    webp::AnimationWriter writer(w, h);
    // The constructor reports through Error(), and Finish() then returns nothing.
    EXPECT_FALSE(writer.Error().empty()) << w << " x " << h;
    EXPECT_FALSE(writer.Finish());
  }
}

}  // namespace
}  // namespace tintaro
