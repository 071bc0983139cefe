/*
 * Builds the library screen and the cells its lists are made of. The cell builders are registered
 * as engine templates, and a screen refers to them by name, so registration comes before the
 * screen is set up. The thumbnail grid is a separate builder that My Works uses too; its
 * GridColumns component watches the width and, on a change, sets the column count and cell size
 * and then calls back so that the list can place its cells again. Callbacks reach the screen
 * through a Ref, as they outlive the build.
 */
#include "screens/library.h"

#include <algorithm>

#include "coloring/category_list_item.h"
#include "coloring/level_list_item.h"
#include "coloring/library_screen.h"
#include "foundation/button_sound.h"
#include "foundation/utilities.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

void BuildCategoryCell(const Look& look, SceneObject& root) {
  Engine& engine = root.GetEngine();
  root.GetOrAddComponent<RectTransform>().SetSizeDelta({250, 120});
  // A fully transparent image: it shows nothing but gives the whole cell a surface that takes
  // taps.
  Image& hit = root.AddComponent<Image>();
  hit.SetColor(Color::Clear());
  // With no target graphic the button has nothing to tint when pressed; the item's two colours and
  // the underline mark the tab instead.
  root.AddComponent<Button>().targetGraphic = nullptr;
  root.AddComponent<ButtonSound>().soundId = kClickSound;
  SceneObject& label = AddStretched(engine, root, "label");
  Text& text = AddText(label, "", look.bold, theme::kBody, Color::White());
  SceneObject& underline = AddAt(engine, root, "underline", {0.5f, 0}, {0, 14}, {120, 10});
  Image& line = AddImage(underline, look.pill, theme::kAccent);
  line.raycastTarget = false;
  CategoryListItem& item = root.AddComponent<CategoryListItem>();
  item.categoryText = &text;
  item.underlineObject = &line;
  item.normalColor = theme::kInk;
  item.selectedColor = {0.95f, 0.55f, 0.90f, 1};
}

// Builds one thumbnail cell with its parts in layers: the picture, the loading cover, the failure
// cover, then the badges and the price. A new cell starts with the loading cover on and the
// thumbnail, failure cover, badges and price off; the LevelListItem gets pointers to them all to
// switch them.
void BuildLevelCell(const Look& look, const std::string& failedText, SceneObject& root) {
  Engine& engine = root.GetEngine();
  RectTransform& rect = root.GetOrAddComponent<RectTransform>();
  // Anchors at opposite corners with no size difference make the cell fill the parent it is put
  // in.
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetSizeDelta({0, 0});
  Image& card = AddImage(root, look.rounded, theme::kCard);
  Button& button = root.AddComponent<Button>();
  button.targetGraphic = &card;
  button.pressedColor = theme::kAccentSoft;
  root.AddComponent<ButtonSound>().soundId = kClickSound;
  // The thumbnail is fitted into this frame, centred.
  SceneObject& frame = AddStretched(engine, root, "picture_frame", 22);
  SceneObject& picture = AddAt(engine, frame, "picture", {0.5f, 0.5f}, {0, 0}, {10, 10});
  // The cell shows the level's small thumbnail, never its full atlases.
  RawImage& thumbnail = picture.AddComponent<RawImage>();
  thumbnail.raycastTarget = false;
  // Stays off until there is a texture to show, as an image without one would draw as a plain
  // rectangle.
  thumbnail.SetEnabled(false);
  SceneObject& loading = AddStretched(engine, root, "loading", 22);
  AddImage(loading, look.rounded, theme::kBackground).raycastTarget = false;
  // A picture that cannot be shown: the whole cell is its retry button.
  SceneObject& failed = AddStretched(engine, root, "load_failed");
  // Unlike the other covers this image keeps taking taps, so while it is shown they reach the
  // retry button and not the cell's button beneath.
  Image& failedCard = AddImage(failed, look.rounded, theme::kBackground);
  Button& retry = failed.AddComponent<Button>();
  retry.targetGraphic = &failedCard;
  retry.pressedColor = theme::kAccentSoft;
  failed.AddComponent<ButtonSound>().soundId = kClickSound;
  AddImage(AddAt(engine, failed, "icon", {0.5f, 0.5f}, {0, 58}, {130, 130}),
           look.Icon(Icon::BrokenPicture), theme::kInkSoft)
      .raycastTarget = false;
  SceneObject& failedLabel = AddAt(engine, failed, "label", {0.5f, 0.5f}, {0, -42}, {0, 60});
  // With anchors at both sides, the width of 0 given above means no difference from the parent's
  // width, so the text gets the whole cell to centre in.
  failedLabel.GetComponent<RectTransform>()->SetAnchors({0, 0.5f}, {1, 0.5f});
  AddText(failedLabel, failedText, look.bold, theme::kCaption, theme::kInkSoft).raycastTarget =
      false;
  failed.SetActive(false);
  // Makes a hidden badge in the top right corner. A disc colour with zero alpha means no disc: the
  // icon then fills all 76 units, otherwise it is 46 and leaves a 15 unit rim. The badges share
  // one place, so two shown together would overlap.
  auto badge = [&](const char* name, Icon icon, Color disc) -> SceneObject& {
    SceneObject& object = AddAt(engine, root, name, {1, 1}, {-14, -14}, {76, 76});
    if (disc.a > 0) AddImage(object, look.circle, disc).raycastTarget = false;
    const float size = disc.a > 0 ? 46.f : 76.f;
    AddImage(AddAt(engine, object, "icon", {0.5f, 0.5f}, {0, 0}, {size, size}), look.Icon(icon),
             Color::White())
        .raycastTarget = false;
    object.SetActive(false);
    return object;
  };
  LevelListItem& item = root.AddComponent<LevelListItem>();
  item.thumbnailImage = &thumbnail;
  item.loadingIndicator = &loading;
  item.failedIndicator = &failed;
  item.failedRetryButton = &retry;
  item.completedIndicator = &badge("completed", Icon::Done, Color::Clear());
  item.playedIndicator = &badge("played", Icon::MyWorks, theme::kAccent);
  item.lockedIndicator = &badge("locked", Icon::Lock, theme::kInk);
  SceneObject& cost = AddAt(engine, root, "coin_cost", {0.5f, 0}, {0, 16}, {190, 72});
  AddImage(cost, look.pill, theme::kInk).raycastTarget = false;
  AddImage(AddAt(engine, cost, "coin", {0, 0.5f}, {6, 0}, {60, 60}), look.Icon(Icon::Coin),
           Color::White())
      .raycastTarget = false;
  SceneObject& amount = AddStretched(engine, cost, "amount");
  amount.GetComponent<RectTransform>()->SetOffsetMin({60, 0});
  item.coinCostText = &AddText(amount, "", look.bold, theme::kCaption, Color::White());
  item.coinCostContainer = &cost;
  cost.SetActive(false);
}

// A horizontal scroll view whose content runs past its right edge shows a fade there.
SceneObject& AddScrollFade(Engine& engine, SceneObject& view, const Look& look, Color colour) {
  SceneObject& fade = AddBand(engine, view, "scroll_fade", Edge::Right, 140);
  // Takes no taps, so a drag or tap at the right edge still reaches the tabs under it.
  AddImage(fade, look.fadeRight, colour).raycastTarget = false;
  return fade;
}

}  // namespace

// The view clips and scrolls, while the content inside holds the cells. The content starts with no
// height and the size fitter grows it with its rows, which gives the scroll view its range. The
// result only points at parts that live in the scene.
ThumbnailGrid AddThumbnailGrid(const Kit& kit, SceneObject& parent, const std::string& viewName,
                               const std::string& listName, int columns, Vec2 spacing,
                               float padding) {
  Engine& engine = kit.engine;
  ThumbnailGrid out;
  SceneObject& view = AddStretched(engine, parent, viewName);
  AddImage(view, nullptr, theme::kBackground);
  view.AddComponent<Mask>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  scroll.horizontal = false;
  SceneObject& content = AddBand(engine, view, listName, Edge::Top, 0);
  GridLayoutGroup& grid = content.AddComponent<GridLayoutGroup>();
  grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid.constraintCount = columns;
  grid.spacing = spacing;
  grid.padding = {padding, padding, padding, padding};
  grid.childAlignment = TextAnchor::UpperCenter;
  content.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  scroll.content = content.GetComponent<RectTransform>();
  out.view = &view;
  out.scroll = &scroll;
  out.grid = &grid;
  out.columns = &content.AddComponent<GridColumns>();
  out.columns->grid = &grid;
  // The starting column count is also the lower limit, so a narrow window never gets fewer columns
  // than the caller asked for.
  out.columns->minColumns = columns;
  return out;
}

// Sets the column count from the current width. With cells of 300 and a minimum of 3, a width of
// 1080 gives 3 columns and 1600 gives 5. Padding and spacing are not taken off first, so cells
// come out somewhat under 300: at 1600, 64 of padding and 112 of spacing leave about 285 for each
// of five.
void GridColumns::LateUpdate() {
  if (!grid) return;
  const float width = grid->RectT().GetRect().width;
  // Before the first layout the width may still be 0; an unchanged width ends here too, so the
  // work below is done only on a change.
  if (width <= 0 || width == width_) return;
  // A stored width of 0 means none was seen yet, so this has to be read before the new width is
  // stored.
  const bool first = width_ == 0;
  width_ = width;
  const int columns = std::max(minColumns, static_cast<int>(width / cellWidth));
  // The screen sized its cells for the first width itself; only a change places them again.
  if (first && columns == grid->constraintCount) return;
  grid->constraintCount = columns;
  // Takes nothing but the grid, so the new column count must already be in it; the callback comes
  // last, when count and cell size are both settled.
  Utilities::SetGridCellSize(*grid);
  if (onRelayout) onRelayout();
}

void RegisterLibraryCells(const Kit& kit) {
  // The templates may be used long after this call, so they share ownership of the look and keep a
  // copy of the failure text, not a reference to the kit.
  std::shared_ptr<const Look> look = kit.look;
  if (!kit.engine.HasTemplate(kCategoryCellTemplate))
    kit.engine.RegisterTemplate(kCategoryCellTemplate,
                                [look](SceneObject& root) { BuildCategoryCell(*look, root); });
  if (!kit.engine.HasTemplate(kLevelCellTemplate))
    kit.engine.RegisterTemplate(kLevelCellTemplate,
                                [look, failed = kit.Text("pictureFailed")](SceneObject& root) {
                                  BuildLevelCell(*look, failed, root);
                                });
}

LibraryScreen& BuildLibraryScreen(const Kit& kit, SceneObject& parent,
                                  const LibraryLayout& layout) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  RegisterLibraryCells(kit);
  Engine::BuildScope build(engine);
  SceneObject& root = AddStretched(engine, parent, "LibraryScreen");
  AddImage(root, nullptr, theme::kBackground);

  // Tabs: a horizontal scroll view along the top.
  SceneObject& tabView = AddBand(engine, root, "category_scroll", Edge::Top, layout.tabHeight);
  AddImage(tabView, nullptr, theme::kInk);
  tabView.AddComponent<Mask>().showMaskGraphic = true;
  ScrollRect& tabScroll = tabView.AddComponent<ScrollRect>();
  tabScroll.vertical = false;
  tabScroll.movementType = ScrollRect::MovementType::Clamped;
  SceneObject& tabContent = AddBand(engine, tabView, "category_list", Edge::Left, 0);
  auto& tabLayout = tabContent.AddComponent<HorizontalLayoutGroup>();
  tabLayout.childForceExpandWidth = false;
  tabLayout.childForceExpandHeight = true;
  tabLayout.childControlHeight = true;
  tabContent.AddComponent<ContentSizeFitter>().horizontalFit =
      ContentSizeFitter::FitMode::PreferredSize;
  tabScroll.content = tabContent.GetComponent<RectTransform>();
  // The fade has the colour of the tab bar, so tabs seem to sink into it at the edge.
  AddScrollFade(engine, tabView, look, theme::kInk).AddComponent<ScrollFade>().scroll = &tabScroll;

  // The grid: a vertical scroll view below the tabs.
  ThumbnailGrid grid = AddThumbnailGrid(kit, root, "level_scroll", "level_list", layout.columns,
                                        layout.spacing, layout.padding);
  // The grid was made to fill the whole screen; lowering its top edge by the tab height, 120 by
  // default, leaves that strip to the tabs.
  grid.view->GetComponent<RectTransform>()->SetOffsetMax({0, -layout.tabHeight});

  // The retry button, shown while the content cannot be reached.
  Button& retry =
      WithSound(AddButton(engine, look, root, "NetretryButton", {0.5f, 0.5f}, {0, 0}, {480, 140},
                          kit.Text("retry"), theme::kAccent, Color::White(), nullptr));

  LibraryScreen& screen = root.AddComponent<LibraryScreen>();
  screen.id = layout.screenId;
  screen.categoryListItemTemplate = kCategoryCellTemplate;
  screen.categoryListContainer = &tabContent;
  screen.NetretryButton = &retry.Object();
  screen.levelListItemTemplate = kLevelCellTemplate;
  screen.levelListContainer = grid.grid;
  screen.levelListScrollView = grid.scroll;
  // The retry button was made without a handler because the screen did not exist yet; both
  // callbacks are attached now that there is a screen to refer to.
  Ref<LibraryScreen> self(&screen);
  grid.columns->onRelayout = [self] {
    // The handler can still be null when the first relayout comes, and then there are no placed
    // cells to reset.
    if (LibraryScreen* s = self.Get(); s && s->levelListHandler) s->levelListHandler->Reset();
  };
  retry.onClick += [self] {
    if (LibraryScreen* s = self.Get()) s->DestroyAndReloadLibraryScreen();
  };
  return screen;
}

}  // namespace tintaro::app
