// The fast PNG encoder: what it writes decodes back to the same pixels, at every compression level,
// with and without alpha, from padded rows; bad input is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/png_writer.h"

namespace tintaro {
namespace {

// A pattern with flat areas, edges and every channel changing.
PixelBuffer Pattern(int w, int h) {
  PixelBuffer p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto v = static_cast<std::uint8_t>((x * 37 + y * 11) & 0xff);
      bool flat = (x / 8 + y / 8) % 2 == 0;
      p.Set(x, y,
            {flat ? std::uint8_t{250} : v, static_cast<std::uint8_t>(y * 3),
             static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(255 - x)});
    }
  return p;
}

TEST(PngWriter, EncodedPicturesDecodeToTheSamePixels) {
  struct Case {
    int width, height;
    png::PngOptions::Channels channels;
    int level;
  };
  const Case cases[] = {
      {1, 1, png::PngOptions::Channels::Rgb, 1},    {64, 48, png::PngOptions::Channels::Rgb, 0},
      {64, 48, png::PngOptions::Channels::Rgb, 1},  {33, 17, png::PngOptions::Channels::Rgb, 9},
      {33, 17, png::PngOptions::Channels::Rgba, 1}, {5, 300, png::PngOptions::Channels::Rgba, 6},
      {257, 3, png::PngOptions::Channels::Rgb, 99},  // the level is clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " level " +
                 std::to_string(c.level));
    PixelBuffer in = Pattern(c.width, c.height);
    std::string error;
    auto bytes = png::Encode(in, {c.channels, c.level}, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(codec::DetectFormat(*bytes), codec::ImageFormat::Png);
    auto out = codec::Decode(*bytes, &error);
    ASSERT_TRUE(out) << error;
    ASSERT_EQ(out->width, c.width);
    ASSERT_EQ(out->height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        Rgba8 want = in.At(x, y);
        if (c.channels == png::PngOptions::Channels::Rgb) want.a = 255;
        ASSERT_EQ(out->At(x, y), want) << x << "," << y;
      }
  }
}

TEST(PngWriter, RowsFurtherApartThanTheWidthAreRead) {
  PixelBuffer in = Pattern(10, 6);
  // The same pixels inside rows of 16 pixels, the rest garbage.
  const std::size_t stride = 16 * 4;
  std::vector<std::uint8_t> padded(stride * 6, 0xcd);
  for (int y = 0; y < 6; ++y)
    std::copy_n(in.rgba.begin() + y * 40, 40, padded.begin() + y * stride);
  auto bytes = png::Encode(padded.data(), 10, 6, stride, {png::PngOptions::Channels::Rgba, 1});
  ASSERT_TRUE(bytes);
  auto out = codec::Decode(*bytes);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->rgba, in.rgba);
}

TEST(PngWriter, RefusesEmptyAndMalformedInput) {
  std::vector<std::uint8_t> pixels(16, 0);
  std::string error;
  EXPECT_FALSE(png::Encode(PixelBuffer{}, {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(png::Encode(nullptr, 2, 2, 8));
  EXPECT_FALSE(png::Encode(pixels.data(), 0, 2, 8));
  EXPECT_FALSE(png::Encode(pixels.data(), 2, -1, 8));
  EXPECT_FALSE(png::Encode(pixels.data(), 2, 2, 7));  // a row needs 8 bytes
  PixelBuffer truncated(4, 4);
  truncated.rgba.resize(10);
  EXPECT_FALSE(png::Encode(truncated));
}

}  // namespace
}  // namespace tintaro
