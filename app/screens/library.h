// The library screen's builder: category tabs over the thumbnail grid, and the two cell templates
// (category tab, thumbnail) that the library and My Works instantiate. Main thread only.
#pragma once

#include <string>

#include "platform/mesh.h"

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

// A vertical scroll view filling `parent` with a grid of `columns` thumbnail cells in it.
struct ThumbnailGrid {
  SceneObject* view = nullptr;
  ScrollRect* scroll = nullptr;
  GridLayoutGroup* grid = nullptr;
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
