/*
 * Tests the two picture sources that start from a pattern or a photo, and demands of their levels
 * more than soundness: each region must have room for a number square large enough to tap.
 * Patterns go from options to a rendered picture to a level in MakeMandala; photos go through
 * MakePhotoLevel, fed by the synthetic PhotoLike or by a rendered level. Repeatability is judged
 * on the encoded level, and damaged or oversized files must be refused with both a text and a
 * reason code.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include "coloring/level_file_writer.h"
#include "level_checks.h"
#include "level_maker.h"
#include "mandala.h"
#include "photo.h"
#include "raster.h"

namespace tintaro::levelmaker {
namespace {

using testing::ExpectSoundLevel;

// Encoding gives one string to compare for two levels. It covers level.data only, not the atlas
// pixels. A refused level yields an empty string, but the EXPECT has then already failed the test.
std::string LevelBytes(const MadeLevel& level) {
  std::string bytes, error;
  EXPECT_TRUE(EncodeLevelFile(level.data, bytes, &error)) << error;
  return bytes;
}

void ExpectEveryRegionTappable(const MadeLevel& level) {
  // The required side depends on the picture's size, so it is computed once for the level.
  // ExpectSoundLevel proves that the number square lies inside its region; this adds that the
  // square is big enough.
  const int side = TappableSide(level.data.imageWidth, level.data.imageHeight);
  for (const Region& region : level.data.regions)
    ASSERT_GE(region.numberSize, side) << "region " << region.id;
}

MadeLevel MakeMandala(const MandalaOptions& options, int size) {
  RgbaImage picture;
  std::string error;
  MadeLevel level;
  EXPECT_TRUE(GenerateMandala(options, MandalaTarget(size), picture, error)) << error;
  // The picture and the make options must be built for the same size, which is why both take it
  // from the one parameter.
  EXPECT_TRUE(MakeLevel(picture, MandalaMakeOptions(size), level, error)) << error;
  return level;
}

// A soft photo-like picture: colour blobs over a gradient, with a little grain.
RgbaImage PhotoLike(int w, int h) {
  RgbaImage image(w, h);
  // A fixed start value makes the grain, and so the whole picture, the same on each run; the
  // unsigned arithmetic wraps around by definition.
  std::uint32_t grain = 12345;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const double d1 = std::hypot(x - w * 0.3, row - h * 0.4) / (w * 0.25);
      const double d2 = std::hypot(x - w * 0.7, row - h * 0.65) / (w * 0.2);
      double c[3] = {40.0 + 150.0 * row / h, 120.0 + 60.0 * x / w, 200.0 - 80.0 * row / h};
      // d1 and d2 are distances measured in blob radii, so the weight is 1 in the centre, 0.75 at
      // half the radius and 0 from the rim outwards, where max stops it from going negative.
      const double a1 = std::max(0.0, 1 - d1 * d1), a2 = std::max(0.0, 1 - d2 * d2);
      const double blob1[3] = {230, 60, 40}, blob2[3] = {250, 220, 60};
      grain = grain * 1103515245u + 12345u;
      for (int k = 0; k < 3; ++k) {
        c[k] = c[k] * (1 - a1) + blob1[k] * a1;
        c[k] = c[k] * (1 - a2) + blob2[k] * a2;
        // The top 4 bits give 0 to 15, so the grain shifts all three channels of a pixel by the
        // same -8 to 7. Clamping has to come before the cast, since converting a double outside
        // the byte's range is undefined.
        image.At(x, row)[k] = static_cast<std::uint8_t>(
            std::clamp(c[k] + static_cast<int>(grain >> 28) - 8, 0.0, 255.0));
      }
      image.At(x, row)[3] = 255;
    }
  return image;
}

TEST(TappableSide, FollowsTheHighestZoomOfTheReferenceLayout) {
  // 40 canvas units at (1 + 2 * fit) units per picture pixel.
  const struct {
    int w, h, side;
  } cases[] = {{1000, 1000, 14}, {1024, 1024, 14}, {1536, 1536, 18},
               {2048, 2048, 21}, {1536, 960, 18},  {4096, 4096, 27}};
  // The side grows more slowly than the picture: four times the width, 1024 to 4096, takes it from
  // 14 to 27. 1536 x 960 needs the same 18 as 1536 x 1536, so the longer side decides there.
  for (const auto& c : cases)
    EXPECT_EQ(TappableSide(c.w, c.h), c.side) << c.w << "x" << c.h;
}

TEST(Mandala, TheSameSeedMakesTheSamePictureAndAnotherSeedAnother) {
  MandalaOptions options;
  options.seed = 5;
  options.rings = 5;
  const std::string svg = MandalaSvg(options);
  EXPECT_EQ(MandalaSvg(options), svg);
  // Equal SVG text alone would not show that rendering and level making are repeatable too, so the
  // whole path runs twice.
  const MadeLevel a = MakeMandala(options, 768), b = MakeMandala(options, 768);
  EXPECT_EQ(LevelBytes(a), LevelBytes(b));
  options.seed = 6;
  EXPECT_NE(MandalaSvg(options), svg);
}

TEST(Mandala, EveryKindMakesASoundLevelOfTappableRegions) {
  const PatternKind kinds[] = {PatternKind::Mandala, PatternKind::Hexagons, PatternKind::Stars,
                               PatternKind::Scales,  PatternKind::Circles,  PatternKind::Triangles};
  for (PatternKind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    MandalaOptions options;
    options.kind = kind;
    options.seed = 3;
    options.rings = kind == PatternKind::Mandala ? 5 : 6;
    const MadeLevel level = MakeMandala(options, 1024);
    // Lower bounds catch a pattern that degenerates into a few large areas, which would still pass
    // as sound and tappable.
    EXPECT_GE(level.data.regions.size(), 40u);
    EXPECT_GE(level.data.colors.size(), 4u);
    ExpectEveryRegionTappable(level);
    ExpectSoundLevel(level);
  }
}

TEST(Mandala, IsMirrorSymmetricAboutTheVerticalAxis) {
  MandalaOptions options;
  options.seed = 11;
  options.rings = 5;
  options.folds = 8;
  RgbaImage picture;
  std::string error;
  ASSERT_TRUE(GenerateMandala(options, MandalaTarget(512), picture, error)) << error;
  // Rasterising keeps a few edge pixels from matching; the design itself mirrors.
  size_t same = 0, total = 0;
  // Compares each pixel of the left half with its mirror image, red, green and blue only, and
  // counts the matches as 0 or 1.
  for (int row = 0; row < picture.height; ++row)
    for (int x = 0; x < picture.width / 2; ++x, ++total)
      same += std::equal(picture.At(x, row), picture.At(x, row) + 3,
                         picture.At(picture.width - 1 - x, row));
  EXPECT_GT(static_cast<double>(same) / total, 0.97);
}

TEST(Mandala, PaletteColoursAreDistinctAndLighterThanLineArt) {
  for (std::uint32_t seed : {1u, 2u, 3u, 40u, 41u}) {
    const std::vector<std::uint32_t> palette = HarmoniousPalette(seed, 14);
    ASSERT_EQ(palette.size(), 14u) << seed;
    for (size_t i = 0; i < palette.size(); ++i) {
      const std::uint32_t c = palette[i];
      // 96 keeps a clear distance from 56, the brightness below which a colour counts as line art
      // and would lose its regions.
      EXPECT_GE(std::max({(c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff}), 96u);
      for (size_t j = 0; j < i; ++j)
        EXPECT_NE(palette[j], c);
    }
  }
}

TEST(Photo, BecomesADeterministicSoundLevelWithinTheRegionTarget) {
  const RgbaImage photo = PhotoLike(600, 400);
  PhotoOptions options;
  options.size = 600;
  options.colors = 12;
  options.regions = 60;
  MadeLevel a, b;
  std::string error;
  double lastProgress = 0;
  // Progress may repeat a value but not step back, and it must end at exactly 1. The second
  // conversion passes no callback and must still give the same bytes.
  ASSERT_TRUE(MakePhotoLevel(photo, options, a, error, [&](double f) {
    EXPECT_GE(f, lastProgress);
    lastProgress = f;
  })) << error;
  EXPECT_EQ(lastProgress, 1.0);
  ASSERT_TRUE(MakePhotoLevel(photo, options, b, error)) << error;
  EXPECT_EQ(LevelBytes(a), LevelBytes(b));
  EXPECT_EQ(a.data.imageWidth, 600);
  EXPECT_EQ(a.data.imageHeight, 400);
  EXPECT_LE(a.data.regions.size(), 60u);
  // The upper limit alone would be met by a picture merged into one region, so a minimum is asked
  // for as well.
  EXPECT_GE(a.data.regions.size(), 5u);
  EXPECT_LE(a.data.colors.size(), 12u);
  ExpectEveryRegionTappable(a);
  ExpectSoundLevel(a);
}

TEST(Photo, ACancelledConversionStopsAtItsNextStep) {
  const RgbaImage photo = PhotoLike(300, 200);
  std::atomic<bool> cancel{false};
  PhotoOptions options;
  options.size = 300;
  options.cancel = &cancel;
  MadeLevel level;
  std::string error;
  double last = 0;
  EXPECT_FALSE(MakePhotoLevel(photo, options, level, error, [&](double f) {
    last = f;
    // The flag is raised from inside the progress callback, so the conversion has to notice it
    // before it reports 0.5. It is polled through the pointer in the options and must outlive the
    // call.
    if (f >= 0.4) cancel = true;
  }));
  EXPECT_EQ(error, kPhotoCancelled);
  EXPECT_LT(last, 0.5);
}

TEST(Photo, TheGamesOwnFinishedPictureConvertsBackIntoALevel) {
  MandalaOptions mandala;
  mandala.seed = 9;
  mandala.rings = 4;
  const MadeLevel original = MakeMandala(mandala, 768);
  const RgbaImage finished = RenderLevel(original.data, original.atlases, true);
  PhotoOptions options;
  options.size = 768;
  options.colors = static_cast<int>(original.data.colors.size());
  // Zero cannot mean a cap of no regions, as the checks below expect roughly as many as the
  // original had.
  options.regions = 0;
  options.smoothing = 1;
  MadeLevel level;
  std::string error;
  ASSERT_TRUE(MakePhotoLevel(finished, options, level, error)) << error;
  ExpectEveryRegionTappable(level);
  ExpectSoundLevel(level);
  // The flat areas come back as regions, give or take the smallest.
  EXPECT_GE(level.data.regions.size(), original.data.regions.size() / 2);
  // The bounds allow a factor of two each way: an original with 40 regions may come back with 20
  // to 80.
  EXPECT_LE(level.data.regions.size(), original.data.regions.size() * 2);
}

TEST(Photo, BadOrHugeFilesAreRefusedWithAReason) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("tintaro_photo_" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);
  std::string error;
  RgbaImage out;
  // Not an image.
  ASSERT_TRUE(WriteFileBytes(dir + "/note.jpg", "hello", 5, error));
  PhotoRefusal refusal = PhotoRefusal::None;
  // The content decides, not the name: this .jpg is no image at all, while the next one has a JPEG
  // start and is reported as damaged.
  EXPECT_FALSE(LoadPhotoFile(dir + "/note.jpg", out, error, &refusal));
  EXPECT_NE(error.find("not a JPEG or PNG"), std::string::npos) << error;
  EXPECT_EQ(refusal, PhotoRefusal::NotAnImage);
  // A JPEG cut short after its start marker.
  const unsigned char cut[] = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
  // The segment after the start marker announces 0x0010 = 16 bytes, but the file ends after 6 of
  // them.
  ASSERT_TRUE(WriteFileBytes(dir + "/cut.jpg", cut, sizeof cut, error));
  EXPECT_FALSE(LoadPhotoFile(dir + "/cut.jpg", out, error, &refusal));
  EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
  EXPECT_EQ(refusal, PhotoRefusal::Damaged);
  // A PNG header announcing 100000 x 100000 pixels is refused before decoding.
  unsigned char huge[33] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0,    0,    13, 'I',
                            'H',  'D', 'R', 0,   1,    0x86, 0xa0, 0,    1, 0x86, 0xa0, 8,  6};
  // 0x000186a0 is 100000, once for the width and once for the height. No pixel data follows the
  // header, so the refusal must rest on the announced size.
  ASSERT_TRUE(WriteFileBytes(dir + "/huge.png", huge, sizeof huge, error));
  EXPECT_FALSE(LoadPhotoFile(dir + "/huge.png", out, error, &refusal));
  EXPECT_NE(error.find("100000 x 100000"), std::string::npos) << error;
  EXPECT_EQ(refusal, PhotoRefusal::TooManyPixels);
  // Within the pixel count but wider than a side may be.
  huge[17] = 0, huge[18] = 0x4e, huge[19] = 0x20;  // 20000 wide
  // Width fills bytes 16 to 19 and height 20 to 23, high byte first; bytes 16 and 20 are already
  // 0. The product is only 320,000 pixels, so the side limit alone can refuse it.
  huge[21] = 0, huge[22] = 0, huge[23] = 0x10;     // 16 high
  ASSERT_TRUE(WriteFileBytes(dir + "/wide.png", huge, sizeof huge, error));
  EXPECT_FALSE(LoadPhotoFile(dir + "/wide.png", out, error, &refusal));
  EXPECT_EQ(refusal, PhotoRefusal::TooManyPixels) << error;
  EXPECT_FALSE(LoadPhotoFile(dir + "/missing.png", out, error, &refusal));
  // refusal still held TooManyPixels from the call before, so this also shows that each failure
  // sets its own reason.
  EXPECT_EQ(refusal, PhotoRefusal::Unreadable);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tintaro::levelmaker
