// A headless scene for game manager tests: save manager, event bus, load manager over an
// in-memory content service, currency manager, screen and popup managers, and a catalogue of
// generated levels built in code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coloring/game_manager.h"
#include "coloring/level_file_format.h"
#include "coloring/level_file_writer.h"
#include "coloring/load_manager.h"
#include "economy/currency_manager.h"
#include "foundation/game_event_manager.h"
#include "foundation/popup.h"
#include "foundation/popup_manager.h"
#include "foundation/screen.h"
#include "foundation/screen_manager.h"
#include "platform/analytics.h"
#include "platform/content_service.h"
#include "platform/memory_content_service.h"
#include "support/recording_popup.h"
#include "support/scene_fixture.h"
#include "support/test_saves.h"

namespace tintaro::testing {

// Serves level files from memory, and a 1 x 1 white picture for every atlas; every load completes
// at once.
class MemoryContent : public MemoryContentService {
 public:
  MemoryContent() {
    auto white = std::make_shared<ContentImage>();
    white->width = white->height = 1;
    white->rgba = {255, 255, 255, 255};
    anyImage = white;
  }
  // Stores the level's file under its asset path.
  void AddLevel(const std::string& assetPath, const LevelFileData& data) {
    auto bytes = std::make_shared<std::string>();
    std::string error;
    EXPECT_TRUE(EncodeLevelFile(data, *bytes, &error)) << error;
    files[level_file::LevelFileAddress(assetPath)] = bytes;
  }
};

// A picture of `columns` x `rows` rectangular regions of `cell` pixels, coloured 0, 1, 2, ... in
// turn over `colors` palette entries; region i has its number at the centre of its rectangle.
inline LevelFileData MakeGridLevel(int columns, int rows, int cell, int colors) {
  LevelFileData data;
  data.imageWidth = columns * cell;
  data.imageHeight = rows * cell;
  for (int c = 0; c < colors; ++c)
    data.colors.push_back({static_cast<float>(c % 2), 0.5f, static_cast<float>(c) / colors, 1});
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      Region region;
      region.id = static_cast<int>(data.regions.size());
      region.colorIndex = region.id % colors;
      region.bounds =
          RegionBounds(col * cell, row * cell, col * cell + cell - 1, row * cell + cell - 1);
      region.numberX = col * cell + cell / 2;
      region.numberY = row * cell + cell / 2;
      region.numberSize = cell / 2;
      region.pixelsByX = false;  // square boxes go per row
      for (int y = 0; y < cell; ++y)
        region.pixelsInRegion.push_back({{col * cell, col * cell + cell - 1}});
      data.regions.push_back(std::move(region));
    }
  }
  return data;
}

// Every level event the bus delivers, as "Event:level id" (or "LevelLoadFinished:true").
class EventLog {
 public:
  void Listen(GameEventManager& bus) {
    for (const char* id :
         {GameEventManager::LevelLoadingEvent, GameEventManager::LevelLoadFinishedEvent,
          GameEventManager::LevelPlayedEvent, GameEventManager::LevelCompletedEvent,
          GameEventManager::LevelProgressDeletedEvent, GameEventManager::LevelUnlockedEvent}) {
      bus.RegisterEventHandler(id, [this](const std::string& eventId, const Payload& data) {
        std::string entry = eventId;
        if (auto* level = PayloadGet<LevelData*>(data, 0)) entry += ":" + (*level)->Id();
        if (auto* success = PayloadGet<bool>(data, 0)) entry += *success ? ":true" : ":false";
        entries.push_back(entry);
      });
    }
  }
  std::vector<std::string> Take() { return std::exchange(entries, {}); }
  std::vector<std::string> entries;
};

struct LevelEntry {
  std::string id;
  int coinsToAward = 0;
  bool locked = false;
  int coinsToUnlock = 0;
};

// The scene of one run of the app, built into `engine`; the level-selected popup is a recording
// stand-in.
struct GameScene {
  RecordingPopup* levelPopup = nullptr;
  SaveManager* saves = nullptr;
  GameEventManager* events = nullptr;
  LoadManager* loader = nullptr;
  CurrencyManager* currencies = nullptr;
  ScreenManager* screens = nullptr;
  PopupManager* popups = nullptr;
  GameManager* game = nullptr;
};

// The catalogue: each category with its levels (ids as given; asset path "levels/<id>").
using CatalogueLayout = std::vector<std::pair<std::string, std::vector<LevelEntry>>>;

inline std::vector<CategoryData> MakeCatalogue(const CatalogueLayout& layout) {
  std::vector<CategoryData> categories;
  for (const auto& [name, levels] : layout) {
    CategoryData category;
    category.displayName = name;
    for (const LevelEntry& l : levels) {
      auto level =
          std::make_shared<LevelData>(TextAsset{"descriptor_" + l.id, l.id + "\nlevels/" + l.id});
      level->coinsToAward = l.coinsToAward;
      level->locked = l.locked;
      level->coinsToUnlock = l.coinsToUnlock;
      category.levels.push_back(level);
    }
    categories.push_back(std::move(category));
  }
  return categories;
}

inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GameManagerTest : public SceneTest {
 protected:
  // Builds the managers into `target` and steps one frame, so that the event bus delivers.
  GameScene BuildScene(Engine& target, const CatalogueLayout& catalogue, bool awardHints = true,
                       int startingCoins = 100, int startingHints = 0) {
    GameScene scene;
    {
      Engine::BuildScope build(target);
      SceneObject& root = target.CreateObject("managers");
      scene.saves = &testing::AddTestSaveManager(root);
      scene.events = &root.AddComponent<GameEventManager>();
      scene.screens = &root.AddComponent<ScreenManager>();
      for (const char* id : {"main", "game", "library"}) {
        Screen& screen = target.CreateObject(std::string("screen_") + id).AddComponent<Screen>();
        screen.id = id;
        scene.screens->screens.push_back(&screen);
      }
      scene.levelPopup = &target.CreateObject("level_selected").AddComponent<RecordingPopup>();
      scene.levelPopup->animDuration = 0;
      scene.popups = &root.AddComponent<PopupManager>();
      scene.popups->popupInfos = {{"level_selected", scene.levelPopup}};
      scene.loader = &root.AddComponent<LoadManager>();
      scene.loader->SetContentService(&content);
      scene.currencies = &root.AddComponent<CurrencyManager>();
      scene.currencies->currencyInfos = {{"coins", startingCoins, {}},
                                         {"hints", startingHints, {}}};
      scene.game = &root.AddComponent<GameManager>();
      scene.game->categories = MakeCatalogue(catalogue);
      scene.game->awardHints = awardHints;
    }
    events.Listen(*scene.events);
    target.StepFrames(1, kStep);
    return scene;
  }
  GameScene BuildScene(const CatalogueLayout& catalogue, bool awardHints = true,
                       int startingCoins = 100, int startingHints = 0) {
    return BuildScene(engine, catalogue, awardHints, startingCoins, startingHints);
  }

  // Runs frames until `done`; the parse thread needs wall time, which a loaded machine gives late.
  void StepUntil(Engine& target, const std::function<bool()>& done) {
    ASSERT_TRUE(testing::StepUntil(target, done, kStep));
  }
  // Runs frames until the active level's content is loaded.
  void WaitForContent(Engine& target, GameScene& scene) {
    if (!testing::StepUntil(
            target,
            [&] {
              LevelData* level = scene.game->ActiveLevelData();
              return level && level->LevelFileData();
            },
            kStep))
      ADD_FAILURE() << "the active level did not load";
  }

  // A tap at the number point of every region of the active level, in file order.
  struct TapResult {
    bool colored = false, completed = false, hint = false, coins = false;
  };
  TapResult Tap(GameManager& game, int x, int y, int colorIndex) {
    TapResult r;
    r.colored = game.TryColorRegion(x, y, colorIndex, r.completed, r.hint, r.coins);
    return r;
  }
  TapResult TapRegion(GameManager& game, const Region& region) {
    return Tap(game, region.numberX, region.numberY, region.colorIndex);
  }

  // The id of the popup opened last and still open, or "".
  std::string LastPopupId(GameScene& scene) {
    if (scene.popups->activePopups.empty()) return {};
    for (const auto& info : scene.popups->popupInfos)
      if (info.popup == scene.popups->activePopups.back()) return info.popupId;
    return {};
  }
  const Payload& LastPopupInput(GameScene& scene) { return scene.levelPopup->lastInput; }
  int PopupsShown(GameScene& scene) { return scene.levelPopup->shows; }
  // Closes the open "level_selected" popup as its buttons do.
  void AnswerPopup(GameScene& scene, const std::string& action, bool cancelled = false) {
    ASSERT_EQ(scene.levelPopup->GetState(), Popup::State::Showing);
    if (cancelled)
      scene.levelPopup->Hide(true);
    else
      scene.levelPopup->HideWithAction(action);
  }
  // Steps until the popup's closing fade has ended, so that it can open again.
  void WaitForPopupClosed(Engine& target, GameScene& scene) {
    for (int i = 0; i < 10 && scene.levelPopup->GetState() != Popup::State::Hidden; ++i)
      target.StepFrames(1, kStep);
  }
  void ShowScreen(GameScene& scene, const std::string& screenId) { scene.screens->Show(screenId); }
  std::string CurrentScreen(GameScene& scene) { return scene.screens->CurrentScreenId(); }

  std::filesystem::path SectionPath(const std::string& id) const {
    return dataFolder.Path() / "SaveFiles" / (id + ".json");
  }

  MemoryContent content;
  EventLog events;
};

}  // namespace tintaro::testing
