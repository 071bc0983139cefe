/*
 * Runs the whole content build on a small made-up level list in a temporary folder and checks what
 * it leaves on disk: both catalogues, the level folders, the thumbnails and the sheet. The fixture
 * writes the inputs and fills in the options; a test may replace the list, calls RunContentBuild,
 * and reads the results back through ReadText and LoadLevelFolder. The BuiltContent tests at the
 * end use no fixture. They read the content found at paths fixed at compile time, and are skipped
 * when there is none.
 */
#include "content_build.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "coloring/level_thumbnail_map.h"
#include "level_checks.h"
#ifdef TINTARO_HAVE_CONTENT_CATALOG
#include "platform/content/content_catalog.h"
#endif

namespace tintaro::levelmaker {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A failed read is recorded with its reason but does not stop the caller, which goes on with
// whatever bytes it got.
std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

// A failed ASSERT returns from this helper only. When that happens during SetUp, the remaining
// set-up lines still run, but gtest then skips the test body.
void WriteText(const std::string& path, const std::string& text) {
  std::string error;
  ASSERT_TRUE(WriteFileBytes(path, text.data(), text.size(), error)) << error;
}

// Reads a level folder back: the parsed file and its atlases.
MadeLevel LoadLevelFolder(const std::string& folder) {
  MadeLevel level;
  const std::string bytes = ReadText(folder + "/bytes.bytes");
  const LevelFileParseResult parsed = TryParseLevelFile(bytes);
  EXPECT_TRUE(parsed.data.has_value()) << folder << ": " << parsed.error;
  // With nothing parsed there is no atlas count to go by, so the caller gets an empty level and
  // the failure recorded above.
  if (!parsed.data) return level;
  level.data = *parsed.data;
  // The count in the level file decides which pictures are read, so the numbering must start at 0
  // without gaps: a count of 2 needs atlas_0.png and atlas_1.png.
  for (int n = 0; n < level.data.atlases; ++n) {
    std::vector<std::uint8_t> png;
    std::string error;
    RgbaImage atlas;
    EXPECT_TRUE(ReadFileBytes(folder + "/atlas_" + std::to_string(n) + ".png", png, error));
    EXPECT_TRUE(DecodePng(png, atlas, error)) << error;
    // Added even when reading or decoding failed, so that the list keeps the length the file
    // states and each index still matches its file number.
    level.atlases.push_back(std::move(atlas));
  }
  return level;
}

// Gives each test a fresh folder with an icon set, a level list and one photo, and options
// pointing at them. Everything the build reads or writes lies under root_, so removing that folder
// cleans up after the test.
class ContentBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process reuse the same path one after another, hence the removal before the folder is
    // created.
    root_ =
        (fs::temp_directory_path() / ("tintaro_content_" + std::to_string(::getpid()))).string();
    fs::remove_all(root_);
    fs::create_directories(root_);
    // A two-icon set in the npm package's layout, 36 x 36 like Twemoji.
    WriteText(root_ + "/icons.json", R"({"prefix": "t", "width": 36, "height": 36,
      "icons": {
        "sun": {"body": "<circle cx='18' cy='18' r='12' fill='#ffcc4d'/><circle cx='18' cy='18' r='6' fill='#f4900c'/><rect x='14' y='28' width='8' height='6' fill='#e75a70'/>"},
        "leaf": {"body": "<path d='M4 30 C 4 10, 20 4, 32 4 C 32 20, 24 32, 4 30 Z' fill='#77b255'/><path d='M6 28 L 30 6 L 31 8 L 8 30 Z' fill='#c6e5b3'/>"}},
      "aliases": {"star": {"parent": "sun"}}})");
    // Covers icons, an alias, a scene, generated pictures, a photo and a stress level. Eight
    // levels can be made: three in Sky, four in Plants and the stress one. The entry nophoto names
    // a file that is never written, so the build has to leave it out.
    WriteText(root_ + "/levels.json", R"({
      "singleSize": 200, "sceneSize": 600,
      "categories": [
        {"name": "Sky", "free": 1, "levels": [
          {"id": "sun", "icon": "sun", "why": "round"},
          {"id": "star", "icon": "star", "why": "alias"},
          {"id": "meadow", "scene": "meadow", "why": "scene"}]},
        {"name": "Plants", "free": 2, "levels": [
          {"id": "leaf", "icon": "leaf", "why": "simple"},
          {"id": "glass", "glass": {"size": 200, "cells": 20, "seed": 3}, "why": "generated"},
          {"id": "mandala", "mandala": {"size": 400, "rings": 3, "folds": 8, "seed": 4}},
          {"id": "photo", "photo": {"file": "nature/blobs.png", "size": 300, "colors": 8,
                                    "regions": 30}},
          {"id": "nophoto", "photo": {"file": "nature/missing.jpg"}}]}],
      "scenes": {"meadow": {"background": "<rect width='360' height='360' fill='#bfe6ff'/><rect y='240' width='360' height='120' fill='#a8d672'/>",
                 "pieces": [["sun", 20, 20, 120], ["leaf", 200, 200, 100], ["leaf", 60, 220, 90, "flip"]]}},
      "stress": [{"id": "stress", "size": 256, "cells": 40, "seed": 2}]})");
    options_.listPath = root_ + "/levels.json";
    options_.twemojiPath = root_ + "/icons.json";
    options_.outDir = root_ + "/content";
    options_.workDir = root_ + "/work";
    options_.gameCataloguePath = root_ + "/game_catalogue.json";
    options_.sheetPath = root_ + "/sheet.png";
    options_.jobs = 2;
    // A photo-like picture for the photo converter: two soft discs over a gradient.
    options_.photoDir = root_ + "/photos";
    fs::create_directories(options_.photoDir + "/nature");
    RgbaImage photo(240, 160);
    for (int row = 0; row < photo.height; ++row)
      for (int x = 0; x < photo.width; ++x) {
        std::uint8_t* p = photo.At(x, row);
        // The centres are about 100 pixels apart and the radii add up to 80, so the discs never
        // touch and the photo has three clearly separate areas.
        const bool inA = std::hypot(x - 70, row - 80) < 45,
                   inB = std::hypot(x - 170, row - 70) < 35;
        // Over the 160 rows row / 2 runs from 0 to 79, so red climbs from 60 to 139 and blue falls
        // from 200 to 121, both well inside a byte.
        p[0] = static_cast<std::uint8_t>(inA ? 220 : inB ? 250 : 60 + row / 2);
        p[1] = static_cast<std::uint8_t>(inA ? 50 : inB ? 210 : 140);
        p[2] = static_cast<std::uint8_t>(inA ? 40 : inB ? 60 : 200 - row / 2);
        p[3] = 255;
      }
    std::string error;
    ASSERT_TRUE(WritePngFile(options_.photoDir + "/nature/blobs.png", photo, error)) << error;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string root_;
  ContentBuildOptions options_;
};

TEST_F(ContentBuildTest, WritesLevelsCataloguesAndSheetAndKeepsUnchangedLevels) {
  // The build must succeed although one photo is missing; an absent photo is left out, not treated
  // as an error.
  ASSERT_EQ(RunContentBuild(options_), 0);
  const json game = json::parse(ReadText(options_.gameCataloguePath));
  ASSERT_EQ(game["categories"].size(), 2u);
  const json& sky = game["categories"][0];
  EXPECT_EQ(sky["displayName"], "Sky");
  ASSERT_EQ(sky["levels"].size(), 3u);
  EXPECT_EQ(sky["levels"][0]["levelFile"]["name"], "sun");
  EXPECT_EQ(sky["levels"][0]["levelFile"]["text"], "sun\nlevels/sun");
  // Sky has a free count of 1, so only its first level is open and the next two are locked. Plants
  // has 2, which is why its second level is expected to be open further down.
  EXPECT_EQ(sky["levels"][0]["locked"], false);
  EXPECT_EQ(sky["levels"][0]["coinsToUnlock"], 0);
  // Past the free ones: locked, with prices that grow along the category.
  EXPECT_EQ(sky["levels"][1]["locked"], true);
  EXPECT_EQ(sky["levels"][2]["locked"], true);
  EXPECT_GT(sky["levels"][2]["coinsToUnlock"], sky["levels"][1]["coinsToUnlock"]);
  // The scene has more regions than a single picture and pays more.
  EXPECT_GT(sky["levels"][2]["regions"], sky["levels"][0]["regions"]);
  EXPECT_GE(sky["levels"][2]["coinsToAward"], sky["levels"][0]["coinsToAward"]);
  EXPECT_EQ(game["categories"][1]["levels"][1]["locked"], false);
  // The generated mandala and the converted photo are listed; the missing photo is left out.
  const json& plants = game["categories"][1]["levels"];
  // Five entries are listed for Plants and nophoto drops out, so the mandala and the photo keep
  // positions 2 and 3.
  ASSERT_EQ(plants.size(), 4u);
  EXPECT_EQ(plants[2]["levelFile"]["name"], "mandala");
  EXPECT_EQ(plants[3]["levelFile"]["name"], "photo");
  EXPECT_GE(plants[2]["regions"], 20);
  // 30 is the region limit that the list sets for this photo.
  EXPECT_LE(plants[3]["regions"], 30);

  const json content = json::parse(ReadText(options_.outDir + "/catalog.json"));
  // Keyed by address so that the checks do not depend on the order of the entries; entries sharing
  // an address would collapse into one.
  std::map<std::string, json> byAddress;
  for (const json& entry : content["entries"])
    byAddress[entry["address"]] = entry;
  ASSERT_TRUE(byAddress.count("levels/sun/bytes.bytes"));
  ASSERT_TRUE(byAddress.count("levels/sun/atlas_0.png"));
  ASSERT_TRUE(byAddress.count("levels/stress/bytes.bytes"));
  // The labels follow the order of the list: sun comes first and carries 1, star comes second and
  // carries 2.
  EXPECT_EQ(byAddress["levels/sun/bytes.bytes"]["labels"], json::array({"1"}));
  EXPECT_EQ(byAddress["levels/star/bytes.bytes"]["labels"], json::array({"2"}));
  // Each level's thumbnail is an address beside it, with the level's label.
  EXPECT_EQ(byAddress["levels/sun/thumb.png"]["labels"], json::array({"1"}));
  EXPECT_EQ(byAddress["levels/star/thumb.png"]["labels"], json::array({"2"}));
  EXPECT_TRUE(byAddress.count("levels/stress/thumb.png"));
  for (const auto& [address, entry] : byAddress) {
    const std::string path = options_.outDir + "/" + entry["path"].get<std::string>();
    ASSERT_TRUE(fs::exists(path)) << address;
    EXPECT_EQ(entry["size"], fs::file_size(path)) << address;
    // Only the length is checked here. The value is compared with the file's contents below, in
    // builds that have the content catalogue.
    EXPECT_EQ(entry["hash"].get<std::string>().size(), 64u);
  }
#ifdef TINTARO_HAVE_CONTENT_CATALOG
  // The content service reads the catalogue as written, and every hash is the file's.
  std::string parseError;
  const auto catalog =
      content::ContentCatalog::Parse(ReadText(options_.outDir + "/catalog.json"), &parseError);
  ASSERT_TRUE(catalog.has_value()) << parseError;
  EXPECT_EQ(catalog->version.size(), 16u);
  EXPECT_EQ(catalog->Entries().size(), byAddress.size());
  for (const content::CatalogEntry& entry : catalog->Entries())
    EXPECT_EQ(content::HashFile(options_.outDir + "/" + entry.path), entry.hash) << entry.path;
  EXPECT_FALSE(catalog->WithLabel("1").empty());
#endif
  // The stress level is served but not offered in the game.
  EXPECT_EQ(ReadText(options_.gameCataloguePath).find("stress"), std::string::npos);
  EXPECT_TRUE(fs::exists(options_.sheetPath));
  for (const char* id : {"sun", "star", "meadow", "leaf", "glass", "mandala", "photo", "stress"}) {
    SCOPED_TRACE(id);
    const MadeLevel level = LoadLevelFolder(options_.outDir + "/levels/" + id);
    testing::ExpectSoundLevel(level);
    // The thumbnail is the region map of the level's own regions.
    RgbaImage thumbnail;
    std::vector<std::uint8_t> png;
    std::string thumbnailError;
    ASSERT_TRUE(
        ReadFileBytes(options_.outDir + "/levels/" + id + "/thumb.png", png, thumbnailError) &&
        DecodePng(png, thumbnail, thumbnailError))
        << thumbnailError;
    // Made afresh from the level that was read back, so the stored picture is checked against the
    // level file itself and not against data left over from the build.
    const RegionThumbnail map = MakeRegionThumbnail(level.data);
    EXPECT_EQ(thumbnail.width, map.width);
    EXPECT_LE(std::max(thumbnail.width, thumbnail.height), kThumbnailMaxSide);
    // PNG is lossless, so the bytes must match exactly. Equal widths together with equal byte
    // counts also settle the height, which has no check of its own.
    EXPECT_TRUE(thumbnail.pixels == map.rgba);
    // Every listed level keeps to the tappable size.
    const int side = TappableSide(level.data.imageWidth, level.data.imageHeight);
    // The stress level is not listed in the game, so the size rule below does not apply to it.
    if (std::string(id) == "stress") continue;
    for (const Region& region : level.data.regions)
      ASSERT_GE(region.numberSize, side) << id;
  }

  // A second run with nothing changed keeps every level as it is.
  const auto before = fs::last_write_time(options_.outDir + "/levels/sun/bytes.bytes");
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(RunContentBuild(options_), 0);
  const std::string output = ::testing::internal::GetCapturedStdout();
  // Eight is every level that could be made in the first run, the stress level included.
  EXPECT_NE(output.find("(0 made, 8 kept)"), std::string::npos) << output;
  // An unchanged write time shows that the file was left alone; rewriting the same bytes would
  // pass a comparison of contents.
  EXPECT_EQ(fs::last_write_time(options_.outDir + "/levels/sun/bytes.bytes"), before);
}

// A missing clip-art file is skipped with a message and the build still returns 0, whereas an
// unknown icon name, tested further down, makes it return 1.
TEST_F(ContentBuildTest, ClipArtIsUsedWhenInstalledAndLeftOutWhenMissing) {
  options_.openclipartDir = root_ + "/clipart";
  fs::create_directories(options_.openclipartDir + "/plants");
  fs::copy_file(std::string(TINTARO_TOOLS_TEST_DATA) + "/cottage.svg",
                options_.openclipartDir + "/plants/cottage.svg");
  WriteText(options_.listPath, R"({"singleSize": 160, "categories": [
      {"name": "Clip art", "levels": [
        {"id": "missing", "openclipart": "plants/nowhere.svg"},
        {"id": "cottage", "openclipart": "plants/cottage.svg"}]},
      {"name": "More clip art", "levels": [{"id": "gone", "openclipart": "gone.svg"}]}]})");
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(RunContentBuild(options_), 0);
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("skipped missing"), std::string::npos) << output;
  const json game = json::parse(ReadText(options_.gameCataloguePath));
  // The second category loses its only level, so it must disappear instead of being listed empty.
  ASSERT_EQ(game["categories"].size(), 1u);
  ASSERT_EQ(game["categories"][0]["levels"].size(), 1u);
  EXPECT_EQ(game["categories"][0]["levels"][0]["levelFile"]["name"], "cottage");
  // The category gives no free count and the cottage stands behind a skipped entry, yet it must
  // come out open.
  EXPECT_EQ(game["categories"][0]["levels"][0]["locked"], false);
  testing::ExpectSoundLevel(LoadLevelFolder(options_.outDir + "/levels/cottage"));
}

TEST_F(ContentBuildTest, FailsClearlyOnAMissingIconOrList) {
  WriteText(options_.listPath,
            R"({"categories": [{"name": "A", "levels": [{"id": "x", "icon": "nope"}]}]})");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunContentBuild(options_), 1);
  // The message has to name the icon, so that whoever edits the list can find the bad entry.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("no icon named \"nope\""),
            std::string::npos);
  // The second half points at a list that does not exist; the message must name that file.
  options_.listPath = root_ + "/missing.json";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunContentBuild(options_), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.json"), std::string::npos);
}

// The levels of the real content build (built by default before the tests run), checked as
// strictly as the synthetic ones. To keep the run short on two cores this checks a fixed sample:
// one level in four (by folder name), the largest level of every category and the stress levels,
// in parallel.
TEST(BuiltContent, BuiltLevelsAreSound) {
  const std::string content = TINTARO_BUILT_CONTENT;
  if (!fs::exists(content + "/catalog.json")) GTEST_SKIP() << "no content built in " << content;
  std::vector<std::string> folders;
  for (const auto& dir : fs::directory_iterator(content + "/levels"))
    folders.push_back(dir.path().filename().string());
  // Directory order is unspecified, so without sorting the one-in-four sample could differ between
  // machines.
  std::sort(folders.begin(), folders.end());
  // A level picked for more than one reason, such as a stress level that is also every fourth
  // folder, is checked once.
  std::set<std::string> sample;
  for (size_t i = 0; i < folders.size(); i += 4)
    sample.insert(folders[i]);
  for (const std::string& id : folders)
    if (id.rfind("stress", 0) == 0) sample.insert(id);
  if (fs::exists(TINTARO_BUILT_CATALOGUE)) {
    const json catalogue = json::parse(ReadText(TINTARO_BUILT_CATALOGUE));
    for (const json& category : catalogue["categories"]) {
      // Points into catalogue, which stays unchanged while the pointer is used. On a tie the first
      // level is kept, and an empty category adds nothing.
      const json* largest = nullptr;
      for (const json& level : category["levels"])
        if (!largest || level["regions"] > (*largest)["regions"]) largest = &level;
      if (largest) sample.insert((*largest)["levelFile"]["name"].get<std::string>());
    }
  }
  const std::vector<std::string> checked(sample.begin(), sample.end());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Each fetch_add hands out an index once, so no two threads check the same level. A thread
    // stops at its first index past the end: with 3 levels and 2 threads, indices 3 and 4 end the
    // loops.
    for (size_t i; (i = next.fetch_add(1)) < checked.size();) {
      // gtest keeps traces per thread, so a failure names the level that this thread was checking.
      SCOPED_TRACE(checked[i]);
      testing::ExpectSoundLevel(LoadLevelFolder(content + "/levels/" + checked[i]));
    }
  };
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0 when the number is unknown; the clamp then gives 2 threads,
  // and 8 cores give 4.
  for (unsigned t = 0; t < std::max(2u, std::min(4u, std::thread::hardware_concurrency())); ++t)
    threads.emplace_back(work);
  // The workers refer to checked, next and content by reference, so they must finish before those
  // go out of scope. Destroying a thread that was not joined would end the program.
  for (std::thread& thread : threads)
    thread.join();
  // Counts every level folder, not just the sample.
  EXPECT_GE(folders.size(), 250u);
}

// The library as a whole: its size, its spread of detail, and the tappable size everywhere.
TEST(BuiltContent, TheLibraryHasDetailedPicturesInManyCategoriesAllTappable) {
  const std::string cataloguePath = TINTARO_BUILT_CATALOGUE;
  if (!fs::exists(cataloguePath)) GTEST_SKIP() << "no content built";
  const json catalogue = json::parse(ReadText(cataloguePath));
  std::vector<int> regions;
  int big = 0;
  std::set<std::string> names;
  for (const json& category : catalogue["categories"]) {
    names.insert(category["displayName"].get<std::string>());
    bool seenLocked = false;
    for (const json& level : category["levels"]) {
      regions.push_back(level["regions"].get<int>());
      // Adds 1 or 0 for the comparison, so a level with exactly 400 regions counts and one with
      // 399 does not.
      big += regions.back() >= 400;
      // Free pictures come first in every category.
      if (level["locked"].get<bool>()) seenLocked = true;
      // For the order free, locked, free the flag is set at the second level and the third one
      // fails. A locked level itself can't fail here.
      EXPECT_FALSE(seenLocked && !level["locked"].get<bool>())
          << level["levelFile"]["name"] << " is free after a locked one";
    }
  }
  EXPECT_GE(names.size(), 10u);
  EXPECT_TRUE(names.count("Mandalas"));
  EXPECT_TRUE(names.count("Patterns"));
  // Fatal on purpose: the median below indexes into the list and needs it to hold something.
  ASSERT_GE(regions.size(), 250u);
  std::sort(regions.begin(), regions.end());
  // The median after sorting: with 250 levels this is index 125, so at least half of the library
  // has 80 regions or more.
  EXPECT_GE(regions[regions.size() / 2], 80);
  EXPECT_GE(big, 30);
  // Every listed level: each region's number square is tappable (summary of its smallest).
  for (const json& category : catalogue["categories"])
    for (const json& level : category["levels"]) {
      const std::string id = level["levelFile"]["name"];
      // The summary already holds the smallest region, so this covers the whole library without
      // parsing each level file or decoding its atlases.
      const json summary = json::parse(
          ReadText(std::string(TINTARO_BUILT_CONTENT) + "/levels/" + id + "/summary.json"));
      EXPECT_GE(summary["smallestRegion"]["numberSize"].get<int>(),
                TappableSide(summary["imageWidth"], summary["imageHeight"]))
          << id;
    }
}

}  // namespace
}  // namespace tintaro::levelmaker
