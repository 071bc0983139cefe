#include "foundation/event_manager.h"

#include <algorithm>

#include "platform/log.h"

namespace tintaro {

EventDispatcher::HandlerHandle EventDispatcher::RegisterEventHandler(const std::string& eventId,
                                                                     EventHandler eventHandler) {
  HandlerHandle handle = nextHandle_++;
  eventHandlers_[eventId].push_back({handle, std::move(eventHandler)});
  return handle;
}

void EventDispatcher::UnRegisterEventHandler(const std::string& eventId, HandlerHandle handle) {
  auto list = eventHandlers_.find(eventId);
  if (list == eventHandlers_.end()) return;
  auto& handlers = list->second;
  auto found = std::find_if(handlers.begin(), handlers.end(),
                            [handle](const Registration& r) { return r.handle == handle; });
  if (found == handlers.end()) return;
  if (delivering_ > 0) {
    // A delivery walks this list by index: erasing would shift the next handler into the slot
    // just run, and it would be skipped. The empty slot is dropped once the delivery ends.
    found->function = nullptr;
    found->handle = 0;
    return;
  }
  handlers.erase(found);
}

void EventDispatcher::SendEvent(const std::string& eventId, const Payload& data) {
  auto list = eventHandlers_.find(eventId);
  if (!updateLoopStarted_) {
    // Held back whether or not the id has a handler yet: a listener that registers before the
    // first frame step still receives it. Checked now when there is a handler to check for, and
    // again on delivery.
    if (list != eventHandlers_.end() && !Check(eventId, data)) return;
    earlyEvents_.push_back({eventId, data});
    return;
  }
  if (list == eventHandlers_.end()) return;
  if (!Check(eventId, data)) return;
  // The length is read before each call, so handlers added during the delivery run too. The
  // function is copied out because a handler may change the list; handlers removed meanwhile
  // leave an empty slot until the outermost delivery ends.
  std::vector<Registration>& handlers = list->second;
  ++delivering_;
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    EventHandler function = handlers[i].function;
    if (function) function(eventId, data);
  }
  if (--delivering_ == 0)
    for (auto& [id, registrations] : eventHandlers_)
      std::erase_if(registrations, [](const Registration& r) { return r.handle == 0; });
}

void EventDispatcher::StartUpdateLoop() {
  if (updateLoopStarted_) return;
  updateLoopStarted_ = true;
  std::vector<EarlyEvent> early = std::move(earlyEvents_);
  earlyEvents_.clear();
  for (const EarlyEvent& event : early)
    SendEvent(event.eventId, event.data);
}

bool EventDispatcher::Check(const std::string& eventId, const Payload& data) const {
  auto types = eventDataTypes_.find(eventId);
  if (types == eventDataTypes_.end()) {
    Log::Error("[EventManager] Event Id does not exists in the data types dictionary, eventId: " +
               eventId);
    return false;
  }
  if (types->second.size() != data.size()) {
    Log::Error(
        "[EventManager] Number of data items does not match number of types the event is "
        "expecting, eventId: " +
        eventId);
    return false;
  }
  // An empty slot has no run-time type and matches nothing; a null pointer of the right type
  // (a LevelData* that is null) matches its type.
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i].type() != *types->second[i]) {
      Log::Error("[EventManager] Mismatched data type for event, eventId: " + eventId);
      return false;
    }
  }
  return true;
}

}  // namespace tintaro
