// The app's event bus of level events, sent by the game manager to the screens that show levels.
// Payloads: "LevelLoadFinished" carries a bool (success); the four level events carry the level as
// a LevelData*; "LevelLoading" carries nothing. Main thread only.
#pragma once

#include "foundation/event_manager.h"

namespace tintaro {

class LevelData;

class GameEventManager : public EventManager<GameEventManager> {
 public:
  static constexpr const char* LevelLoadingEvent = "LevelLoading";
  static constexpr const char* LevelLoadFinishedEvent = "LevelLoadFinished";
  static constexpr const char* LevelPlayedEvent = "LevelPlayed";
  static constexpr const char* LevelCompletedEvent = "LevelCompleted";
  static constexpr const char* LevelProgressDeletedEvent = "LevelProgressDeleted";
  static constexpr const char* LevelUnlockedEvent = "LevelUnlocked";
  // A level joined the catalogue while the game runs (a picture the player made); [LevelData*].
  static constexpr const char* LevelAddedEvent = "LevelAdded";

  EventDataTypes GetEventDataTypes() const override;
};

// The handlers one owner registered on the bus, given back together by Clear() (or when the
// object goes) while the bus still exists: a screen may outlive the bus or the other way round.
class GameEventSubscriptions {
 public:
  GameEventSubscriptions() = default;
  ~GameEventSubscriptions() { Clear(); }
  GameEventSubscriptions(const GameEventSubscriptions&) = delete;
  GameEventSubscriptions& operator=(const GameEventSubscriptions&) = delete;

  void Add(GameEventManager& events, const std::string& eventId,
           GameEventManager::EventHandler handler);
  void Clear();

 private:
  std::vector<std::pair<std::string, GameEventManager::HandlerHandle>> handles_;
};

}  // namespace tintaro
