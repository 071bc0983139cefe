// A headless scene for the picture tests: a UI system, a canvas, generated levels served by the
// local-folder content service and loaded by the load manager, and a game manager that holds the
// progress and the active level.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/load_manager.h"
#include "platform/content/addressable_content_service.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro::testing {

// A generated picture: a grid of rectangular regions, each its cell less a border of `gap`
// pixels, so the black line layer shows between them. Region i lies in column i % columns, row
// i / columns (row 0 at the bottom) and has colour i % colours.
struct GridLevel {
  LevelFileData data;
  std::vector<PixelBuffer> atlases;  // white shapes on transparent, upright
};

struct GridLevelOptions {
  int columns = 2;
  int rows = 2;
  int cell = 16;
  int gap = 1;
  int colours = 2;
  int atlases = 1;  // regions are dealt to atlases round robin
};

GridLevel MakeGridLevel(const GridLevelOptions& options);

// The palette colour k of a grid level (exact in 8 bits).
Color32 GridColor(int k);

// Pixels of rendered pictures: the blank picture, its outlines, and a palette colour.
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};
inline Rgba8 ToRgba(Color32 c) {
  return {c.r, c.g, c.b, c.a};
}

class PictureSceneTest : public SceneTest {
 protected:
  PictureSceneTest();
  ~PictureSceneTest() override;

  // Writes a level's file and atlases under `assetPath` of the content folder and adds a level
  // with that id and path to the catalogue. Call before the first StartLevel.
  LevelData& AddLevel(const std::string& id, const GridLevel& level);
  // A content service on the fixture's content folder.
  std::unique_ptr<AddressableContentService> MakeContent();
  // Makes the level active and steps frames until its content has loaded.
  void StartAndLoad(LevelData& level);
  // A canvas of `width` x `height` pixels at scale 1.
  Canvas& MakeCanvas(int width, int height);
  // Registers a palette swatch template: a 40 x 40 button tinted by its colour image, with a
  // number text and completed and selected markers.
  void RegisterSwatchTemplate(const std::string& name);
  // A child UI object anchored at its parent's bottom-left corner.
  RectTransform& AddRect(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size);

  UISystem& ui = engine.Services().ui.Emplace(engine);
  TempFolder contentFolder;
  // Held by the engine's services.
  AddressableContentService* content = nullptr;
  LoadManager* loadManager = nullptr;
  GameManager* gameManager = nullptr;

 private:
  void WriteCatalog();
  std::vector<content::CatalogEntry> entries_;
};

}  // namespace tintaro::testing
