// PNG and JPEG through the codec: round trips, format detection and clear errors for damaged input.
#include <gtest/gtest.h>

#include <string>

#include "platform/codec.h"
#include "support/hostile_pictures.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

// Red rises with x and green with y, each from 0 to 255, and alpha alternates between 64 and 255,
// so swapped axes or lost alpha change the pixels. Both sides must be at least 2, because the
// ramps divide by w - 1 and h - 1.
PixelBuffer Gradient(int w, int h) {
  PixelBuffer p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Set(x, y,
            {static_cast<std::uint8_t>(x * 255 / (w - 1)),
             static_cast<std::uint8_t>(y * 255 / (h - 1)), 128,
             static_cast<std::uint8_t>((x + y) % 2 ? 255 : 64)});
  return p;
}

TEST(Codec, PngRoundTripKeepsEveryPixelAndAlpha) {
  // Odd, unequal sides make a swapped width and height or a wrongly padded row show up.
  PixelBuffer original = Gradient(37, 21);
  std::string error;
  std::optional<std::string> png = codec::EncodePng(original, &error);
  ASSERT_TRUE(png) << error;
  EXPECT_EQ(codec::DetectFormat(*png), codec::ImageFormat::Png);
  std::optional<PixelBuffer> decoded = codec::Decode(*png, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->width, 37);
  EXPECT_EQ(decoded->height, 21);
  EXPECT_EQ(decoded->rgba, original.rgba);
}

TEST(Codec, JpegRoundTripIsCloseAndOpaque) {
  // One flat colour keeps the loss of JPEG small enough for the tolerance of 6 per channel. Alpha
  // must come back as 255, since JPEG stores none.
  PixelBuffer original(32, 16, {200, 40, 90, 255});
  std::string error;
  std::optional<std::string> jpeg = codec::EncodeJpeg(original, 95, &error);
  ASSERT_TRUE(jpeg) << error;
  EXPECT_EQ(codec::DetectFormat(*jpeg), codec::ImageFormat::Jpeg);
  std::optional<PixelBuffer> decoded = codec::Decode(*jpeg, &error);
  ASSERT_TRUE(decoded) << error;
  // Fatal on a wrong width, so the pixel at (10, 10) is not read from a picture of another shape.
  ASSERT_EQ(decoded->width, 32);
  Rgba8 p = decoded->At(10, 10);
  EXPECT_NEAR(p.r, 200, 6);
  EXPECT_NEAR(p.g, 40, 6);
  EXPECT_NEAR(p.b, 90, 6);
  EXPECT_EQ(p.a, 255);
}

TEST(Codec, DamagedInputIsRefusedWithAReason) {
  std::string png = *codec::EncodePng(Gradient(64, 64));
  std::string jpeg = *codec::EncodeJpeg(Gradient(64, 64));
  std::string corrupt = png;
  // The PNG signature and header chunk fill the first 33 bytes and stay intact. The input is still
  // recognised as a PNG, and the damage has to be noticed further in.
  for (std::size_t i = 40; i < corrupt.size(); i += 7)
    corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "empty"},
      {"not an image", "hello, world", "not a PNG or JPEG"},
      {"truncated PNG", png.substr(0, png.size() / 2), "damaged PNG"},
      {"corrupt PNG", corrupt, "damaged PNG"},
      {"PNG signature only", png.substr(0, 8), "damaged PNG"},
      {"JPEG header only", jpeg.substr(0, 20), "damaged JPEG"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(codec::Decode(c.bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  // A picture without pixels cannot be encoded, and the refusal must come with a message.
  EXPECT_FALSE(codec::EncodePng(PixelBuffer{}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Codec, FilesAreWrittenByExtensionAndReadBack) {
  testing::TempFolder folder;
  PixelBuffer original = Gradient(8, 8);
  std::string error;
  // The folder "a" does not exist yet, so the write has to create it.
  ASSERT_TRUE(codec::WriteFile(folder.Path() / "a" / "out.png", original, &error)) << error;
  // The extension is matched whatever its case. One that stands for neither format, as .bmp below,
  // is refused.
  ASSERT_TRUE(codec::WriteFile(folder.Path() / "out.JPG", original, &error)) << error;
  EXPECT_FALSE(codec::WriteFile(folder.Path() / "out.bmp", original, &error));
  std::optional<PixelBuffer> back = codec::DecodeFile(folder.Path() / "a" / "out.png", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->rgba, original.rgba);
  // Only decoding is checked here, because a gradient does not survive JPEG byte for byte.
  EXPECT_TRUE(codec::DecodeFile(folder.Path() / "out.JPG"));
  EXPECT_FALSE(codec::DecodeFile(folder.Path() / "missing.png", &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
}

}  // namespace
}  // namespace tintaro

namespace tintaro {
namespace {

// A JPEG whose frame header claims `width` x `height`.
std::string JpegClaiming(int width, int height) {
  // Starts from a real 16 x 16 JPEG, so everything but the patched size is well formed.
  std::string jpeg = *codec::EncodeJpeg(PixelBuffer(16, 16, {9, 9, 9, 255}));
  // Begins after the two-byte start marker. The bound keeps i + 8, the last byte written below,
  // inside the string.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    // 0xC0 and 0xC2 open the frame header of a baseline and of a progressive JPEG.
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      // After the marker come two length bytes and one precision byte, then height and width, high
      // byte first. A height of 60000 is written as 0xEA, 0x60.
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 255);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 255);
      break;
    }
  }
  return jpeg;
}

TEST(Codec, PicturesOverTheLimitsAreRefusedFromTheirHeaderBeforeDecoding) {
  struct Case {
    const char* name;
    std::string bytes;
    codec::ImageLimits limits;
    int width, height;
  };
  const Case cases[] = {
      {"a 70-byte PNG claiming 65535 x 65535",
       testing::PngClaiming(65535, 65535),
       {},
       65535,
       65535},
      {"a PNG atlas claiming 12000 x 12000", testing::PngClaiming(12000, 12000),
       codec::kAtlasLimits, 12000, 12000},
      {"a JPEG claiming 60000 x 60000", JpegClaiming(60000, 60000), {}, 60000, 60000},
      {"a real 5000 x 2 PNG as an atlas", *codec::EncodePng(PixelBuffer(5000, 2, {1, 1, 1, 255})),
       codec::kAtlasLimits, 5000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The size must be readable from the header alone, since the pixels claimed in most of these
    // cases are not there.
    std::optional<codec::ImageSize> size = codec::ReadImageSize(c.bytes);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
    std::string error;
    EXPECT_FALSE(codec::Decode(c.bytes, &error, c.limits));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
  }
  // Within the limits the same kinds of picture decode.
  std::optional<PixelBuffer> tiny = codec::Decode(testing::PngClaiming(1, 1));
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->At(0, 0), (Rgba8{128, 128, 128, 255}));
  // The same 5000 x 2 picture that the atlas limits refused decodes under the default ones, so it
  // was the limit and not the file that failed above.
  std::optional<PixelBuffer> wide =
      codec::Decode(*codec::EncodePng(PixelBuffer(5000, 2, {1, 1, 1, 255})));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 5000);
}

}  // namespace
}  // namespace tintaro
