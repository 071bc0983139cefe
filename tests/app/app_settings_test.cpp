/*
 * Checks how the app finds and reads its files, and how its icons are drawn. The settings are
 * loaded twice, from the authored assets and from a temporary folder of damaged files, so that
 * authored values and fallbacks are both pinned down. The path test builds small folder trees to
 * see which catalogue is chosen, and the icon test inspects the alpha of drawn pixels.
 */
#include "app_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;

#ifndef TINTARO_ASSETS
// Lets the file compile when the build does not define the assets folder.
#define TINTARO_ASSETS ""
#endif

TEST(AppSettings, TheAuthoredAssetsHoldTheGamesSettings) {
  AppSettings settings = AppSettings::Load(TINTARO_ASSETS);
  // An ASSERT, because the indexing below would read past the end of a shorter list.
  ASSERT_EQ(settings.currencies.size(), 2u);
  EXPECT_EQ(settings.currencies[0].id, "coins");
  EXPECT_EQ(settings.currencies[1].id, "hints");
  EXPECT_GT(settings.currencies[0].startingAmount, 0);
  // A refused spend opens the currency's popup with its texts; no rewarded-view provider exists,
  // so no offer row is asked for.
  for (const CurrencyInfo& info : settings.currencies) {
    EXPECT_TRUE(info.settings.showNotEnoughCurrencyPopup) << info.id;
    EXPECT_EQ(info.settings.notEnoughCurrencyPopupId, "not_enough_" + info.id);
    EXPECT_FALSE(info.settings.popupTitleText.empty()) << info.id;
    EXPECT_FALSE(info.settings.popupMessageText.empty()) << info.id;
    EXPECT_FALSE(info.settings.popupHasRewardAdButton) << info.id;
  }
  EXPECT_EQ(settings.saveInterval, 30);
  EXPECT_TRUE(settings.enableEncryption);
  EXPECT_TRUE(settings.awardHints);
  // Every sound the game plays, with a clip file that exists.
  for (const char* id : {"region-colored", "level-completed", "hint-used", "button-click"}) {
    auto found = std::find_if(settings.sounds.begin(), settings.sounds.end(),
                              [&](const SoundEntry& e) { return e.id == id; });
    // Stops the test before the iterator is dereferenced when the id is absent.
    ASSERT_NE(found, settings.sounds.end()) << id;
    EXPECT_FALSE(found->music) << id;
    EXPECT_TRUE(fs::is_regular_file(fs::path(TINTARO_ASSETS) / found->file)) << found->file;
  }
  auto music = std::find_if(settings.sounds.begin(), settings.sounds.end(),
                            [](const SoundEntry& e) { return e.music; });
  ASSERT_NE(music, settings.sounds.end());
  EXPECT_TRUE(music->loop);
  EXPECT_EQ(settings.Text("title"), "Tintaro");
  // A key without a text comes back as itself, so a gap shows up on screen as its key.
  EXPECT_EQ(settings.Text("no such text"), "no such text");
}

TEST(AppSettings, DamagedOrMissingFilesFallBackToDefaultsAndClipsStayInTheAssets) {
  testing::TempFolder folder;
  // Cut off in the middle of the array, so it is not valid JSON.
  std::ofstream(folder.Path() / "currencies.json") << "{\"currencies\": [";
  // Only the last of the four entries may survive: the first climbs out of the folder with "..",
  // the second is an absolute path and the third names no file.
  std::ofstream(folder.Path() / "sounds.json") << R"({"sounds": [
      {"id": "outside", "file": "../../etc/passwd"},
      {"id": "absolute", "file": "/etc/passwd"},
      {"id": "no-file"},
      {"id": "pop", "file": "sounds/pop.wav", "volume": 0.5}]})";
  // Valid JSON, but an array where an object is expected: the second way a file can be unusable.
  std::ofstream(folder.Path() / "save.json") << "[1, 2]";
  // Has to exist before Load runs, or the messages counted below would be missed.
  testing::LogCapture log;
  AppSettings settings = AppSettings::Load(folder.Path());
  ASSERT_EQ(settings.currencies.size(), 2u);
  EXPECT_EQ(settings.currencies[0].id, "coins");
  // 0 marks the fallback, since the authored coins start above 0.
  EXPECT_EQ(settings.currencies[0].startingAmount, 0);
  ASSERT_EQ(settings.sounds.size(), 1u);
  EXPECT_EQ(settings.sounds[0].id, "pop");
  EXPECT_FLOAT_EQ(settings.sounds[0].volume, 0.5f);
  EXPECT_EQ(settings.saveInterval, 30);
  EXPECT_TRUE(settings.enableEncryption);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "currencies.json cannot be read"), 1);
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "save.json cannot be read (not a JSON object)"),
            1);
  // A missing file is only a warning, whereas the damaged ones above are errors.
  EXPECT_EQ(log.CountContaining(LogLevel::Warning, "texts.json is missing"), 1);
}

TEST(AppPaths, TheCatalogueIsFoundInOrBesideTheContentFolder) {
  testing::TempFolder folder;
  // Two layouts: one catalogue lies in the content folder itself, the other in the parent of a
  // folder called "content".
  const fs::path inside = folder.Path() / "inside", beside = folder.Path() / "beside" / "content";
  fs::create_directories(inside);
  fs::create_directories(beside);
  std::ofstream(inside / "game_catalogue.json") << "{}";
  std::ofstream(beside.parent_path() / "game_catalogue.json") << "{}";

  Options options;
  options.content = inside.string();
  EXPECT_EQ(FindAppPaths(options).catalogue, inside / "game_catalogue.json");
  options.content = beside.string();
  EXPECT_EQ(FindAppPaths(options).catalogue, beside.parent_path() / "game_catalogue.json");
  // A remote host is paired with the catalogue of the local build, never a path made of the URL.
  options.content = "http://127.0.0.1:1/content";
  AppPaths remote = FindAppPaths(options);
  EXPECT_EQ(remote.content, options.content);
#ifdef TINTARO_HAVE_BUILT_CONTENT
  // Checked only in builds with local content, as there is otherwise no local catalogue to pair
  // with the host.
  EXPECT_NE(remote.catalogue.string().find("game_catalogue.json"), std::string::npos);
#endif
  EXPECT_TRUE(fs::is_directory(remote.assets));
}

TEST(Look, IconsAreDrawnWithSoftEdgesInsideTheirSquare) {
  for (int i = 0; i < kIconCount; ++i) {
    PixelBuffer icon = DrawIcon(static_cast<Icon>(i), 64);
    int opaque = 0, partial = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint8_t a = icon.At(x, y).a;
        // Each comparison adds 1 or 0, so these count the fully opaque and the partly transparent
        // pixels.
        opaque += a == 255;
        partial += a > 0 && a < 255;
      }
    // 64 * 64 / 20 is 204 in whole numbers, so an icon needs at least 205 opaque pixels, about 5%
    // of its square.
    EXPECT_GT(opaque, 64 * 64 / 20) << "icon " << i << " is (nearly) empty";
    EXPECT_GT(partial, 0) << "icon " << i << " has hard edges";
    // The border rows stay clear, so sliced or tinted copies never show a seam.
    for (int x = 0; x < 64; ++x)
      EXPECT_EQ(icon.At(x, 0).a, 0) << "icon " << i;
  }
}

}  // namespace
}  // namespace tintaro::app
