/*
 * Fills the grid with one picture card per level of the chosen category and makes the category
 * tabs that switch it. BuildCards throws the old cards away and makes new ones each time the
 * screen is shown or another category is picked, so badges are read afresh from the game manager's
 * save data. category_ holds the choice, and built_ records that a grid has been made, which lets
 * Update keep trying until the game manager and the grid exist. A card holds just a pointer to its
 * level and passes it to the game manager when clicked.
 */
#include "home_screen.h"

#include <algorithm>
#include <cctype>

#include "app_settings.h"
#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/level_save_data.h"
#include "foundation/button_sound.h"
#include "platform/scene.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

constexpr float kTabHeight = 110;
constexpr Vec2 kCardSize{322, 380};

}  // namespace

std::string HomeScreen::DisplayName(const std::string& levelId) {
  std::string name = levelId;
  std::replace(name.begin(), name.end(), '_', ' ');
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char holding a non-ASCII byte can have.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

void HomeScreen::Initialize() {
  Screen::Initialize();
  BuildTabs();
}

void HomeScreen::OnShowing() {
  // Badges change while the player is away (progress, unlocks, completions).
  BuildCards();
}

void HomeScreen::Update() {
  // The first frame builds the grid; later ones only when the screen reappears.
  if (!built_) BuildCards();
}

void HomeScreen::BuildTabs() {
  GameManager* game = GameManager::Instance();
  // Nothing else in this class calls BuildTabs, so the game manager, tabsContent and look must be
  // in place before Initialize; otherwise the screen stays without tabs.
  if (!game || !tabsContent || !look) return;
  game->AllLevels();  // puts the levels of each category in the game's order
  Engine& engine = GetEngine();
  const auto& categories = game->Categories();
  for (std::size_t i = 0; i < categories.size(); ++i) {
    const std::string& name = categories[i].displayName;
    // The width is estimated from the length in bytes instead of measured: a name of 7 ASCII
    // letters gives 90 + 26 * 7 = 272. The layout element below gets the same value.
    const float width = 90 + 26.f * static_cast<float>(name.size());
    Button& tab = AddButton(engine, *look, tabsContent->Object(), "tab_" + std::to_string(i),
                            {0, 0.5f}, {0, 0}, {width, kTabHeight - 20}, name, theme::kCard,
                            theme::kInk, [this, i] { ShowCategory(static_cast<int>(i)); });
    tab.Object().AddComponent<LayoutElement>().preferredWidth = width;
    tab.Object().AddComponent<ButtonSound>().soundId = "button-click";
    tabs_.push_back(&tab);
  }
}

void HomeScreen::ShowCategory(int index) {
  GameManager* game = GameManager::Instance();
  if (!game || index < 0 || index >= static_cast<int>(game->Categories().size())) return;
  // Picking the current category again keeps its cards and scroll position. Before the first build
  // the call goes through even for category 0, the initial value.
  if (index == category_ && built_) return;
  category_ = index;
  BuildCards();
  // BuildCards leaves the scroll position alone, so it is reset here, where the content changes to
  // another category, and not when OnShowing rebuilds the same one.
  if (gridScroll) gridScroll->SetVerticalNormalizedPosition(1);
}

void HomeScreen::BuildCards() {
  GameManager* game = GameManager::Instance();
  if (!game || !gridContent) return;
  // Set only once the manager and the grid are known to exist. Until then it stays false and
  // Update calls again on the next frame.
  built_ = true;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    const bool selected = static_cast<int>(i) == category_;
    if (auto* image = tabs_[i]->Object().GetComponent<Image>())
      image->SetColor(selected ? theme::kAccent : theme::kCard);
    // Looks the text up by the child name "label", so the tab's button must keep a child of that
    // name with a Text on it.
    if (SceneObject* label = tabs_[i]->Object().Find("label"))
      label->GetComponent<Text>()->SetColor(selected ? Color::White() : theme::kInk);
  }
  SceneObject& grid = gridContent->Object();
  // Counts down so that the remaining indices stay valid even if a destroyed child leaves the list
  // at once.
  for (std::size_t i = grid.ChildCount(); i-- > 0;)
    GetEngine().Destroy(grid.Child(i));
  auto& categories = game->Categories();
  // A catalogue with no categories ends here with an empty grid, since category_ starts at 0.
  if (category_ >= static_cast<int>(categories.size())) return;
  int number = 1;
  for (auto& level : categories[static_cast<std::size_t>(category_)].levels)
    AddCard(*level, number++);
}

// Expects BuildCards to have checked the game manager and gridContent, and look to be set. The
// number is the level's place in its category, counted from 1.
void HomeScreen::AddCard(LevelData& level, int number) {
  Engine& engine = GetEngine();
  GameManager* game = GameManager::Instance();
  const std::string& levelId = level.Id();
  LevelSaveData& progress = game->GetLevelSaveData(levelId);
  // A level counts as locked only while the catalogue locks it and the player has not unlocked it.
  // The three states exclude each other: completed rules out started, and the badge chain below
  // tests the lock first.
  const bool needsUnlock = level.locked && !progress.isUnlocked;
  const bool completed = progress.isCompleted;
  const bool started = !completed && game->IsLevelPlaying(levelId);

  SceneObject& card =
      AddAt(engine, gridContent->Object(), "level_" + levelId, {0, 1}, {0, 0}, kCardSize);
  Image& background = AddImage(card, look->rounded, theme::kCard);
  Button& button = card.AddComponent<Button>();
  button.targetGraphic = &background;
  // The click handler keeps this raw pointer, so the level must outlive its card. The manager is
  // looked up at click time instead of being captured.
  LevelData* data = &level;
  button.onClick += [data] {
    if (GameManager* manager = GameManager::Instance()) manager->LevelSelected(data);
  };
  card.AddComponent<ButtonSound>().soundId = "button-click";

  // The picture tile: a soft block of colour with the picture's number, greyed while locked.
  SceneObject& tile = AddAt(engine, card, "tile", {0.5f, 1}, {0, -18}, {kCardSize.x - 36, 250});
  static const Color kTiles[] = {{0.99f, 0.89f, 0.80f, 1}, {0.84f, 0.93f, 0.99f, 1},
                                 {0.88f, 0.97f, 0.86f, 1}, {0.97f, 0.87f, 0.96f, 1},
                                 {1.00f, 0.95f, 0.78f, 1}, {0.89f, 0.88f, 0.99f, 1}};
  // Colours repeat every six cards: number 8 gives (8 - 1) % 6 = 1, the second colour. Going by
  // number keeps a picture's colour the same across rebuilds as long as the order of levels holds.
  Color tint = kTiles[static_cast<std::size_t>(number - 1) % std::size(kTiles)];
  if (needsUnlock) tint = theme::kLine;
  // The decorations on the card do not take part in raycasts, so that a tap on them reaches the
  // card's button.
  AddImage(tile, look->rounded, tint).raycastTarget = false;
  SceneObject& numberText = AddStretched(engine, tile, "number");
  AddText(numberText, std::to_string(number), look->bold, theme::kDisplay,
          needsUnlock ? theme::kInkSoft : theme::kInk);

  SceneObject& name = AddAt(engine, card, "name", {0.5f, 0}, {0, 22}, {kCardSize.x - 30, 80});
  AddText(name, DisplayName(levelId), look->regular, theme::kCaption, theme::kInk);

  // Badges in the tile's top-right corner.
  if (needsUnlock) {
    SceneObject& badge = AddAt(engine, tile, "locked", {1, 1}, {-12, -12}, {170, 70});
    AddImage(badge, look->pill, theme::kInk).raycastTarget = false;
    SceneObject& lock = AddAt(engine, badge, "icon", {0, 0.5f}, {14, 0}, {44, 44});
    AddImage(lock, look->Icon(Icon::Lock), Color::White()).raycastTarget = false;
    SceneObject& price = AddStretched(engine, badge, "price");
    price.GetComponent<RectTransform>()->SetOffsetMin({50, 0});
    AddText(price, std::to_string(level.coinsToUnlock), look->bold, theme::kCaption,
            Color::White());
  } else if (completed) {
    SceneObject& badge = AddAt(engine, tile, "done", {1, 1}, {-12, -12}, {72, 72});
    AddImage(badge, look->Icon(Icon::Done), Color::White()).raycastTarget = false;
  } else if (started) {
    SceneObject& badge = AddAt(engine, tile, "started", {1, 1}, {-12, -12}, {72, 72});
    AddImage(badge, look->circle, theme::kAccent).raycastTarget = false;
    SceneObject& icon = AddAt(engine, badge, "icon", {0.5f, 0.5f}, {0, 0}, {44, 44});
    AddImage(icon, look->Icon(Icon::MyWorks), Color::White()).raycastTarget = false;
  }
}

}  // namespace tintaro::app
