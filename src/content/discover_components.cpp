/*
 * Supplies the template builder with the two component kinds of the Discover screen. Building a
 * featured level resolves its settings to a category and level index, checks them against the
 * catalogue, then stores them with the level's id on the object and wires its button. A tap passes
 * the indexes to the game manager, while DiscoverShownLevelIds later walks the built objects to
 * collect the ids. The game manager must therefore exist before a featured level is built.
 */
#include "content/discover_components.h"

#include "coloring/discover_screen.h"
#include "coloring/game_manager.h"
#include "coloring/level_button_manager.h"
#include "coloring/level_data.h"
#include "content/template_builder.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

// Walks depth first, a parent before its children. An inactive object hides its whole subtree, and
// a level featured twice is listed twice.
void CollectFeatured(SceneObject& object, std::vector<std::string>& ids) {
  if (!object.ActiveSelf()) return;
  if (FeaturedLevel* featured = object.GetComponent<FeaturedLevel>())
    if (!featured->levelId.empty()) ids.push_back(featured->levelId);
  for (std::size_t i = 0; i < object.ChildCount(); ++i)
    CollectFeatured(object.Child(i), ids);
}

}  // namespace

void FeaturedLevel::OnClick() {
  if (!GameManager::Exists()) {
    Log::Error("GameManager reference is missing!");
    return;
  }
  GameManager::Instance()->SimulateLevelClick(categoryIndex, levelIndex);
}

std::optional<std::pair<int, int>> LevelOfTheDay(GameManager& gameManager,
                                                 std::chrono::system_clock::time_point now,
                                                 int offsetDays) {
  // The catalogue is flattened so that each level has the same weight, whatever the size of its
  // category. Categories of 2 and 3 levels give (0,0), (0,1), (1,0), (1,1), (1,2), and day number
  // 7 picks position 2, which is (1,0). The pick depends on the level count, so a catalogue of
  // another size can show another picture on the same day.
  std::vector<std::pair<int, int>> all;
  std::vector<CategoryData>& categories = gameManager.Categories();
  for (std::size_t c = 0; c < categories.size(); ++c)
    for (std::size_t l = 0; l < categories[c].levels.size(); ++l)
      all.emplace_back(static_cast<int>(c), static_cast<int>(l));
  if (all.empty()) return std::nullopt;
  const auto days = std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
  const auto count = static_cast<long long>(all.size());
  // The remainder of a negative number is negative in C++, hence the second step: -3 with 10
  // levels gives -3, then 7.
  const long long index = ((days + offsetDays) % count + count) % count;
  return all[static_cast<std::size_t>(index)];
}

void RegisterDiscoverComponents(TemplateComponents& components, ShowFeaturedLevel show) {
  components.Register("DiscoverScreen",
                      [](SceneObject& object, const JsonValue& settings, std::string&) {
                        object.AddComponent<DiscoverScreen>().id =
                            settings.Has("id") ? settings["id"].AsString() : "discover";
                        return true;
                      });
  // The builder keeps its own copy of show, since it can run after this function has returned.
  // Returning false with an error text rejects the settings.
  components.Register("FeaturedLevel", [show](SceneObject& object, const JsonValue& settings,
                                              std::string& error) {
    if (!GameManager::Exists()) {
      error = "no game manager to feature levels from";
      return false;
    }
    GameManager& game = *GameManager::Instance();
    int category = 0, level = 0;
    if (settings["pick"].AsString() == "today") {
      // An offset of -1 gives yesterday's picture and 1 tomorrow's; both limits, -366 and 366, are
      // accepted.
      const int offset = static_cast<int>(settings["offset"].AsInt());
      if (offset < -366 || offset > 366) {
        error = "\"offset\" must be within a year";
        return false;
      }
      std::optional<std::pair<int, int>> picked =
          LevelOfTheDay(game, object.GetEngine().NowUtc(), offset);
      if (!picked) {
        error = "the catalogue has no levels";
        return false;
      }
      std::tie(category, level) = *picked;
    } else if (LevelButtonManager::ParseEntry(settings["level"].AsString(), category, level) != 0) {
      error = "\"level\" must be \"<category index>,<level index>\" or \"pick\": \"today\"";
      return false;
    }
    std::vector<CategoryData>& categories = game.Categories();
    if (category < 0 || category >= static_cast<int>(categories.size()) || level < 0 ||
        level >= static_cast<int>(categories[static_cast<std::size_t>(category)].levels.size())) {
      // Content newer than the app's catalogue: the rest of the screen still shows.
      Log::Warning("[Discover] No level " + std::to_string(category) + "," + std::to_string(level) +
                   " in this catalogue; not shown");
      // The object is switched off before it gets a FeaturedLevel, so it has no tap handler from
      // here and its id is not listed as shown.
      object.SetActive(false);
      return true;
    }
    LevelData& data =
        *categories[static_cast<std::size_t>(category)].levels[static_cast<std::size_t>(level)];
    FeaturedLevel& featured = object.AddComponent<FeaturedLevel>();
    featured.categoryIndex = category;
    featured.levelIndex = level;
    featured.levelId = data.Id();
    if (show) show(object, data);
    Button& button = object.GetOrAddComponent<Button>();
    // The handler holds a Ref and checks it on each tap, so it does nothing once the component is
    // gone.
    Ref<FeaturedLevel> ref(&featured);
    button.onClick += [ref] {
      if (FeaturedLevel* f = ref.Get()) f->OnClick();
    };
    return true;
  });
}

// A Discover screen that exists but is inactive gives an empty list too, because the walk stops at
// its root.
std::vector<std::string> DiscoverShownLevelIds(Engine& engine) {
  std::vector<std::string> ids;
  if (SceneObject* discover = engine.FindObject(DiscoverScreen::kObjectName))
    CollectFeatured(*discover, ids);
  return ids;
}

}  // namespace tintaro
