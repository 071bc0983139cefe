// The library screen's builder: category tabs over the thumbnail grid, and the two cell templates
// (category tab, thumbnail) that the library and My Works instantiate. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/mesh.h"
#include "platform/scene.h"

namespace tintaro {
class GridLayoutGroup;
class LibraryScreen;
class SceneObject;
class ScrollRect;
}  // namespace tintaro

namespace tintaro::app {

struct Kit;

inline constexpr const char* kCategoryCellTemplate = "category_list_item";
inline constexpr const char* kLevelCellTemplate = "level_list_item";

struct LibraryLayout {
  std::string screenId = "library";
  float tabHeight = 120;
  int columns = 3;
  Vec2 spacing{28, 28};
  float padding = 32;
};

// Gives a grid of square cells as many columns as its width holds at about `cellWidth` units
// each (never fewer than `minColumns`), and the cells their size; looks each frame, so the grid
// follows a resized window. `onRelayout` runs after a change (the list places its cells again).
class GridColumns : public Component {
 public:
  GridLayoutGroup* grid = nullptr;
  float cellWidth = 300;
  int minColumns = 3;
  std::function<void()> onRelayout;

 protected:
  void LateUpdate() override;

 private:
  float width_ = 0;
};

// A vertical scroll view filling `parent` with a grid of thumbnail cells in it.
struct ThumbnailGrid {
  SceneObject* view = nullptr;
  ScrollRect* scroll = nullptr;
  GridLayoutGroup* grid = nullptr;
  GridColumns* columns = nullptr;
};
ThumbnailGrid AddThumbnailGrid(const Kit& kit, SceneObject& parent, const std::string& viewName,
                               const std::string& listName, int columns, Vec2 spacing,
                               float padding);

// Registers the tab and thumbnail templates (once per engine).
void RegisterLibraryCells(const Kit& kit);

// A library screen filling `parent`: tabs along the top (faded at the edge they scroll past), the
// grid below, the retry button (named "NetretryButton") in the middle.
LibraryScreen& BuildLibraryScreen(const Kit& kit, SceneObject& parent,
                                  const LibraryLayout& layout = {});

}  // namespace tintaro::app
