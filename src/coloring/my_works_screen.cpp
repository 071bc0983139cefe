/*
 * Keeps a vector of level pointers and the recyclable list that displays it in step. Update waits
 * until the game manager has categories, then SetupList fills the vector and builds the list
 * handler. From then on the level events edit the vector and hand it over through UpdateList.
 * Events that arrive before the handler exists are ignored, since SetupList asks the game manager
 * for the whole list.
 */
#include "coloring/my_works_screen.h"

#include <algorithm>

#include "coloring/game_manager.h"
#include "coloring/level_data.h"
#include "coloring/library_screen.h"
#include "foundation/game_event_manager.h"
#include "foundation/utilities.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

// The stored type must be exactly LevelData*: std::any_cast throws on any other, so a mismatch is
// turned into null here. A stored null pointer looks the same to the handlers, which ignore both.
LevelData* PayloadLevel(const Payload& data) {
  if (data.empty() || data[0].type() != typeid(LevelData*)) return nullptr;
  return std::any_cast<LevelData*>(data[0]);
}

}  // namespace

// Screen.
void MyWorksScreen::Initialize() {
  Screen::Initialize();
  if (listContainer) Utilities::SetGridCellSize(*listContainer);
  GameEventManager* events = GameEventManager::Instance();
  if (!events) return;
  auto add = [&](const char* eventId,
                 void (MyWorksScreen::*handler)(const std::string&, const Payload&)) {
    eventSubscriptions_.Add(*events, eventId,
                            [this, handler](const std::string& id, const Payload& data) {
                              (this->*handler)(id, data);
                            });
  };
  add(GameEventManager::LevelPlayedEvent, &MyWorksScreen::OnLevelPlayed);
  add(GameEventManager::LevelCompletedEvent, &MyWorksScreen::OnLevelCompleted);
  add(GameEventManager::LevelProgressDeletedEvent, &MyWorksScreen::OnLevelProgressDeleted);
  add(GameEventManager::LevelAddedEvent, &MyWorksScreen::OnLevelAdded);
}

// The handler is still null if the screen is shown before Update has built the list.
void MyWorksScreen::OnShowing() {
  if (listHandler) listHandler->Refresh();
}

void MyWorksScreen::Update() {
  if (InitializeFT) return;
  GameManager* gameManager = GameManager::Exists() ? GameManager::Instance() : nullptr;
  if (!gameManager || gameManager->Categories().empty()) {
    Log::Warning(LibraryScreen::kNotReadyWarning);
    return;
  }
  // Latched before the call, so Update sets the list up once, even if SetupList returns early for
  // want of a container or scroll view.
  InitializeFT = true;
  SetupList();
}

void MyWorksScreen::OnDestroy() {
  // The subscribed callbacks capture this, so they are dropped first, before the list they work on
  // goes away.
  eventSubscriptions_.Clear();
  listHandler.reset();
  Screen::OnDestroy();
}

// The list.
void MyWorksScreen::SetupList() {
  myWorksLevelDatas.clear();
  if (GameManager* gameManager = GameManager::Instance())
    gameManager->GetMyWorksLevelDatas(myWorksLevelDatas);
  // A repeated set-up reuses the handler and only replaces its data.
  if (listHandler) {
    listHandler->UpdateDataObjects(myWorksLevelDatas);
    return;
  }
  if (!listContainer || !listScrollView) return;
  listHandler = std::make_unique<RecyclableListHandler<LevelData*>>(
      myWorksLevelDatas, listItemTemplate, listContainer->RectT(), *listScrollView);
  // The game manager is looked up at each click, so the callback holds no pointer to it.
  listHandler->OnListItemClicked = [](LevelData* const& level) {
    if (GameManager* gameManager = GameManager::Instance()) gameManager->LevelSelected(level);
  };
  listHandler->Setup();
}

// Callers must have checked listHandler; there is no null test here.
void MyWorksScreen::UpdateList() {
  listHandler->UpdateDataObjects(myWorksLevelDatas);
}

// Level events.
void MyWorksScreen::OnLevelPlayed(const std::string&, const Payload& data) {
  LevelData* level = PayloadLevel(data);
  if (!listHandler || !level) return;
  // A picture is listed once, even if it were reported as started twice.
  if (std::find(myWorksLevelDatas.begin(), myWorksLevelDatas.end(), level) ==
      myWorksLevelDatas.end())
    myWorksLevelDatas.push_back(level);
  // Runs for a repeat too: with A, B listed, playing C gives A, B, C, and playing B again leaves
  // that order.
  UpdateList();
}

void MyWorksScreen::OnLevelCompleted(const std::string&, const Payload& data) {
  LevelData* level = PayloadLevel(data);
  if (!listHandler || !level) return;
  // Removing before inserting avoids a second entry: completing C in A, B, C gives C, A, B. A
  // level not yet listed simply joins at the front.
  auto found = std::find(myWorksLevelDatas.begin(), myWorksLevelDatas.end(), level);
  if (found != myWorksLevelDatas.end()) myWorksLevelDatas.erase(found);
  myWorksLevelDatas.insert(myWorksLevelDatas.begin(), level);
  UpdateList();
}

void MyWorksScreen::OnLevelProgressDeleted(const std::string&, const Payload& data) {
  LevelData* level = PayloadLevel(data);
  if (!listHandler || !level) return;
  // Erasing a level that is not listed changes nothing.
  std::erase(myWorksLevelDatas, level);
  UpdateList();
}

void MyWorksScreen::OnLevelAdded(const std::string&, const Payload& data) {
  LevelData* level = PayloadLevel(data);
  if (!listHandler || !level) return;
  std::erase(myWorksLevelDatas, level);
  myWorksLevelDatas.insert(myWorksLevelDatas.begin(), level);
  UpdateList();
}

}  // namespace tintaro
