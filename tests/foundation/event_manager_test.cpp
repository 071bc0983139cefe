/*
 * Checks an event bus that delivers payloads to the handlers registered under an id, after
 * comparing the payload with the types listed for that event. Events sent before the first frame
 * wait in order until the first Step; after it, SendEvent runs the handlers before it returns.
 * Most tests therefore call Step first, then compare what the handlers recorded with what was
 * logged.
 */
#include "foundation/event_manager.h"

#include <gtest/gtest.h>

#include "foundation/game_event_manager.h"
#include "support/scene_fixture.h"

namespace tintaro {

// Stands in for the level record; the bus only sees LevelData* values.
class LevelData {
 public:
  std::string id;
};

namespace {

using testing::SceneTest;

// A payload item keeps the exact pointer type it was given. A DerivedLevel* therefore does not
// match the expected LevelData*, although the language converts one to the other elsewhere.
class DerivedLevel : public LevelData {};

class EventManagerTest : public SceneTest {
 protected:
  // No frame has run when a test body starts, so the bus is still holding events back. A test that
  // wants immediate delivery calls Step itself.
  EventManagerTest() : bus(Create("events").AddComponent<GameEventManager>()) {}

  // Records the event ids a handler saw.
  GameEventManager::EventHandler Recorder(std::vector<std::string>& seen) {
    // The handler keeps a reference to the vector, so the vector must outlive every delivery to
    // this handler.
    return [&seen](const std::string& id, const Payload&) { seen.push_back(id); };
  }

  GameEventManager& bus;
};

TEST_F(EventManagerTest, PayloadChecksLogAndDropTheEvent) {
  LevelData level{"l1"};
  DerivedLevel derived;
  struct Case {
    const char* what;
    const char* eventId;
    Payload data;
    // "count" and "type" are tags that choose between the two message beginnings below.
    const char* error;  // null: delivered
  };
  const std::string count =
      "[EventManager] Number of data items does not match number of types the event is "
      "expecting, eventId: ";
  const std::string mismatch = "[EventManager] Mismatched data type for event, eventId: ";
  // The third case fails on the number of items: it sends two where LevelCompleted takes one. An
  // empty std::any reports the type void, so it counts as an item but never matches bool. A null
  // LevelData* passes because the check looks at the type, not the value.
  const Case cases[] = {
      {"no payload where a bool is expected", "LevelLoadFinished", {}, "count"},
      {"a string where a level is expected", "LevelPlayed", {std::string("l1")}, "type"},
      {"a derived level pointer", "LevelCompleted", {static_cast<LevelData*>(nullptr), 1}, "count"},
      {"a derived type does not match", "LevelUnlocked", {&derived}, "type"},
      {"an int is not a bool", "LevelLoadFinished", {1}, "type"},
      {"an empty slot", "LevelLoadFinished", {std::any()}, "type"},
      {"a level", "LevelPlayed", {&level}, nullptr},
      {"a null level pointer", "LevelProgressDeleted", {static_cast<LevelData*>(nullptr)}, nullptr},
      {"a bool", "LevelLoadFinished", {true}, nullptr},
      {"nothing for LevelLoading", "LevelLoading", {}, nullptr},
  };
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case compares the complete list of errors, so messages of the previous case must be
    // gone.
    log.Clear();
    std::vector<std::string> seen;
    auto handle = bus.RegisterEventHandler(c.eventId, Recorder(seen));
    bus.SendEvent(c.eventId, c.data);
    if (c.error) {
      EXPECT_TRUE(seen.empty());
      std::string expected = (std::string(c.error) == "count" ? count : mismatch) + c.eventId;
      EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{expected});
    } else {
      EXPECT_EQ(seen, std::vector<std::string>{c.eventId});
      EXPECT_TRUE(log.Messages().empty());
    }
    // The vector seen ends with this pass while several cases share an id. A handler left
    // registered would write to a destroyed vector in a later case.
    bus.UnRegisterEventHandler(c.eventId, handle);
  }
}

TEST_F(EventManagerTest, UnknownIdWithAHandlerLogsAndIdWithoutHandlersIsDroppedSilently) {
  Step();
  // Without handlers the id and payload are not reported at all, even though both are wrong here.
  bus.SendEvent("Nobody", {std::string("wrong")});
  EXPECT_TRUE(log.Messages().empty());
  std::vector<std::string> seen;
  bus.RegisterEventHandler("Nobody", Recorder(seen));
  bus.SendEvent("Nobody", {});
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{
                "[EventManager] Event Id does not exists in the data types dictionary, eventId: "
                "Nobody"});
}

TEST_F(EventManagerTest, EventsBeforeTheFirstFrameAreHeldBackAndDeliveredInOrder) {
  std::vector<std::string> early;
  bus.RegisterEventHandler("LevelLoading", Recorder(early));
  bus.SendEvent("LevelLoading");
  bus.SendEvent("LevelLoadFinished", {true});  // no handler yet: held back all the same
  LevelData level{"x"};
  bus.SendEvent("LevelCompleted", {&level});  // no handler by the first step: dropped then
  std::vector<std::string> late;
  bus.RegisterEventHandler("LevelLoading", Recorder(late));
  bus.RegisterEventHandler("LevelLoadFinished", Recorder(late));
  // Sent after the handler registered, this one joins the queue behind the earlier true, which is
  // why late lists LevelLoadFinished twice.
  bus.SendEvent("LevelLoadFinished", {false});
  EXPECT_TRUE(early.empty());
  EXPECT_TRUE(late.empty());
  Step();
  EXPECT_EQ(early, std::vector<std::string>{"LevelLoading"});
  // A handler registered before the first step receives what was sent before it registered.
  EXPECT_EQ(late,
            (std::vector<std::string>{"LevelLoading", "LevelLoadFinished", "LevelLoadFinished"}));
  // The LevelCompleted event that found no handler was dropped without an error.
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  // From now on delivery is synchronous.
  bus.SendEvent("LevelLoading");
  // One call came from the queue during Step and one from the send just above, with no frame in
  // between.
  EXPECT_EQ(early.size(), 2u);
}

TEST_F(EventManagerTest, HandlersReceiveTheSendersPayloadAndRunPerRegistration) {
  Step();
  LevelData level{"lvl"};
  Payload data{&level};
  const Payload* received = nullptr;
  int calls = 0;
  auto handler = [&](const std::string&, const Payload& d) {
    received = &d;
    ++calls;
  };
  // The same function registered twice gives two separate registrations, each with its own handle.
  // Two calls come from the first send; after one handle is removed the next send adds one, making
  // 3.
  auto first = bus.RegisterEventHandler("LevelCompleted", handler);
  bus.RegisterEventHandler("LevelCompleted", handler);
  bus.SendEvent("LevelCompleted", data);
  EXPECT_EQ(calls, 2);
  // Comparing addresses shows that handlers get the sender's own payload and not a copy.
  EXPECT_EQ(received, &data);
  bus.UnRegisterEventHandler("LevelCompleted", first);
  bus.SendEvent("LevelCompleted", data);
  EXPECT_EQ(calls, 3);
  bus.UnRegisterEventHandler("NeverRegistered", first);  // no list: nothing happens
}

TEST_F(EventManagerTest, AHandlerAddedDuringDeliveryRunsInTheSameDelivery) {
  Step();
  std::vector<std::string> order;
  bus.RegisterEventHandler("LevelLoading", [&](const std::string&, const Payload&) {
    order.push_back("first");
    // Only the first call registers another handler; without this check every later send would add
    // one more.
    if (order.size() == 1)
      bus.RegisterEventHandler(
          "LevelLoading", [&](const std::string&, const Payload&) { order.push_back("added"); });
  });
  bus.SendEvent("LevelLoading");
  EXPECT_EQ(order, (std::vector<std::string>{"first", "added"}));
}

TEST_F(EventManagerTest, AHandlerThatUnregistersItselfDuringDeliveryLetsTheNextOneRun) {
  Step();
  std::vector<std::string> order;
  // The lambdas capture these by reference and read them only when they run. By then the
  // registration has returned and stored the real handle.
  GameEventManager::HandlerHandle self = 0, other = 0;
  self = bus.RegisterEventHandler("LevelLoading", [&](const std::string&, const Payload&) {
    order.push_back("self");
    bus.UnRegisterEventHandler("LevelLoading", self);
  });
  bus.RegisterEventHandler("LevelLoading",
                           [&](const std::string&, const Payload&) { order.push_back("next"); });
  other = bus.RegisterEventHandler("LevelLoading", [&](const std::string&, const Payload&) {
    order.push_back("leaves and sends");
    bus.UnRegisterEventHandler("LevelLoading", other);
    bus.SendEvent("LevelLoadFinished", {true});  // a nested delivery on another id
  });
  // This handler comes after two that remove themselves, so it would show if a removal made
  // delivery skip a neighbour.
  std::vector<std::string> last;
  bus.RegisterEventHandler("LevelLoading", Recorder(last));
  // Writing into the same vector as the outer handlers places the nested delivery in their
  // sequence.
  bus.RegisterEventHandler("LevelLoadFinished", Recorder(order));
  bus.SendEvent("LevelLoading");
  EXPECT_EQ(order,
            (std::vector<std::string>{"self", "next", "leaves and sends", "LevelLoadFinished"}));
  EXPECT_EQ(last, std::vector<std::string>{"LevelLoading"});
  order.clear();
  bus.SendEvent("LevelLoading");
  // Both handlers that removed themselves are gone, so no nested event is sent this time either.
  EXPECT_EQ(order, std::vector<std::string>{"next"});
  EXPECT_EQ(last.size(), 2u);
}

// Works without the fixture because registering and sending must happen while the build scope is
// still open.
TEST(GameEventManagerStartUp, ABusReachedBeforeItsCreationStepChecksAndHoldsBackEvents) {
  testing::LogCapture log;
  Engine engine;
  std::vector<std::string> seen;
  {
    Engine::BuildScope build(engine);
    engine.CreateObject("events").AddComponent<GameEventManager>();
    // Another manager's creation step, running first, finds the bus by a scene search.
    GameEventManager* bus = GameEventManager::Instance();
    ASSERT_NE(bus, nullptr);
    bus->RegisterEventHandler("LevelLoadFinished",
                              [&](const std::string& id, const Payload&) { seen.push_back(id); });
    bus->SendEvent("LevelLoadFinished", {true});
  }
  // The event passed the type check, so the types are known this early. Closing the scope does not
  // deliver it; the first frame does.
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
  EXPECT_TRUE(seen.empty());
  engine.Step(1.0 / 60);
  EXPECT_EQ(seen, std::vector<std::string>{"LevelLoadFinished"});
}

TEST_F(EventManagerTest, TheGameBusIsASingletonWithSevenEvents) {
  EXPECT_EQ(GameEventManager::Instance(), &bus);
  auto types = bus.GetEventDataTypes();
  EXPECT_EQ(types.size(), 7u);
  EXPECT_TRUE(types.at(GameEventManager::LevelLoadingEvent).empty());
  // The table holds pointers to type_info. They are dereferenced because the language does not
  // promise one address per type, only that equal types compare equal.
  EXPECT_EQ(*types.at(GameEventManager::LevelLoadFinishedEvent).at(0), typeid(bool));
  for (const char* id : {GameEventManager::LevelPlayedEvent, GameEventManager::LevelCompletedEvent,
                         GameEventManager::LevelProgressDeletedEvent,
                         GameEventManager::LevelUnlockedEvent, GameEventManager::LevelAddedEvent})
    EXPECT_EQ(*types.at(id).at(0), typeid(LevelData*)) << id;
}

}  // namespace
}  // namespace tintaro
