// My Works: the player's completed and started pictures in a thumbnail grid (and the pictures
// the player made, from the moment they are made), completed ones first, kept in step with the
// level events (a started picture joins at the end, a completed one moves to the front, a deleted
// one leaves). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/game_event_manager.h"
#include "foundation/recyclable_list_handler.h"
#include "foundation/screen.h"

namespace tintaro {

class GridLayoutGroup;
class LevelData;
class ScrollRect;

class MyWorksScreen : public Screen {
 public:
  // Authored.
  std::string listItemTemplate;  // engine template whose root carries a LevelListItem
  GridLayoutGroup* listContainer = nullptr;
  ScrollRect* listScrollView = nullptr;

  // State.
  bool InitializeFT = false;
  std::vector<LevelData*> myWorksLevelDatas;
  std::unique_ptr<RecyclableListHandler<LevelData*>> listHandler;

  // Screen.
  void Initialize() override;

  // Level event handlers.
  void OnLevelPlayed(const std::string& eventId, const Payload& data);
  void OnLevelCompleted(const std::string& eventId, const Payload& data);
  void OnLevelProgressDeleted(const std::string& eventId, const Payload& data);
  // A picture the player made joins at the front.
  void OnLevelAdded(const std::string& eventId, const Payload& data);

 protected:
  void OnShowing() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetupList();
  void UpdateList();

  GameEventSubscriptions eventSubscriptions_;
};

}  // namespace tintaro
