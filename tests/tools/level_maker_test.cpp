/*
 * Runs pictures through the whole level maker and checks the levels that come out. Most tests draw
 * a picture from a function of its coordinates, turn it into a level with MakeOrFail, hand that to
 * ExpectSoundLevel for the general rules, and then probe single regions and colours for the
 * behaviour under test. The rest cover SVG and PNG input, the written level folder, refused input
 * and the stained glass generator. Drawn pictures count rows from the top while levels count y
 * from the bottom, so probes have to flip the row.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "contact_sheet.h"
#include "level_checks.h"
#include "level_maker.h"
#include "picture_generator.h"
#include "raster.h"
#include "segmentation.h"

namespace tintaro::levelmaker {
namespace {

using testing::ExpectSoundLevel;
using testing::RegionMapFromRuns;

// Packed as red, green, blue, alpha from the high byte down. PaletteRgb returns only 24 bits, so
// comparisons shift these right by 8 first. The brightest channel of kInk is 0x20 = 32, dark
// enough to be treated as line art and get no region.
constexpr std::uint32_t kWhite = 0xffffffffu, kRed = 0xe03030ffu, kBlue = 0x0000ffffu,
                        kGreen = 0x30b050ffu, kInk = 0x202020ffu;

// A picture drawn by a function of (x, row), row 0 at the top.
RgbaImage Draw(int w, int h, const std::function<std::uint32_t(int, int)>& color) {
  RgbaImage image(w, h);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = color(x, row);
      std::uint8_t* p = image.At(x, row);
      // Storing into a byte keeps the low 8 bits, so each shift alone picks out its channel:
      // 0xe03030ff >> 24 gives 0xe0, and the unshifted value gives the alpha 0xff.
      p[0] = c >> 24;
      p[1] = c >> 16;
      p[2] = c >> 8;
      p[3] = c;
    }
  return image;
}

// Regions exactly as drawn: no outlines, no frame, no fragment merging.
MakeOptions Exact() {
  // Merging of nearly equal colours and the palette limit keep their defaults, so test colours
  // have to differ clearly to stay separate.
  MakeOptions options;
  options.segment.outlineFraction = 0;
  options.segment.frame = false;
  options.segment.fragmentFraction = 0;
  return options;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller therefore goes on with whatever MakeLevel left in the level.
MadeLevel MakeOrFail(const RgbaImage& picture, const MakeOptions& options) {
  MadeLevel level;
  std::string error;
  EXPECT_TRUE(MakeLevel(picture, options, level, error)) << error;
  return level;
}

// The region holding picture pixel (x, y upwards).
int RegionAt(const MadeLevel& level, int x, int y) {
  // The whole map is rebuilt for each call, which suits single probes and small pictures; a loop
  // over a large picture should build the map once, as the outline test does. The result is -1 on
  // line art, so check it before using it as an index.
  return RegionMapFromRuns(level.data)[static_cast<size_t>(y) * level.data.imageWidth + x];
}

std::uint32_t PaletteRgb(const MadeLevel& level, int region) {
  const LevelColor& c = level.data.colors[level.data.regions[region].colorIndex];
  // Rounding matters: a channel such as 0xe0 is kept as the fraction 224/255, and a product
  // slightly below 224 would be cut to 223 by plain truncation. The region must be a valid index,
  // not the -1 that RegionAt can return.
  return static_cast<std::uint32_t>(std::lround(c.r * 255)) << 16 |
         static_cast<std::uint32_t>(std::lround(c.g * 255)) << 8 |
         static_cast<std::uint32_t>(std::lround(c.b * 255));
}

TEST(LevelMaker, SmallSyntheticPicturesRoundTripExactly) {
  struct Case {
    const char* name;
    int w, h;
    std::function<std::uint32_t(int, int)> color;
    int regions;
    int colors;
  };
  // Region counts include the white background, and a background cut in two counts twice. The ring
  // gives outside, ring and hole, so 3 regions but 2 colours; the red line splits the white, so
  // that picture has 4 regions and 3 colours.
  const Case cases[] = {
      {"two squares", 40, 30,
       [](int x, int row) {
         if (x >= 4 && x < 14 && row >= 5 && row < 15) return kRed;
         if (x >= 20 && x < 36 && row >= 10 && row < 26) return kBlue;
         return kWhite;
       },
       3, 3},
      {"ring with a hole", 33, 33,
       [](int x, int row) {
         // Squared radii 36 and 144 put the ring between 6 and 12 pixels from the centre (16, 16).
         // It spans 4 to 28 of 33 pixels, so the white outside stays in one piece.
         const int dx = x - 16, dy = row - 16, d = dx * dx + dy * dy;
         return d <= 144 && d >= 36 ? kGreen : kWhite;
       },
       3, 2},
      {"one-pixel-wide lines", 25, 21,
       [](int x, int row) {
         if (x == 7) return kRed;                          // top to bottom: splits the background
         if (row == 10 && x > 12 && x < 22) return kBlue;  // a short horizontal line
         return kWhite;
       },
       4, 3},
      {"shapes touching the border", 20, 16,
       [](int x, int row) {
         if (x < 5 && row < 4) return kRed;       // top-left corner
         if (x == 19) return kBlue;               // the whole right edge
         if (row == 15 && x < 10) return kGreen;  // bottom edge
         return kWhite;
       },
       4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MadeLevel level = MakeOrFail(Draw(c.w, c.h, c.color), Exact());
    EXPECT_EQ(static_cast<int>(level.data.regions.size()), c.regions);
    EXPECT_EQ(static_cast<int>(level.data.colors.size()), c.colors);
    EXPECT_EQ(level.data.imageWidth, c.w);
    EXPECT_EQ(level.data.imageHeight, c.h);
    ExpectSoundLevel(level);
    // Every pixel belongs to the region of its own colour (picture y is flipped against rows).
    for (int row = 0; row < c.h; ++row)
      for (int x = 0; x < c.w; ++x) {
        // Row 0 is the top line and becomes y = c.h - 1. The check for -1 has to come before
        // PaletteRgb, which indexes the regions with this value.
        const int region = RegionAt(level, x, c.h - 1 - row);
        ASSERT_GE(region, 0);
        ASSERT_EQ(PaletteRgb(level, region), c.color(x, row) >> 8) << x << "," << row;
      }
  }
}

TEST(LevelMaker, OrientationFollowsTheBoxAndWhiteAreasAreRegionsWithOneColour) {
  const MadeLevel lines = MakeOrFail(Draw(25, 21,
                                          [](int x, int row) {
                                            if (x == 7) return kRed;
                                            if (row == 10 && x > 12 && x < 22) return kBlue;
                                            return kWhite;
                                          }),
                                     Exact());
  const int vertical = RegionAt(lines, 7, 0);
  EXPECT_TRUE(lines.data.regions[vertical].pixelsByX);
  // The line's box is 1 wide and 21 tall, so storage by columns needs a single list. The number
  // square cannot be larger than the one pixel of width.
  EXPECT_EQ(lines.data.regions[vertical].pixelsInRegion.size(), 1u);
  EXPECT_EQ(lines.data.regions[vertical].numberSize, 1);
  // Row 10 of 21 is the middle one, so it is y = 10 counted from either end.
  const int horizontal = RegionAt(lines, 15, 10);
  EXPECT_FALSE(lines.data.regions[horizontal].pixelsByX);
  // Left and right of the red line: two white regions sharing the one white colour.
  const int left = RegionAt(lines, 0, 0), right = RegionAt(lines, 24, 0);
  EXPECT_NE(left, right);
  EXPECT_EQ(lines.data.regions[left].colorIndex, lines.data.regions[right].colorIndex);
  EXPECT_EQ(PaletteRgb(lines, left), 0xffffffu);
  // A square box is stored by rows. Its number square leaves out the undrawn last column and top
  // row: 5 of the 6 pixels, in the bottom-left corner.
  const MadeLevel square = MakeOrFail(Draw(6, 6, [](int, int) { return kRed; }), Exact());
  ASSERT_EQ(square.data.regions.size(), 1u);
  EXPECT_FALSE(square.data.regions[0].pixelsByX);
  // With size 5 and number position 2, the square starts at 2 - (5 - 1) / 2 = 0 and ends at 4 in
  // both directions, one short of the box's last column and row at 5.
  EXPECT_EQ(square.data.regions[0].numberSize, 5);
  EXPECT_EQ(square.data.regions[0].numberX, 2);
  EXPECT_EQ(square.data.regions[0].numberY, 2);
}

TEST(LevelMaker, DarkPixelsAreLineArtButPureBlueIsAColour) {
  // Brightest channel below 56 is line art; luminance does not count.
  const MadeLevel level = MakeOrFail(Draw(30, 10,
                                          [](int x, int) {
                                            // Pure blue has a lower luminance than the 0x383838
                                            // grey, about 18 against 56 on plain channel values,
                                            // yet its brightest channel is 255. A luminance
                                            // threshold would turn it into line art.
                                            if (x < 10) return kBlue;
                                            if (x < 20) return 0x2a2f37ffu;  // max channel 55
                                            return 0x383838ffu;              // max channel 56
                                          }),
                                     Exact());
  ASSERT_EQ(level.data.regions.size(), 2u);
  // The middle band fell out as line art, which leaves the blue and the grey band as the two
  // regions.
  EXPECT_EQ(RegionAt(level, 15, 5), -1);
  EXPECT_EQ(PaletteRgb(level, RegionAt(level, 2, 5)), 0x0000ffu);
  EXPECT_EQ(PaletteRgb(level, RegionAt(level, 25, 5)), 0x383838u);
}

TEST(LevelMaker, OutlinesSeparateEveryRegionAndFrameThePicture) {
  // 500 px wide: outlines of about 0.4 % are 2 px.
  const RgbaImage picture = Draw(500, 300, [](int x, int row) {
    if (x >= 100 && x < 250 && row >= 50 && row < 200) return kRed;
    if (x >= 250 && x < 400 && row >= 50 && row < 200) return kBlue;  // touches the red square
    return kWhite;
  });
  const MadeLevel level = MakeOrFail(picture, MakeOptions{});
  ExpectSoundLevel(level);
  // The red and blue squares share the edge at x = 250, so this also needs a line drawn between
  // two colours that touch in the picture.
  EXPECT_EQ(level.data.regions.size(), 3u);
  EXPECT_EQ(level.outlineWidth, 2);
  const std::vector<int> map = RegionMapFromRuns(level.data);
  const int w = level.data.imageWidth, h = level.data.imageHeight;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int id = map[static_cast<size_t>(y) * w + x];
      // The frame is as wide as the outlines, so the outermost 2 pixels on each side must belong
      // to no region.
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) {
        ASSERT_EQ(id, -1) << "frame at " << x << "," << y;
      }
      if (id < 0) continue;
      // Looking only right and up is enough: a left or lower neighbour was already compared when
      // the loop stood on that pixel. Each neighbour must be the same region or line.
      if (x + 1 < w) {
        ASSERT_TRUE(map[y * w + x + 1] == id || map[y * w + x + 1] == -1);
      }
      if (y + 1 < h) {
        ASSERT_TRUE(map[(y + 1) * w + x] == id || map[(y + 1) * w + x] == -1);
      }
    }
}

TEST(LevelMaker, TinyFragmentsJoinTheirLongestNeighbourOrBecomeLine) {
  // 100 x 100 with a 0.1 % threshold: areas under 10 pixels go.
  MakeOptions options = Exact();
  // 0.001 of 10,000 pixels is 10. The blue speck has 9 pixels and the green one 4, so both fall
  // below the threshold.
  options.segment.fragmentFraction = 0.001;
  const MadeLevel level = MakeOrFail(Draw(100, 100,
                                          [](int x, int row) {
                                            // A 3 x 3 speck inside the red half joins it.
                                            if (x >= 70 && x < 73 && row >= 40 && row < 43)
                                              return kBlue;
                                            // A speck inside an ink square becomes line.
                                            if (x >= 11 && x < 13 && row >= 11 && row < 13)
                                              return kGreen;
                                            // This test has to come after the green one: the ink
                                            // square covers 10 to 13 and contains the green speck
                                            // at 11 to 12, which would otherwise never be drawn.
                                            if (x >= 10 && x < 14 && row >= 10 && row < 14)
                                              return kInk;
                                            return x >= 50 ? kRed : kWhite;
                                          }),
                                     options);
  ExpectSoundLevel(level);
  ASSERT_EQ(level.data.regions.size(), 2u);
  // Probes the middle of the former blue speck: row 41 is y = 58. The pixel must now carry the red
  // of the half around it.
  EXPECT_EQ(PaletteRgb(level, RegionAt(level, 71, 100 - 1 - 41)), 0xe03030u);
  // Ink surrounds the green speck on every side, so there is no neighbouring region to join and
  // its pixels become line.
  EXPECT_EQ(RegionAt(level, 11, 100 - 1 - 11), -1);
  // Blue and green must leave the palette together with their specks; only white and red remain in
  // use.
  EXPECT_EQ(level.data.colors.size(), 2u);
}

TEST(LevelMaker, NearlyEqualColoursMergeAndTooManyColoursAreReduced) {
  MakeOptions options = Exact();
  options.segment.maxColors = 4;
  // Ten vertical bands: bands 0 and 1 differ by 3 levels (one colour); then eight distinct ones.
  const std::uint32_t bands[] = {0xc08040ffu, 0xc38343ffu, 0x4080c0ffu, 0x40c080ffu, 0xf0f040ffu,
                                 0xf040f0ffu, 0x40f0f0ffu, 0x9090f0ffu, 0xf09090ffu, 0x90f090ffu};
  const MadeLevel level =
      MakeOrFail(Draw(100, 20, [&](int x, int) { return bands[x / 10]; }), options);
  ExpectSoundLevel(level);
  EXPECT_EQ(level.data.colors.size(), 4u);
  // x = 5 lies in band 0 and x = 15 in band 1. Once they share a colour they touch without a
  // border, so they must be one region and not merely two with the same colour.
  EXPECT_EQ(RegionAt(level, 5, 0), RegionAt(level, 15, 0));
}

TEST(LevelMaker, RefusesPicturesWithNoRegionOrTooManyRegions) {
  // Both calls share the level and the error text. The text is cleared in between so that the
  // second check cannot match a message left by the first.
  MadeLevel level;
  std::string error;
  EXPECT_FALSE(MakeLevel(Draw(20, 20, [](int, int) { return kInk; }), Exact(), level, error));
  EXPECT_NE(error.find("no region"), std::string::npos) << error;
  // A 300 x 300 checkerboard: 90,000 one-pixel regions.
  error.clear();
  // Equal colours meet only at corners here, and corners do not connect pixels. If they did, the
  // board would collapse into a few large regions and the limit of 65535 would not be reached.
  EXPECT_FALSE(
      MakeLevel(Draw(300, 300, [](int x, int row) { return (x + row) % 2 ? kRed : kWhite; }),
                Exact(), level, error));
  EXPECT_NE(error.find("65535"), std::string::npos) << error;
}

TEST(LevelMaker, LargeRegionsSpreadOverSeveralAtlases) {
  MakeOptions options = Exact();
  options.atlasMaxSize = 64;
  // Twelve 20 x 20 squares do not fit into one 64 x 64 atlas.
  const MadeLevel level = MakeOrFail(Draw(96, 88,
                                          [](int x, int row) {
                                            // Each cell of 24 x 22 holds a 20 x 20 square with ink
                                            // at its right and bottom. The ink keeps squares of
                                            // equal colour apart, so the 96 x 88 picture has 4 x 4
                                            // = 16 regions.
                                            if (x % 24 >= 20 || row % 22 >= 20) return kInk;
                                            return (x / 24 + row / 22) % 2 ? kRed : kBlue;
                                          }),
                                     options);
  EXPECT_EQ(level.data.regions.size(), 16u);
  // At most 3 squares of 20 fit along a side of 64, so one atlas holds no more than 9 of the 16
  // and a second is needed.
  EXPECT_GT(level.atlases.size(), 1u);
  for (const RgbaImage& atlas : level.atlases) {
    EXPECT_LE(atlas.width, 64);
    EXPECT_LE(atlas.height, 64);
  }
  ExpectSoundLevel(level);
  std::string error;
  // A plain red picture is one region of 96 x 88, which no 16 x 16 atlas can hold. Spreading over
  // more atlases does not help, so the maker has to refuse.
  options.atlasMaxSize = 16;
  MadeLevel tooLarge;
  EXPECT_FALSE(MakeLevel(Draw(96, 88, [](int, int) { return kRed; }), options, tooLarge, error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

// Clears the path but does not create it; tests that write files into it directly call
// create_directories first. The process id keeps tests running in parallel processes apart, and
// the name keeps tests within one process apart.
std::string TempFolder(const std::string& name) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("tintaro_levelmaker_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(path);
  return path.string();
}

TEST(LevelMaker, RealSvgRendersCrispAndMakesASoundLevelFolder) {
  RgbaImage picture;
  std::string error;
  ASSERT_TRUE(LoadSvgFile(std::string(TINTARO_TOOLS_TEST_DATA) + "/cottage.svg",
                          RenderTarget{300, 300, 18}, picture, error))
      << error;
  // Crisp edges: only the drawing's own flat colours (the translucent bush over the grass gives
  // one more), never blends along the edges.
  std::set<std::uint32_t> colors;
  // Pixels are 4 bytes each, so the index moves from red to red. Alpha is checked apart from the
  // colour set because the level needs an opaque picture with no see-through edges.
  for (size_t i = 0; i < picture.pixels.size(); i += 4) {
    colors.insert(picture.pixels[i] << 16 | picture.pixels[i + 1] << 8 | picture.pixels[i + 2]);
    ASSERT_EQ(picture.pixels[i + 3], 255);
  }
  EXPECT_EQ(colors.size(), 9u);
  EXPECT_TRUE(colors.count(0xffffff));
  EXPECT_TRUE(colors.count(0xd9534f));
  MadeLevel level = MakeOrFail(picture, MakeOptions{});
  ExpectSoundLevel(level);
  // Background, grass, sun, roof, wall, window pane, door, bush.
  EXPECT_EQ(level.data.regions.size(), 8u);
  // The dark window frame is line art: no region has its colour.
  for (const LevelColor& c : level.data.colors)
    EXPECT_GE(std::max({c.r, c.g, c.b}), 56 / 255.0f);

  const std::string folder = TempFolder("cottage");
  ASSERT_TRUE(WriteLevelFolder(level, folder, "cottage", "levels/cottage", MakeOptions{}, error))
      << error;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(folder + "/bytes.bytes", bytes, error)) << error;
  const auto parsed = TryParseLevelFile(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(parsed.data.has_value()) << parsed.error;
  // Reads the written file back through the app's parser and compares it with the level in memory,
  // so the folder must hold the same level that passed the checks above.
  EXPECT_TRUE(*parsed.data == level.data);
  for (int n = 0; n < parsed.data->atlases; ++n) {
    RgbaImage atlas;
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(ReadFileBytes(folder + "/atlas_" + std::to_string(n) + ".png", png, error));
    ASSERT_TRUE(DecodePng(png, atlas, error)) << error;
    // PNG is lossless, so the atlases must match byte for byte and not just look alike.
    EXPECT_EQ(atlas.pixels, level.atlases[n].pixels);
  }
  std::vector<std::uint8_t> descriptor;
  ASSERT_TRUE(ReadFileBytes(folder + "/descriptor.txt", descriptor, error));
  // The name and the path stand on one line each, and the exact comparison also rules out a
  // newline at the end.
  EXPECT_EQ(std::string(descriptor.begin(), descriptor.end()), "cottage\nlevels/cottage");
  std::vector<std::uint8_t> summary;
  ASSERT_TRUE(ReadFileBytes(folder + "/summary.json", summary, error));
  const std::string summaryText(summary.begin(), summary.end());
  EXPECT_NE(summaryText.find("\"regions\": " + std::to_string(level.data.regions.size())),
            std::string::npos)
      << summaryText;
  EXPECT_NE(summaryText.find("\"smallestRegion\""), std::string::npos);
  std::filesystem::remove_all(folder);
}

// On Linux /proc/self/maps lists the files mapped into the process, and a shared library appears
// there once it is loaded. If the file cannot be opened, the loop does not run and the answer is
// false.
bool SvgLibraryLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("librsvg") != std::string::npos) return true;
  return false;
}

// The SVG library (and cairo and the rest beneath it) is loaded by the first SVG, not with the
// program.
TEST(LevelMaker, TheSvgLibraryIsLoadedByTheFirstSvg) {
  if (SvgLibraryLoaded()) {
    // Run on its own (as ctest runs each test), nothing but linking can have loaded it.
    ASSERT_GT(::testing::UnitTest::GetInstance()->test_to_run_count(), 1)
        << "the SVG library is loaded before any SVG was read";
    // GTEST_SKIP leaves the test here. With the library already in the process, nothing below
    // could tell who loaded it.
    GTEST_SKIP() << "an earlier test in this process read an SVG";
  }
  RgbaImage picture;
  std::string error;
  ASSERT_TRUE(
      RenderSvg("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                "<rect width='4' height='4' fill='#f00'/></svg>",
                RenderTarget{8, 8, 0}, picture, error))
      << error;
  EXPECT_TRUE(SvgLibraryLoaded());
  // Column 4 and row 4 lie just past a drawing 4 units wide and high, so finding red here also
  // shows that it was scaled up to the target.
  EXPECT_EQ(picture.At(4, 4)[0], 255);
  EXPECT_EQ(picture.At(4, 4)[1], 0);
}

TEST(LevelMaker, UnreadableInputGivesAClearError) {
  RgbaImage picture;
  std::string error;
  EXPECT_FALSE(LoadSvgFile("/nonexistent/picture.svg", RenderTarget{}, picture, error));
  EXPECT_NE(error.find("/nonexistent/picture.svg"), std::string::npos) << error;
  // The markup breaks off inside a tag, so this fails while parsing text, unlike the missing file
  // above.
  EXPECT_FALSE(
      RenderSvg("<svg xmlns='http://www.w3.org/2000/svg'><rect", RenderTarget{}, picture, error));
  EXPECT_NE(error.find("SVG"), std::string::npos) << error;
  const std::string folder = TempFolder("bad_png");
  std::filesystem::create_directories(folder);
  const std::string notPng = folder + "/not.png";
  // The name ends in .png but the five bytes are no PNG signature, so the refusal has to come from
  // the content.
  ASSERT_TRUE(WriteFileBytes(notPng, "hello", 5, error));
  EXPECT_FALSE(LoadPngFile(notPng, picture, error));
  EXPECT_NE(error.find("not.png"), std::string::npos) << error;
  std::filesystem::remove_all(folder);
}

TEST(LevelMaker, PngInputRoundTripsThroughTheEncoder) {
  const RgbaImage picture =
      Draw(64, 48, [](int x, int row) { return (x / 16 + row / 16) % 2 ? kRed : kGreen; });
  std::vector<std::uint8_t> png;
  std::string error;
  ASSERT_TRUE(EncodePng(picture, png, error)) << error;
  const std::string folder = TempFolder("png");
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(WriteFileBytes(folder + "/in.png", png.data(), png.size(), error));
  RgbaImage loaded;
  ASSERT_TRUE(LoadPngFile(folder + "/in.png", loaded, error)) << error;
  EXPECT_EQ(loaded.pixels, picture.pixels);
  // The margin is added on both sides, which gives the expected width of 64 + 2 * 8 = 80.
  const MadeLevel level = MakeOrFail(AddMargin(loaded, 8), MakeOptions{});
  ExpectSoundLevel(level);
  EXPECT_EQ(level.data.imageWidth, 80);
  std::filesystem::remove_all(folder);
}

TEST(LevelMaker, AntiAliasedEdgesOfAPngMergeIntoTheirNeighbours) {
  // Drawn four times larger and shrunk by area averaging: every edge gets blended colours.
  const RgbaImage large = Draw(1200, 800, [](int x, int row) {
    // The discs have radii 260 and 220 with centres about 460 apart, so they overlap slightly and
    // red, tested first, wins. The shrunk picture thus has blended pixels between red and blue as
    // well as against white.
    const int ax = x - 400, ay = row - 400, bx = x - 860, by = row - 420;
    if (ax * ax + ay * ay < 260 * 260) return kRed;
    if (bx * bx + by * by < 220 * 220) return kBlue;
    return kWhite;
  });
  const RgbaImage picture = Shrink(large, 300);
  std::set<std::uint32_t> colors;
  for (size_t i = 0; i < picture.pixels.size(); i += 4)
    colors.insert(picture.pixels[i] << 16 | picture.pixels[i + 1] << 8 | picture.pixels[i + 2]);
  // Guards the premise: without plenty of blended colours the checks below would pass without
  // testing any merging.
  ASSERT_GT(colors.size(), 10u);
  const MadeLevel level = MakeOrFail(picture, MakeOptions{});
  ExpectSoundLevel(level);
  // Background, red disc, blue disc; three colours.
  EXPECT_EQ(level.data.regions.size(), 3u);
  // Blended edge pixels must not leave palette entries of their own behind.
  EXPECT_EQ(level.data.colors.size(), 3u);
}

TEST(PictureGenerator, StainedGlassIsDeterministicAndGivesAboutOneRegionPerCell) {
  StainedGlassOptions options;
  options.width = options.height = 400;
  options.cells = 64;
  options.seed = 5;
  const RgbaImage a = GenerateStainedGlass(options);
  EXPECT_EQ(GenerateStainedGlass(options).pixels, a.pixels);
  options.seed = 6;
  EXPECT_NE(GenerateStainedGlass(options).pixels, a.pixels);
  options.seed = 5;
  MakeOptions make;
  // Of 160,000 pixels this fraction is 3.2, so only specks of a few pixels are merged away and
  // small glass cells survive to be counted.
  make.segment.fragmentFraction = 0.00002;
  make.segment.outlineFraction = 0.001;
  const MadeLevel level = MakeOrFail(a, make);
  ExpectSoundLevel(level);
  // Holds for seed 5 with these options. A change to the generator or the fragment threshold can
  // shift the count.
  EXPECT_EQ(level.data.regions.size(), 64u);
}

}  // namespace
}  // namespace tintaro::levelmaker
