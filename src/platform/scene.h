// The scene model: scene objects in a tree, components with lifecycle hooks, scenes built by named
// builders, object templates, scene search, time and the frame loop. Main thread only.
//
// One frame (`Engine::Step`), in this order:
//   1. time advances (scaled and unscaled step, frame count, real time); the services' frame hooks
//      run (the HTTP client delivers its callbacks)
//   2. FrameStage::Input hooks (platform input events are read)
//   3. FrameStage::EventDispatch hooks (pointer and key events reach their handlers)
//   4. Start() of components that became active and enabled since the last frame
//   5. Update() of every started, active and enabled component, in creation order
//   6. routines waiting for the next frame, for a time or for a condition resume
//   7. LateUpdate()
//   8. FrameStage::Layout hooks, 9. FrameStage::Meshes hooks, 10. FrameStage::Render hooks
//   11. routines waiting for the end of the frame resume
//   12. deferred destroys take effect (OnDisable, OnDestroy, then the memory is freed)
//   13. a scene load asked for during the frame takes place
//
// Building (a scene, a template copy) first creates every object and component and only then runs
// the creation steps: Awake() and OnEnable() of each component, in creation order, for components
// whose object is active in the hierarchy. Components of inactive objects get Awake() when their
// object first becomes active.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/routine.h"
#include "platform/services.h"

namespace tintaro {

class Component;
class Engine;
class SceneObject;

// A reference that reads as null once its target has been destroyed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(U* target) : target_(target) {
    if (target) life_ = target->LifeToken();
  }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return life_.expired() ? nullptr : target_; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

 private:
  T* target_ = nullptr;
  std::weak_ptr<void> life_;
};

// Base of everything that lives on a scene object. Hooks are called by the engine only; each has an
// empty default. A component belongs to exactly one object for its whole life.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject& Object() const { return *object_; }
  // False only while the component is being made, before it is added to its object.
  bool HasObject() const { return object_ != nullptr; }
  Engine& GetEngine() const;
  const std::string& Name() const;

  bool Enabled() const { return enabled_; }
  // Enabling runs OnEnable() (and Start() before the next Update) when the object is active;
  // disabling runs OnDisable().
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  // True from the moment Destroy() was asked for this component or its object.
  bool IsDestroying() const { return destroying_; }

  template <typename T>
  T* GetComponent() const;

  // Routines. A routine runs at once up to its first wait; it ends when it returns, when it is
  // stopped, when the object becomes inactive or when the component is destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Destroys at the end of the frame.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);

  std::weak_ptr<void> LifeToken() const { return life_; }

 protected:
  // Creation step: once, when the component exists and its object is first active; every other
  // component of the same build already exists but may not have had its Awake() yet.
  virtual void Awake() {}
  // Each time the component becomes active and enabled.
  virtual void OnEnable() {}
  // Once, before the component's first Update(); may not assume other components have started.
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // Each time the component stops being active and enabled, and before OnDestroy().
  virtual void OnDisable() {}
  // Destruction step: once, for components whose Awake() ran; other objects may be gone already.
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationQuit() {}
  // The object was moved to another parent (or to the root).
  virtual void OnParentChanged() {}
  // A child of the object was added, removed or reordered.
  virtual void OnChildrenChanged() {}

 private:
  friend class Engine;
  friend class SceneObject;

  SceneObject* object_ = nullptr;
  std::shared_ptr<char> life_ = std::make_shared<char>();
  std::size_t engineSlot_ = 0;    // index in the engine's creation-order list
  bool startedRoutines_ = false;  // whether teardown has routines to stop
  bool enabled_ = true;
  bool awoken_ = false;
  bool awakePending_ = false;  // created inside a build that has not finished yet
  bool onEnableRan_ = false;   // OnEnable ran and OnDisable is still owed
  bool startQueued_ = false;
  bool started_ = false;
  bool destroying_ = false;
};

class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  Engine& GetEngine() const { return *engine_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Activation.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool IsDestroying() const { return destroying_; }

  // Hierarchy. Sibling order is draw order.
  SceneObject* Parent() const { return parent_; }
  // Moves the object under `parent` (null: a root of the scene) at `index` (-1: last).
  void SetParent(SceneObject* parent, int index = -1);
  std::size_t ChildCount() const { return children_.size(); }
  SceneObject& Child(std::size_t index) const { return *children_[index]; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  SceneObject& CreateChild(std::string name);
  // The descendant at a path of child names separated by '/', or null.
  SceneObject* Find(std::string_view path) const;
  bool IsDescendantOf(const SceneObject& ancestor) const;

  // Components.
  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  template <typename T>
  T* GetComponent() const {
    // Answers are cached per type (misses too): the UI asks the same few types of every object
    // every frame, and a failed dynamic_cast walks the whole class hierarchy.
    const std::type_info* key = &typeid(T);
    for (const auto& [type, found] : lookups_)
      if (type == key) return static_cast<T*>(found);
    T* found = nullptr;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) {
        found = t;
        break;
      }
    lookups_.emplace_back(key, found);
    return found;
  }
  template <typename T>
  T& GetOrAddComponent() {
    if (T* t = GetComponent<T>()) return *t;
    return AddComponent<T>();
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    const TypedRange all = ComponentsAs(typeid(T), &CastTo<T>);
    for (std::size_t i = 0; i < all.size; ++i)
      found.push_back(static_cast<T*>(all.items[i].as));
    return found;
  }
  // Calls f(T&, Component&) on each component that is a T and was not being destroyed, in order
  // (the second argument is the same component, for interfaces that are not one). Which
  // components are a T is worked out once per change of the component list, like GetComponent
  // (the UI asks every object for the same few interfaces in every pass). `f` may add or destroy
  // components; it sees the list as it was when the walk began, so it checks IsDestroying().
  template <typename T, typename F>
  void ForEachComponent(F&& f) const {
    const TypedRange all = ComponentsAs(typeid(T), &CastTo<T>);
    constexpr std::size_t kLocal = 8;
    const std::size_t n = all.size;
    if (n == 0) return;
    if (n == 1) {
      const TypedComponent one = all.items[0];
      f(*static_cast<T*>(one.as), *one.component);
      return;
    }
    TypedComponent local[kLocal];
    std::vector<TypedComponent> heap;
    TypedComponent* items = local;
    if (n <= kLocal)
      std::copy(all.items, all.items + n, local);
    else
      items = (heap = std::vector<TypedComponent>(all.items, all.items + n)).data();
    for (std::size_t i = 0; i < n; ++i)
      f(*static_cast<T*>(items[i].as), *items[i].component);
  }
  // Depth first, this object first.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  std::size_t ComponentCount() const { return components_.size(); }
  Component& ComponentAt(std::size_t index) const { return *components_[index]; }

  std::weak_ptr<void> LifeToken() const { return life_; }

 private:
  friend class Engine;
  SceneObject(Engine& engine, std::string name);
  void Attach(std::unique_ptr<Component> component);
  void UpdateActiveInHierarchy();
  void ForgetLookups() const {
    lookups_.clear();
    listSlots_.clear();
    listItems_.clear();
    listCount_ = 0;
  }
  template <typename T>
  static void* CastTo(Component& c) {
    return dynamic_cast<T*>(&c);
  }
  struct TypedComponent {
    void* as = nullptr;  // the cast's pointer
    Component* component = nullptr;
  };
  // Components found for one type; valid until the next look-up of a type not cached yet.
  struct TypedRange {
    const TypedComponent* items = nullptr;
    std::size_t size = 0;
  };
  // The live components that `cast` accepts; cached per type.
  TypedRange ComponentsAs(const std::type_info& type, void* (*cast)(Component&)) const;

  Engine* engine_;
  std::string name_;
  std::shared_ptr<char> life_ = std::make_shared<char>();
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  // GetComponent answers by type; cleared whenever the component list or a destroying flag changes.
  mutable std::vector<std::pair<const std::type_info*, void*>> lookups_;
  // ComponentsAs answers: a small hash table of the types asked for, each with its range in
  // listItems_ (a pass asks every object for one type; a scan over the ten or so types an object
  // is asked for mispredicts and misses the cache on every call), and the components of all.
  struct TypeSlot {
    const std::type_info* type = nullptr;  // null: free
    std::uint32_t begin = 0;
    std::uint32_t count = 0;
  };
  mutable std::vector<TypeSlot> listSlots_;  // empty or a power of two
  mutable std::vector<TypedComponent> listItems_;
  mutable std::uint32_t listCount_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool keepOnLoad_ = false;
  bool destroying_ = false;
};

// Stages of the frame that platform systems (input, UI, renderer) hook into.
enum class FrameStage { Input, EventDispatch, Layout, Meshes, Render };

struct FrameTime {
  double deltaTime = 0;          // scaled step of this frame, seconds
  double unscaledDeltaTime = 0;  // step of this frame before the time scale
  double timeScale = 1;
  double time = 0;  // scaled time since start
  double unscaledTime = 0;
  double realtimeSinceStartup = 0;  // sum of the real steps given to Step(), uncapped
  std::int64_t frameCount = 0;      // frames begun so far; the first frame is 1
};

class Engine {
 public:
  using SceneBuilder = std::function<void(Engine&)>;
  using TemplateBuilder = std::function<void(SceneObject& root)>;
  using UtcClock = std::function<std::chrono::system_clock::time_point()>;
  using HookHandle = std::uint64_t;

  // The longest step a frame takes; a longer real step (a stall) counts as this much game time.
  static constexpr double kMaxDeltaTime = 1.0 / 3.0;

  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Shuts down when that has not happened yet.
  ~Engine();

  // The services of this engine (UI system, renderer, audio, content, HTTP, ...): made empty with
  // the engine, filled by the app or a test fixture, destroyed after Shutdown().
  tintaro::Services& Services() { return *services_; }
  const tintaro::Services& Services() const { return *services_; }

  // Scenes.
  void RegisterScene(std::string name, SceneBuilder builder);
  // Inside a frame the load happens at the end of the frame, otherwise at once. Every object not
  // kept with KeepOnLoad() is destroyed, then the scene's builder runs. False for an unknown name.
  bool LoadScene(const std::string& name);
  const std::string& SceneName() const { return sceneName_; }
  // Keeps a root object (and so its subtree) across scene loads.
  void KeepOnLoad(SceneObject& object);

  // Objects.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  std::size_t RootCount() const { return roots_.size(); }
  SceneObject& Root(std::size_t index) const { return *roots_[index]; }
  // Destroys at the end of the frame (or of the next one, outside a frame).
  void Destroy(SceneObject& object);
  void Destroy(Component& component);

  // Builds: objects and components made while a BuildScope lives get their creation steps when
  // the outermost scope ends.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // Templates.
  void RegisterTemplate(std::string name, TemplateBuilder builder);
  bool HasTemplate(const std::string& name) const;
  // A fresh copy of the template under `parent` (null: a root), or null for an unknown name.
  SceneObject* Instantiate(const std::string& name, SceneObject* parent = nullptr);
  // One inactive copy, built on first use and kept across loads, to read authored values from.
  SceneObject* Prototype(const std::string& name);

  // Search.
  // The first component of type T, in creation order, whose object is active in the hierarchy.
  template <typename T>
  T* FindFirst() const {
    for (Component* c : components_)
      if (c && !c->destroying_ && c->Object().ActiveInHierarchy())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindAll() const {
    std::vector<T*> found;
    for (Component* c : components_)
      if (c && !c->destroying_ && c->Object().ActiveInHierarchy())
        if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
    return found;
  }
  // The first object active in the hierarchy with this name, depth first over the roots.
  SceneObject* FindObject(std::string_view name) const;

  // Frame loop.
  // Runs one frame that took `realDelta` seconds of real time.
  void Step(double realDelta);
  void StepFrames(int frames, double realDelta = 1.0 / 60.0);
  bool InFrame() const { return inFrame_; }
  HookHandle AddHook(FrameStage stage, std::function<void()> hook);
  void RemoveHook(HookHandle handle);

  // Time.
  const FrameTime& Time() const { return time_; }
  void SetTimeScale(double scale) { time_.timeScale = scale < 0 ? 0 : scale; }
  std::chrono::system_clock::time_point NowUtc() const;
  // Replaces the "now (UTC)" clock (tests); an empty function restores the system clock.
  void SetUtcClock(UtcClock clock) { utcClock_ = std::move(clock); }

  // Application.
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  // Asks the app to end; the main loop sees QuitRequested() and calls Shutdown().
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  // OnApplicationQuit() to every component, then every object is destroyed.
  void Shutdown();

  RoutineScheduler& Routines() { return routines_; }

 private:
  friend class Component;
  friend class SceneObject;

  struct Hook {
    HookHandle handle;
    FrameStage stage;
    std::function<void()> function;
  };

  void Register(Component& component);
  void EndBuild();
  void Activate(SceneObject& object);    // the object became active in the hierarchy
  void Deactivate(SceneObject& object);  // the object stopped being active in the hierarchy
  void RunAwake(Component& component);
  void RunEnable(Component& component);
  void RunDisable(Component& component);
  void RunHooks(FrameStage stage);
  void FlushDestroys();
  void DestroyNow(SceneObject& object);
  void TearDownComponent(Component& component);
  void DoLoadScene(const std::string& name);

  std::unique_ptr<tintaro::Services> services_;

  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Component*> components_;  // creation order; null where a component was freed
  std::vector<Component*> awakePending_;
  std::vector<Component*> startPending_;
  std::vector<SceneObject*> objectsToDestroy_;
  std::vector<Component*> componentsToDestroy_;
  int buildDepth_ = 0;

  std::vector<std::pair<std::string, SceneBuilder>> scenes_;
  std::vector<std::pair<std::string, TemplateBuilder>> templates_;
  std::vector<std::pair<std::string, SceneObject*>> prototypes_;
  std::string sceneName_;
  std::string pendingScene_;

  std::vector<Hook> hooks_;
  HookHandle nextHook_ = 1;
  FrameTime time_;
  UtcClock utcClock_;
  RoutineScheduler routines_;
  bool inFrame_ = false;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool shutDown_ = false;
};

template <typename T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

}  // namespace tintaro
