// The GIF first-frame decoder behind remote pictures: interlaced rows, transparency, a frame
// placed on its logical screen, and damaged frames refused with a reason instead of decoded
// past their data.
#include <gtest/gtest.h>

#include <string>

#include "platform/codec.h"
#include "support/gif_pictures.h"

namespace tintaro {
namespace {

TEST(GifFirstFrame, InterlacedRowsComeOutInPictureOrder) {
  std::string error;
  auto pixels = codec::DecodeGifFirstFrame(testing::InterlacedRampGif(), &error);
  ASSERT_TRUE(pixels) << error;
  ASSERT_EQ(pixels->width, 2);
  ASSERT_EQ(pixels->height, 9);
  EXPECT_EQ(pixels->At(0, 0).r, 255);
  EXPECT_EQ(pixels->At(1, 8).r, 0);
  for (int y = 1; y < 9; ++y)
    EXPECT_LT(pixels->At(0, y).r, pixels->At(0, y - 1).r) << y;
}

TEST(GifFirstFrame, TheFrameSitsOnItsScreenWithTransparencyKept) {
  std::string error;
  auto pixels = codec::DecodeGifFirstFrame(testing::OffsetTransparentGif(), &error);
  ASSERT_TRUE(pixels) << error;
  ASSERT_EQ(pixels->width, 8);
  ASSERT_EQ(pixels->height, 5);
  EXPECT_EQ(pixels->At(0, 0).a, 0) << "outside the frame";
  EXPECT_EQ(pixels->At(1, 1), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(pixels->At(2, 2).a, 0) << "the transparent index";
  EXPECT_EQ(pixels->At(6, 3), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(pixels->At(7, 4).a, 0);
}

TEST(GifFirstFrame, DamagedOrOversizedFramesAreRefusedOrDecodedWithinTheirSize) {
  std::string error;
  // Stated 40 x 236 (the frame is taller than the screen): sized by the larger, never past it.
  auto size = codec::ReadGifSize(testing::MangledFrameGif());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->height, 236);
  auto mangled = codec::DecodeGifFirstFrame(testing::MangledFrameGif(), &error);
  if (mangled) {
    EXPECT_LE(mangled->height, 236);
  }
  EXPECT_FALSE(codec::DecodeGifFirstFrame(testing::MangledFrameGif(), &error, {64, 64, 4096}));
  EXPECT_NE(error.find("over the limit of 64 x 64"), std::string::npos) << error;

  std::string ramp = testing::InterlacedRampGif();
  struct Case {
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {ramp.substr(0, 20), "no frame"},
      {ramp.substr(0, ramp.find('\x2c') + 11), "no picture data"},
      {std::string("GIF89a") + std::string(7, '\0') + "\x2c" + std::string(9, '\0') + "\x02",
       "over the limit"},  // a 0 x 0 frame on a 0 x 0 screen
      {"PNG?", "not a GIF"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(codec::DecodeGifFirstFrame(c.bytes, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tintaro
