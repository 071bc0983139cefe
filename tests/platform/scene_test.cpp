/*
 * Fixes the life cycle of objects and components by recording each hook a component receives into
 * one journal and comparing the exact sequence. A test builds a small scene, empties the journal,
 * makes one change or runs some frames, and takes what was written. The cases cover frame order,
 * activation, destruction, scene loads, templates, reparenting, pausing and time, and the last
 * ones cover component lookups by base class and interface.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scene_fixture.h"

namespace tintaro {
namespace {

using testing::SceneTest;

// Records every hook it gets, tagged with its own name, into a shared journal.
class Recorder : public Component {
 public:
  // Keeps a reference to the journal, which must therefore outlive the recorder, its destruction
  // hooks included.
  Recorder(std::vector<std::string>& journal, std::string tag)
      : journal_(journal), tag_(std::move(tag)) {}
  // Each runs after its hook has been noted, so what it writes follows that entry. Adding a
  // component to an active object runs Awake before the add returns, so onAwake can be set in time
  // only where creation steps are put off, as in a scene builder.
  std::function<void()> onAwake, onUpdate;

 protected:
  void Awake() override {
    Note("Awake");
    if (onAwake) onAwake();
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  // One hook serves both directions; two names keep them apart in the journal.
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }

 private:
  void Note(const std::string& hook) { journal_.push_back(tag_ + "." + hook); }
  std::vector<std::string>& journal_;
  std::string tag_;
};

class SceneModelTest : public SceneTest {
 protected:
  // Recorders write into the journal until their destruction step: shut down before it goes.
  ~SceneModelTest() override { engine.Shutdown(); }
  Recorder& AddRecorder(SceneObject& object, std::string tag) {
    return object.AddComponent<Recorder>(journal, std::move(tag));
  }
  // Empties the journal as it returns it, so the next comparison sees only what happened since.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
  std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

// The recorder destroys its own object in its first Update: a component marked for destruction gets
// no further per-frame steps, and its destruction steps run at the very end of the frame.
TEST_F(SceneModelTest, FrameRunsStagesInDocumentedOrder) {
  SceneObject& object = Create("object");
  Recorder& recorder = AddRecorder(object, "c");
  // Registered out of order on purpose: the expected journal shows that the stage decides the
  // order, not the registration.
  for (FrameStage stage : {FrameStage::Render, FrameStage::Input, FrameStage::Meshes,
                           FrameStage::EventDispatch, FrameStage::Layout}) {
    // Indexed by the stage's numeric value, so this list must follow the order of the enum.
    static const char* names[] = {"Input", "EventDispatch", "Layout", "Meshes", "Render"};
    // The stage is captured by value because the loop variable changes; the names are static and
    // need no capture.
    engine.AddHook(stage, [this, stage] { journal.push_back(names[static_cast<int>(stage)]); });
  }
  struct Probe : Component {
    Journal* journal;
    // Called by hand, since the journal pointer is set only after the component has been added.
    void Begin() {
      StartRoutine([](Journal* j) -> Routine {
        co_await NextFrame();
        j->push_back("routine.NextFrame");
        co_await EndOfFrame();
        j->push_back("routine.EndOfFrame");
      }(journal));
    }
  };
  Probe& probe = Create("probe").AddComponent<Probe>();
  probe.journal = &journal;
  probe.Begin();
  recorder.onUpdate = [&] { engine.Destroy(object); };
  // Drops the entries from creating the recorder, so the comparison covers one frame alone.
  Take();

  Step();
  // A routine waiting for the next frame resumes after the updates but before layout, so what it
  // changes is still laid out and drawn in that frame. One waiting for the frame's end comes after
  // rendering, yet before marked objects are destroyed.
  EXPECT_EQ(Take(),
            (Journal{"Input", "EventDispatch", "c.Start", "c.Update", "routine.NextFrame", "Layout",
                     "Meshes", "Render", "routine.EndOfFrame", "c.OnDisable", "c.OnDestroy"}));
}

TEST_F(SceneModelTest, CreationStepsRunAfterTheWholeSceneIsBuilt) {
  engine.RegisterScene("main", [this](Engine& e) {
    SceneObject& a = e.CreateObject("a");
    // The callback is attached after the recorder was added and is still in time, because the
    // creation steps wait until the builder has returned.
    AddRecorder(a, "a").onAwake = [&e, this] {
      // Everything built by the same builder already exists during the first Awake.
      journal.push_back(e.FindObject("b") ? "b exists" : "b missing");
    };
    SceneObject& b = e.CreateObject("b");
    AddRecorder(b, "b");
    journal.push_back("built");
  });
  ASSERT_TRUE(engine.LoadScene("main"));
  // Awake and OnEnable run as a pair for one component before the next component gets its Awake.
  EXPECT_EQ(Take(),
            (Journal{"built", "a.Awake", "b exists", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  Step();
  // Per-frame hooks go phase by phase instead: both Starts, then both Updates, then both
  // LateUpdates.
  EXPECT_EQ(Take(), (Journal{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate",
                             "b.LateUpdate"}));
}

TEST_F(SceneModelTest, InactiveObjectsAwakeOnFirstActivation) {
  SceneObject& parent = Create("parent");
  parent.SetActive(false);
  SceneObject& child = parent.CreateChild("child");
  AddRecorder(child, "child");
  // ActiveSelf is the object's own flag and stays true; ActiveInHierarchy also needs the parents
  // to be active.
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());
  Step();
  EXPECT_TRUE(Take().empty());

  parent.SetActive(true);
  // Activation runs the creation steps at once, without a frame; Start still waits for the next
  // step.
  EXPECT_EQ(Take(), (Journal{"child.Awake", "child.OnEnable"}));
  Step();
  EXPECT_EQ(Take(), (Journal{"child.Start", "child.Update", "child.LateUpdate"}));

  parent.SetActive(false);
  parent.SetActive(true);
  // A second activation brings neither Awake nor another Start, only the enable and disable hooks.
  EXPECT_EQ(Take(), (Journal{"child.OnDisable", "child.OnEnable"}));
}

TEST_F(SceneModelTest, StartRunsOnceBeforeTheFirstUpdateEvenAfterReenabling) {
  SceneObject& object = Create("object");
  Recorder& recorder = AddRecorder(object, "c");
  // Disabled before its first frame, so the step below passes without calling Start.
  recorder.SetEnabled(false);
  Step();
  recorder.SetEnabled(true);
  Take();
  Step(2);
  // Start is still owed after the disabled frame, and is paid once, in the first of the two
  // frames.
  EXPECT_EQ(Take(), (Journal{"c.Start", "c.Update", "c.LateUpdate", "c.Update", "c.LateUpdate"}));
  recorder.SetEnabled(false);
  recorder.SetEnabled(true);
  Step();
  EXPECT_EQ(Take(), (Journal{"c.OnDisable", "c.OnEnable", "c.Update", "c.LateUpdate"}));
}

// A destruction step that adds a component to its own dying object (a layout asking for its
// rect) gets that component torn down too, instead of leaving it registered after it was freed.
TEST_F(SceneModelTest, AComponentAddedWhileItsObjectIsDestroyedIsTornDownWithIt) {
  struct Adder : Component {
    std::vector<std::string>* journal = nullptr;
    void OnDisable() override {
      // Null until the test arms it, so the hook adds nothing before the destruction under test.
      if (!journal) return;
      Recorder& late = Object().AddComponent<Recorder>(*journal, "late");
      (void)late;
    }
  };
  SceneObject& object = Create("object");
  Adder& adder = object.AddComponent<Adder>();
  Step();
  adder.journal = &journal;
  Take();
  engine.Destroy(object);
  Step();
  const Journal seen = Take();
  // Looks for this one entry only; where the late component's teardown falls among the other hooks
  // is left open.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "late.OnDestroy"), seen.end());
  Step(3);  // nothing registered is left pointing at the freed object
  EXPECT_EQ(engine.FindFirst<Recorder>(), nullptr);
}

TEST_F(SceneModelTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  SceneObject& parent = Create("parent");
  SceneObject& child = parent.CreateChild("child");
  AddRecorder(parent, "parent");
  AddRecorder(child, "child");
  // A handle that does not keep its object alive: it tests true while the object is in memory and
  // false once it is freed.
  Ref<SceneObject> childRef(&child);
  Step();
  Take();

  engine.Destroy(parent);
  // Marked at once: searches no longer see it, but it is still in memory.
  EXPECT_EQ(engine.FindObject("child"), nullptr);
  EXPECT_EQ(engine.FindFirst<Recorder>(), nullptr);
  EXPECT_TRUE(childRef);
  Step();
  // Children are torn down before their parent, and neither gets an Update in this frame because
  // both were marked before it began.
  EXPECT_EQ(Take(), (Journal{"child.OnDisable", "child.OnDestroy", "parent.OnDisable",
                             "parent.OnDestroy"}));
  EXPECT_FALSE(childRef);
  EXPECT_EQ(engine.RootCount(), 0u);
}

TEST_F(SceneModelTest, DestroyingOneComponentKeepsItsObject) {
  SceneObject& object = Create("object");
  Recorder& a = AddRecorder(object, "a");
  AddRecorder(object, "b");
  Step();
  Take();
  engine.Destroy(a);
  Step();
  // The marked component is skipped by the frame, and its destruction steps follow once the other
  // component has had its turn.
  EXPECT_EQ(Take(), (Journal{"b.Update", "b.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(object.ComponentCount(), 1u);
}

// A teardown step that adds to its own object (a layout asking for a rect transform as it goes):
// what it adds goes with the object, and the engine keeps no pointer to it.
struct AddedLate : Component {};
// Adds both components and a child object from its teardown hook, since either kind could be left
// behind by a teardown that walks a list made beforehand.
struct AddsWhileGoing : Component {
  void OnDisable() override {
    for (int i = 0; i < 8; ++i)  // enough to move the object's component list
      Object().AddComponent<AddedLate>();
    GetEngine().CreateObject("late child", &Object()).AddComponent<AddedLate>();
  }
};

TEST_F(SceneModelTest, ComponentsAddedDuringTeardownGoWithTheirObject) {
  SceneObject& parent = Create("parent");
  // One on the child and one on the parent, so additions happen at both levels of the same
  // teardown.
  Create("child", &parent).AddComponent<AddsWhileGoing>();
  parent.AddComponent<AddsWhileGoing>();
  Step();
  engine.Destroy(parent);
  Step();
  // The child objects created during teardown must not survive as roots of their own.
  EXPECT_EQ(engine.RootCount(), 0u);
  EXPECT_TRUE(engine.FindAll<AddedLate>().empty());
  Step(2);  // the engine walks its component list: nothing left of the object may be in it
}

TEST_F(SceneModelTest, NeverAwokenComponentsGetNoDestructionStep) {
  SceneObject& object = Create("object");
  // Inactive before the component is added, so Awake never runs. The destruction steps answer to
  // Awake, and so they are left out too.
  object.SetActive(false);
  AddRecorder(object, "c");
  engine.Destroy(object);
  Step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(SceneModelTest, SceneLoadKeepsOnlyObjectsMarkedToStay) {
  engine.RegisterScene("one", [this](Engine& e) {
    SceneObject& kept = e.CreateObject("kept");
    // Only this object is marked to stay; "temporary" comes from the same builder and must go when
    // the next scene loads.
    e.KeepOnLoad(kept);
    AddRecorder(kept, "kept");
    AddRecorder(e.CreateObject("temporary"), "temporary");
  });
  engine.RegisterScene("two", [this](Engine& e) { AddRecorder(e.CreateObject("fresh"), "fresh"); });
  ASSERT_TRUE(engine.LoadScene("one"));
  Step();
  Take();

  // Inside a frame the load waits for the frame's end.
  Recorder* kept = engine.FindObject("kept")->GetComponent<Recorder>();
  kept->onUpdate = [&] {
    engine.LoadScene("two");
    kept->onUpdate = nullptr;
  };
  Step();
  // The load is asked for in the first Update, yet both objects finish the frame. The old scene is
  // then torn down before the new one wakes, and the kept object gets no second Awake.
  EXPECT_EQ(Take(), (Journal{"kept.Update", "temporary.Update", "kept.LateUpdate",
                             "temporary.LateUpdate", "temporary.OnDisable", "temporary.OnDestroy",
                             "fresh.Awake", "fresh.OnEnable"}));
  EXPECT_EQ(engine.SceneName(), "two");
  EXPECT_NE(engine.FindObject("kept"), nullptr);
  EXPECT_EQ(engine.FindObject("temporary"), nullptr);
  // An unknown name is refused with a false result and an error.
  EXPECT_FALSE(engine.LoadScene("three"));
  EXPECT_EQ(log.Count(LogLevel::Error, "[Engine] No scene named \"three\"."), 1);
}

TEST_F(SceneModelTest, SearchFindsFirstActiveComponentAndActiveObjectByName) {
  // Created first and under the same name, so it would win both searches if inactive objects were
  // counted.
  SceneObject& hidden = Create("same");
  hidden.SetActive(false);
  AddRecorder(hidden, "hidden");
  SceneObject& root = Create("root");
  SceneObject& visible = root.CreateChild("same");
  Recorder& wanted = AddRecorder(visible, "visible");
  EXPECT_EQ(engine.FindFirst<Recorder>(), &wanted);
  EXPECT_EQ(engine.FindObject("same"), &visible);
  EXPECT_EQ(root.Find("same"), &visible);
  // The argument is a path: "same" is found, but it has no child "none", so the whole lookup
  // fails.
  EXPECT_EQ(root.Find("same/none"), nullptr);
  EXPECT_EQ(engine.FindAll<Recorder>().size(), 1u);
}

TEST_F(SceneModelTest, TemplatesBuildFreshCopiesAndOneInactivePrototype) {
  int built = 0;
  engine.RegisterTemplate("item", [this, &built](SceneObject& root) {
    ++built;
    root.CreateChild("label");
    AddRecorder(root, "item");
  });
  SceneObject& list = Create("list");
  SceneObject* first = engine.Instantiate("item", &list);
  SceneObject* second = engine.Instantiate("item", &list);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(list.ChildCount(), 2u);
  EXPECT_NE(first->Find("label"), nullptr);
  // Each copy is built whole and then woken inside Instantiate; no frame is needed.
  EXPECT_EQ(Take(), (Journal{"item.Awake", "item.OnEnable", "item.Awake", "item.OnEnable"}));

  SceneObject* prototype = engine.Prototype("item");
  ASSERT_NE(prototype, nullptr);
  // Asking again returns the same object, so the builder has run three times in all: two copies
  // and one prototype.
  EXPECT_EQ(engine.Prototype("item"), prototype);
  EXPECT_FALSE(prototype->ActiveInHierarchy());
  EXPECT_EQ(built, 3);
  EXPECT_TRUE(Take().empty());  // a prototype never runs creation steps
  // An unknown template gives null and an error.
  EXPECT_EQ(engine.Instantiate("nothing"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "[Engine] No template named \"nothing\"."), 1);
}

TEST_F(SceneModelTest, ReparentingUpdatesActivationAndOrder) {
  SceneObject& off = Create("off");
  off.SetActive(false);
  SceneObject& on = Create("on");
  SceneObject& a = on.CreateChild("a");
  SceneObject& b = on.CreateChild("b");
  AddRecorder(a, "a");
  Take();
  b.SetAsFirstSibling();
  EXPECT_EQ(&on.Child(0), &b);
  // Moving b to the front pushes a from index 0 to 1.
  EXPECT_EQ(a.SiblingIndex(), 1);
  a.SetParent(&off);
  EXPECT_FALSE(a.ActiveInHierarchy());
  // Moving under an inactive parent disables the component at once, although its object's own flag
  // is still on.
  EXPECT_EQ(Take(), (Journal{"a.OnDisable"}));
  // A null parent makes the object a root. It is active again and enabled, but not woken a second
  // time.
  a.SetParent(nullptr);
  EXPECT_TRUE(a.ActiveInHierarchy());
  EXPECT_EQ(Take(), (Journal{"a.OnEnable"}));
}

TEST_F(SceneModelTest, PauseAndShutdownReachEveryComponent) {
  AddRecorder(Create("a"), "a");
  SceneObject& inactive = Create("b");
  AddRecorder(inactive, "b");
  // Was woken while active and then switched off, so it hears neither pause nor quit and is not
  // disabled twice, but it still gets its OnDestroy.
  inactive.SetActive(false);
  Take();
  engine.SetPaused(true);
  engine.SetPaused(false);
  engine.Quit();
  EXPECT_TRUE(engine.QuitRequested());
  engine.Shutdown();
  EXPECT_EQ(Take(), (Journal{"a.Pause", "a.Resume", "a.Quit", "a.OnDisable", "a.OnDestroy",
                             "b.OnDestroy"}));
}

TEST_F(SceneModelTest, TimeScalesGameTimeButNotRealTime) {
  engine.SetTimeScale(0.5);
  Step(4, 0.25);
  EXPECT_EQ(engine.Time().frameCount, 4);
  // Four steps of 0.25 s at half speed: each frame counts 0.125 s, which makes 0.5 s of game time
  // against 1.0 s of real time.
  EXPECT_DOUBLE_EQ(engine.Time().deltaTime, 0.125);
  EXPECT_DOUBLE_EQ(engine.Time().time, 0.5);
  EXPECT_DOUBLE_EQ(engine.Time().realtimeSinceStartup, 1.0);
  // A stall counts as at most a third of a second of game time.
  Step(1, 5.0);
  EXPECT_DOUBLE_EQ(engine.Time().unscaledDeltaTime, Engine::kMaxDeltaTime);
  // The frame delta is capped but the real clock takes the whole stall: 1.0 + 5.0 = 6.0.
  EXPECT_DOUBLE_EQ(engine.Time().realtimeSinceStartup, 6.0);

  auto fixed = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  // The clock can be replaced, which makes code that asks for the date repeatable in tests.
  engine.SetUtcClock([fixed] { return fixed; });
  EXPECT_EQ(engine.NowUtc(), fixed);
}

struct Base : Component {};
// Lets the lookup be asked for a base class and answered with a derived component.
struct DerivedA : Base {};
struct Other : Component {};

TEST_F(SceneModelTest, GetComponentAnswersFollowAddsAndDestroys) {
  SceneObject& object = Create("object");
  EXPECT_EQ(object.GetComponent<Base>(), nullptr);  // a cached miss...
  DerivedA& a = object.AddComponent<DerivedA>();
  EXPECT_EQ(object.GetComponent<Base>(), &a);  // ...is forgotten when a component is added
  Other& other = object.AddComponent<Other>();
  EXPECT_EQ(object.GetComponent<Other>(), &other);
  engine.Destroy(a);
  EXPECT_EQ(object.GetComponent<Base>(), nullptr);  // marked: no longer seen
  Step();
  Base& second = object.AddComponent<Base>();
  // The destroyed component is gone after the step, so the lookup must settle on the new one and
  // not on a remembered answer.
  EXPECT_EQ(object.GetComponent<Base>(), &second);
  EXPECT_EQ(object.GetComponent<Other>(), &other);
  engine.Destroy(object);
  // Marking the object hides its components at once, though no frame has run to free them.
  EXPECT_EQ(object.GetComponent<Other>(), nullptr);
}

// Not a component itself, so a walk has to find it by what else a component derives from.
struct Interface {
  virtual ~Interface() = default;
};
struct WithInterface : Component, Interface {};

TEST_F(SceneModelTest, ComponentListsByInterfaceFollowChangesMadeDuringAWalk) {
  SceneObject& object = Create("object");
  auto visit = [&] {
    std::vector<Component*> seen;
    object.ForEachComponent<Interface>([&](Interface& i, Component& c) {
      // Both arguments must be the same object, seen once as the interface and once as the
      // component.
      EXPECT_EQ(dynamic_cast<Interface*>(&c), &i);
      seen.push_back(&c);
    });
    return seen;
  };
  using Seen = std::vector<Component*>;
  EXPECT_EQ(visit(), Seen{});
  WithInterface& first = object.AddComponent<WithInterface>();
  // Placed between two matches, and must be left out of the list because it lacks the interface.
  object.AddComponent<Other>();
  WithInterface& second = object.AddComponent<WithInterface>();
  EXPECT_EQ(visit(), (Seen{&first, &second}));
  // A walk that adds and destroys sees the list as it began; the next walk sees the change.
  WithInterface* added = nullptr;
  object.ForEachComponent<Interface>([&](Interface&, Component& c) {
    // Makes the change on one visit only; without the test, each visited component would add
    // another.
    if (&c == &first) {
      engine.Destroy(second);
      added = &object.AddComponent<WithInterface>();
    }
  });
  // No frame has run, yet the marked component is already left out and the new one comes last.
  EXPECT_EQ(visit(), (Seen{&first, added}));
  EXPECT_EQ(object.GetComponents<Interface>().size(), 2u);
}

}  // namespace
}  // namespace tintaro
