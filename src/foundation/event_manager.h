// The event bus: listeners register handlers under an event id, senders send an id with a payload
// array, and every payload is checked against the bus's table of expected types before delivery.
// Events sent before the bus's first frame step are held back and delivered on that step, so
// listeners that register during start-up miss nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/singleton_component.h"
#include "platform/payload.h"

namespace tintaro {

// The payload table and the handler lists of one bus, apart from its scene component.
class EventDispatcher {
 public:
  using EventHandler = std::function<void(const std::string& eventId, const Payload& data)>;
  // Identifies one registration; the same function registered twice has two handles.
  using HandlerHandle = std::uint64_t;
  // Event id to the exact types of its payload, in order.
  using EventDataTypes = std::map<std::string, std::vector<const std::type_info*>>;

  struct EarlyEvent {
    std::string eventId;
    Payload data;
  };

  void SetEventDataTypes(EventDataTypes types) { eventDataTypes_ = std::move(types); }
  HandlerHandle RegisterEventHandler(const std::string& eventId, EventHandler eventHandler);
  // Removes that registration; nothing happens when it is not registered under `eventId`.
  void UnRegisterEventHandler(const std::string& eventId, HandlerHandle handle);
  void SendEvent(const std::string& eventId, const Payload& data);
  // Ends the hold-back: delivers every held-back event in sending order. Runs once.
  void StartUpdateLoop();

  bool UpdateLoopStarted() const { return updateLoopStarted_; }
  const std::vector<EarlyEvent>& EarlyEvents() const { return earlyEvents_; }

 private:
  struct Registration {
    HandlerHandle handle;
    EventHandler function;
  };
  bool Check(const std::string& eventId, const Payload& data) const;

  EventDataTypes eventDataTypes_;
  // std::map keeps each list in place while handlers register for other ids during a delivery.
  std::map<std::string, std::vector<Registration>> eventHandlers_;
  std::vector<EarlyEvent> earlyEvents_;
  bool updateLoopStarted_ = false;
  int delivering_ = 0;  // deliveries under way (a handler may send another event)
  HandlerHandle nextHandle_ = 1;
};

template <typename T>
class EventManager : public SingletonComponent<T> {
 public:
  using EventHandler = EventDispatcher::EventHandler;
  using HandlerHandle = EventDispatcher::HandlerHandle;
  using EventDataTypes = EventDispatcher::EventDataTypes;
  using EarlyEvent = EventDispatcher::EarlyEvent;

  // Appends a handler (the same function may be registered twice and then runs twice).
  HandlerHandle RegisterEventHandler(const std::string& eventId, EventHandler eventHandler) {
    return dispatcher_.RegisterEventHandler(eventId, std::move(eventHandler));
  }
  void UnRegisterEventHandler(const std::string& eventId, HandlerHandle handle) {
    dispatcher_.UnRegisterEventHandler(eventId, handle);
  }
  // Delivers at once to the id's handlers, or holds the event back before the first frame step
  // (it then reaches the handlers registered by that step). After the first step, an id without
  // a handler is dropped without a check.
  void SendEvent(const std::string& eventId, const Payload& data = {}) {
    LoadEventDataTypes();
    dispatcher_.SendEvent(eventId, data);
  }
  // The payload table.
  virtual EventDataTypes GetEventDataTypes() const = 0;

 protected:
  void Awake() override {
    SingletonComponent<T>::Awake();
    LoadEventDataTypes();
  }
  void Update() override {
    if (!dispatcher_.UpdateLoopStarted()) dispatcher_.StartUpdateLoop();
  }

 private:
  // The table is read once; also on a send that comes (through a scene search) before Awake.
  void LoadEventDataTypes() {
    if (typesLoaded_) return;
    typesLoaded_ = true;
    dispatcher_.SetEventDataTypes(GetEventDataTypes());
  }

  EventDispatcher dispatcher_;
  bool typesLoaded_ = false;
};

}  // namespace tintaro
