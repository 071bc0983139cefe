// The component kinds the Discover screen's template uses: "DiscoverScreen" (the sub-screen the
// main screen finds by name) and "FeaturedLevel" (one picture of the catalogue, shown as a
// thumbnail that opens it, like a level shortcut button). A featured level is either named by
// "level": "<category index>,<level index>" or picked by date with "pick": "today" (plus an
// optional "offset" in days): the same picture for every player on a given UTC day.
// Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace tintaro {

class GameManager;
class LevelData;
class TemplateComponents;

class FeaturedLevel : public Component {
 public:
  int categoryIndex = 0;
  int levelIndex = 0;
  std::string levelId;

  // Opens the level as a library tap does.
  void OnClick();
};

// The picture of the day: (category index, level index) over every level of the catalogue in
// catalogue order, by the number of whole UTC days since 1970-01-01 plus `offsetDays`; none for an
// empty catalogue.
std::optional<std::pair<int, int>> LevelOfTheDay(GameManager& gameManager,
                                                 std::chrono::system_clock::time_point now,
                                                 int offsetDays = 0);

// Shows a featured level on its object (the app's thumbnail cell); called once per FeaturedLevel.
using ShowFeaturedLevel = std::function<void(SceneObject& object, LevelData& level)>;
void RegisterDiscoverComponents(TemplateComponents& components, ShowFeaturedLevel show);

// The ids of the levels the Discover screen shows, in hierarchy order (empty while it is absent).
std::vector<std::string> DiscoverShownLevelIds(Engine& engine);

}  // namespace tintaro
