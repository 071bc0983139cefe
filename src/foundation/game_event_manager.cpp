#include "foundation/game_event_manager.h"

namespace tintaro {

GameEventManager::EventDataTypes GameEventManager::GetEventDataTypes() const {
  const std::type_info* level = &typeid(LevelData*);
  return {
      {LevelLoadingEvent, {}},
      {LevelLoadFinishedEvent, {&typeid(bool)}},
      {LevelPlayedEvent, {level}},
      {LevelCompletedEvent, {level}},
      {LevelProgressDeletedEvent, {level}},
      {LevelUnlockedEvent, {level}},
  };
}

}  // namespace tintaro
