#include "content_build.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "level_checks.h"
#ifdef TINTARO_HAVE_CONTENT_CATALOG
#include "platform/content/content_catalog.h"
#endif

namespace tintaro::levelmaker {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadText(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadFileBytes(path, bytes, error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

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
  if (!parsed.data) return level;
  level.data = *parsed.data;
  for (int n = 0; n < level.data.atlases; ++n) {
    std::vector<std::uint8_t> png;
    std::string error;
    RgbaImage atlas;
    EXPECT_TRUE(ReadFileBytes(folder + "/atlas_" + std::to_string(n) + ".png", png, error));
    EXPECT_TRUE(DecodePng(png, atlas, error)) << error;
    level.atlases.push_back(std::move(atlas));
  }
  return level;
}

class ContentBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    WriteText(root_ + "/levels.json", R"({
      "singleSize": 200, "sceneSize": 300,
      "categories": [
        {"name": "Sky", "free": 1, "levels": [
          {"id": "sun", "icon": "sun", "why": "round"},
          {"id": "star", "icon": "star", "why": "alias"},
          {"id": "meadow", "scene": "meadow", "why": "scene"}]},
        {"name": "Plants", "free": 2, "levels": [
          {"id": "leaf", "icon": "leaf", "why": "simple"},
          {"id": "glass", "glass": {"size": 200, "cells": 20, "seed": 3}, "why": "generated"}]}],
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
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string root_;
  ContentBuildOptions options_;
};

TEST_F(ContentBuildTest, WritesLevelsCataloguesAndSheetAndKeepsUnchangedLevels) {
  ASSERT_EQ(RunContentBuild(options_), 0);
  const json game = json::parse(ReadText(options_.gameCataloguePath));
  ASSERT_EQ(game["categories"].size(), 2u);
  const json& sky = game["categories"][0];
  EXPECT_EQ(sky["displayName"], "Sky");
  ASSERT_EQ(sky["levels"].size(), 3u);
  EXPECT_EQ(sky["levels"][0]["levelFile"]["name"], "sun");
  EXPECT_EQ(sky["levels"][0]["levelFile"]["text"], "sun\nlevels/sun");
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

  const json content = json::parse(ReadText(options_.outDir + "/catalog.json"));
  std::map<std::string, json> byAddress;
  for (const json& entry : content["entries"])
    byAddress[entry["address"]] = entry;
  ASSERT_TRUE(byAddress.count("levels/sun/bytes.bytes"));
  ASSERT_TRUE(byAddress.count("levels/sun/atlas_0.png"));
  ASSERT_TRUE(byAddress.count("levels/stress/bytes.bytes"));
  EXPECT_EQ(byAddress["levels/sun/bytes.bytes"]["labels"], json::array({"1"}));
  EXPECT_EQ(byAddress["levels/star/bytes.bytes"]["labels"], json::array({"2"}));
  for (const auto& [address, entry] : byAddress) {
    const std::string path = options_.outDir + "/" + entry["path"].get<std::string>();
    ASSERT_TRUE(fs::exists(path)) << address;
    EXPECT_EQ(entry["size"], fs::file_size(path)) << address;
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
  for (const char* id : {"sun", "star", "meadow", "leaf", "glass", "stress"}) {
    SCOPED_TRACE(id);
    testing::ExpectSoundLevel(LoadLevelFolder(options_.outDir + "/levels/" + id));
  }

  // A second run with nothing changed keeps every level as it is.
  const auto before = fs::last_write_time(options_.outDir + "/levels/sun/bytes.bytes");
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(RunContentBuild(options_), 0);
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("(0 made, 6 kept)"), std::string::npos) << output;
  EXPECT_EQ(fs::last_write_time(options_.outDir + "/levels/sun/bytes.bytes"), before);
}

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
  ASSERT_EQ(game["categories"].size(), 1u);
  ASSERT_EQ(game["categories"][0]["levels"].size(), 1u);
  EXPECT_EQ(game["categories"][0]["levels"][0]["levelFile"]["name"], "cottage");
  EXPECT_EQ(game["categories"][0]["levels"][0]["locked"], false);
  testing::ExpectSoundLevel(LoadLevelFolder(options_.outDir + "/levels/cottage"));
}

TEST_F(ContentBuildTest, FailsClearlyOnAMissingIconOrList) {
  WriteText(options_.listPath,
            R"({"categories": [{"name": "A", "levels": [{"id": "x", "icon": "nope"}]}]})");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunContentBuild(options_), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("no icon named \"nope\""),
            std::string::npos);
  options_.listPath = root_ + "/missing.json";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunContentBuild(options_), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.json"), std::string::npos);
}

// The levels of the real content build (built by default before the tests run), checked as
// strictly as the synthetic ones.
TEST(BuiltContent, EveryBuiltLevelIsSound) {
  const std::string content = TINTARO_BUILT_CONTENT;
  if (!fs::exists(content + "/catalog.json")) GTEST_SKIP() << "no content built in " << content;
  int levels = 0;
  for (const auto& dir : fs::directory_iterator(content + "/levels")) {
    SCOPED_TRACE(dir.path().string());
    testing::ExpectSoundLevel(LoadLevelFolder(dir.path().string()));
    ++levels;
  }
  EXPECT_GE(levels, 60);
}

}  // namespace
}  // namespace tintaro::levelmaker
