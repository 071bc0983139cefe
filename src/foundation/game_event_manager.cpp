/*
 * Lists the payload types that the bus checks for each level event, and remembers one owner's
 * registrations so they can be removed together.
 */
#include "foundation/game_event_manager.h"

namespace tintaro {

GameEventManager::EventDataTypes GameEventManager::GetEventDataTypes() const {
  // The check compares exact types, so a sender must pass a LevelData*; a const LevelData* is
  // rejected.
  const std::type_info* level = &typeid(LevelData*);
  return {
      {LevelLoadingEvent, {}},
      {LevelLoadFinishedEvent, {&typeid(bool)}},
      {LevelPlayedEvent, {level}},
      {LevelCompletedEvent, {level}},
      {LevelProgressDeletedEvent, {level}},
      {LevelUnlockedEvent, {level}},
      {LevelAddedEvent, {level}},
  };
}

void GameEventSubscriptions::Add(GameEventManager& events, const std::string& eventId,
                                 GameEventManager::EventHandler handler) {
  handles_.emplace_back(eventId, events.RegisterEventHandler(eventId, std::move(handler)));
}

void GameEventSubscriptions::Clear() {
  // When the bus is already gone there is nothing to unregister from, and the handles are just
  // forgotten.
  if (!handles_.empty() && GameEventManager::Exists()) {
    GameEventManager* events = GameEventManager::Instance();
    for (const auto& [eventId, handle] : handles_)
      events->UnRegisterEventHandler(eventId, handle);
  }
  handles_.clear();
}

}  // namespace tintaro
