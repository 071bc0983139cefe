/*
 * Builds the My Works screen from the library's parts: the shared level cell template and the
 * thumbnail grid. The cells are registered first, because the screen names their template, and the
 * finished grid is then handed to the screen.
 */
#include "screens/my_works.h"

#include "coloring/my_works_screen.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/library.h"
#include "ui_kit.h"

namespace tintaro::app {

MyWorksScreen& BuildMyWorksScreen(const Kit& kit, SceneObject& parent,
                                  const MyWorksLayout& layout) {
  Engine& engine = kit.engine;
  RegisterLibraryCells(kit);
  Engine::BuildScope build(engine);
  SceneObject& root = AddStretched(engine, parent, "MyWorksScreen");
  AddImage(root, nullptr, theme::kBackground);

  ThumbnailGrid grid = AddThumbnailGrid(kit, root, "list_scroll", "list", layout.columns,
                                        layout.spacing, layout.padding);

  MyWorksScreen& screen = root.AddComponent<MyWorksScreen>();
  screen.id = layout.screenId;
  screen.listItemTemplate = kLevelCellTemplate;
  screen.listContainer = grid.grid;
  screen.listScrollView = grid.scroll;
  Ref<MyWorksScreen> self(&screen);
  grid.columns->onRelayout = [self] {
    // A changed column count moves the cells, so the list is reset; before it has a handler there
    // is nothing to do.
    if (MyWorksScreen* s = self.Get(); s && s->listHandler) s->listHandler->Reset();
  };
  return screen;
}

}  // namespace tintaro::app
