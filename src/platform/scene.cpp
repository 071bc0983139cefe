/*
 * Carries a tree of objects and their components through creation, frames and destruction.
 * Attaching a component registers it with the engine, which wakes and enables it at once or,
 * during a build, when the outermost BuildScope closes; Start follows in a later Step. Destroy
 * only marks and queues, and FlushDestroys runs the destruction steps and frees the memory, at the
 * end of a frame or around a scene load or shutdown. Objects are owned by their parent or by the
 * engine's roots, while the engine's component list and queues hold plain pointers that
 * TearDownComponent has to clear.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/log.h"
#include "platform/services.h"

namespace tintaro {

// Component.

Component::~Component() = default;

Engine& Component::GetEngine() const {
  return object_->GetEngine();
}

const std::string& Component::Name() const {
  return object_->Name();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is kept even when no step runs now: Activate or EndBuild reads it when the
  // component's turn comes.
  if (!object_->ActiveInHierarchy() || !awoken_ || destroying_) return;
  if (enabled)
    GetEngine().RunEnable(*this);
  else
    GetEngine().RunDisable(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroying_ && object_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // Deactivate stops routines just once, as the object goes inactive, so one started afterwards
  // would keep running on an inactive object.
  if (destroying_ || !object_->ActiveInHierarchy()) {
    Log::Warning("[Routine] Cannot start a routine on \"" + Name() +
                 "\": the object is inactive or being destroyed.");
    return {};
  }
  // Set before starting, because the routine runs at once; TearDownComponent looks for routines
  // only when this is set.
  startedRoutines_ = true;
  return GetEngine().routines_.Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  GetEngine().routines_.Stop(handle);
}

void Component::StopAllRoutines() {
  GetEngine().routines_.StopOwner(this);
}

void Component::Destroy(SceneObject& object) {
  GetEngine().Destroy(object);
}

void Component::Destroy(Component& component) {
  GetEngine().Destroy(component);
}

// SceneObject.

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
}

void SceneObject::UpdateActiveInHierarchy() {
  // Under an inactive parent an object stays inactive whatever its own flag says, so setting the
  // flag there runs no steps until the parent is activated.
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  if (now)
    engine_->Activate(*this);
  else
    engine_->Deactivate(*this);
}

// Moves the owning pointer from one list to the other, then tells the components involved, and
// last brings the active state in line with the new parent. The new parent must not lie in this
// object's own subtree.
void SceneObject::SetParent(SceneObject* parent, int index) {
  assert(parent != this && (!parent || !parent->IsDescendantOf(*this)));
  std::vector<std::unique_ptr<SceneObject>>& from = parent_ ? parent_->children_ : engine_->roots_;
  auto it =
      std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  assert(it != from.end());
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  SceneObject* oldParent = parent_;

  std::vector<std::unique_ptr<SceneObject>>& to = parent ? parent->children_ : engine_->roots_;
  // Counted after the object has left its old list: moving A of A, B, C to index 2 under the same
  // parent gives B, C, A. A negative or too large index appends.
  if (index < 0 || static_cast<std::size_t>(index) > to.size()) index = static_cast<int>(to.size());
  to.insert(to.begin() + index, std::move(self));
  parent_ = parent;

  // Hooks run only now that both lists and parent_ agree. A move within the same parent tells only
  // that parent's components.
  if (oldParent != parent) {
    for (auto& c : components_)
      c->OnParentChanged();
    if (oldParent)
      for (auto& c : oldParent->components_)
        c->OnChildrenChanged();
  }
  if (parent)
    for (auto& c : parent->components_)
      c->OnChildrenChanged();
  // Comes last because it may run Awake, OnEnable or OnDisable through the whole subtree, which
  // should see the finished move.
  UpdateActiveInHierarchy();
}

int SceneObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : engine_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : engine_->roots_;
  int from = SiblingIndex();
  // The index is the final position, and anything out of range means the last place.
  if (index < 0 || index >= static_cast<int>(list.size()))
    index = static_cast<int>(list.size()) - 1;
  if (from == index) return;
  std::unique_ptr<SceneObject> self = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + index, std::move(self));
  if (parent_)
    for (auto& c : parent_->components_)
      c->OnChildrenChanged();
}

SceneObject& SceneObject::CreateChild(std::string name) {
  return engine_->CreateObject(std::move(name), this);
}

// Walks one path part at a time through direct children, taking the first with that name, inactive
// ones included. An empty path gives this object itself, and "a/" finds the same child as "a".
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& child : at->children_)
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(at);
}

// An object does not count as its own descendant, so callers that mean the whole subtree also
// compare the object itself.
bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  // Added to an object on its way out: it goes with the object, unseen by searches.
  c.destroying_ = destroying_;
  components_.push_back(std::move(component));
  // Lists cached by ComponentsAs would miss the new component, and Register may run its Awake,
  // which may already search for it.
  ForgetLookups();
  engine_->Register(c);
}

// Engine.

Engine::Engine() : services_(std::make_unique<tintaro::Services>(*this)) {}

Engine::~Engine() {
  Shutdown();
  // Services go while the engine is still whole: the UI system removes its frame hooks.
  services_.reset();
}

// Scenes.

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  for (auto& [n, b] : scenes_)
    if (n == name) {
      b = std::move(builder);
      return;
    }
  scenes_.emplace_back(std::move(name), std::move(builder));
}

bool Engine::LoadScene(const std::string& name) {
  bool known =
      std::any_of(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.first == name; });
  if (!known) {
    Log::Error("[Engine] No scene named \"" + name + "\".");
    return false;
  }
  // True means the scene is known, not that it is loaded: within a frame the load waits for the
  // end of Step, and a later request in the same frame replaces this one.
  if (inFrame_)
    pendingScene_ = name;
  else
    DoLoadScene(name);
  return true;
}

void Engine::DoLoadScene(const std::string& name) {
  for (auto& root : roots_)
    if (!root->keepOnLoad_) Destroy(*root);
  // The old scene's destruction steps finish before the first object of the new one exists.
  FlushDestroys();
  sceneName_ = name;
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.first == name; });
  // Closes after the builder has returned, so no Awake runs before the scene's tree is complete,
  // unless a wider scope delays it further.
  BuildScope build(*this);
  it->second(*this);
}

void Engine::KeepOnLoad(SceneObject& object) {
  // DoLoadScene looks at the flag on roots only, so on a child it would have no effect.
  if (object.parent_) {
    Log::Warning("[Engine] Only root objects are kept across scene loads: \"" + object.name_ +
                 "\" is not a root.");
    return;
  }
  object.keepOnLoad_ = true;
}

// Objects.

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
  std::unique_ptr<SceneObject> object(new SceneObject(*this, std::move(name)));
  SceneObject& ref = *object;
  if (parent) {
    object->parent_ = parent;
    // A child made under a dying parent is dying too and goes with it. The active flag can be
    // copied without running any step, as there are no components yet.
    object->destroying_ = parent->destroying_;
    object->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(object));
    for (auto& c : parent->components_)
      c->OnChildrenChanged();
  } else {
    roots_.push_back(std::move(object));
  }
  return ref;
}

namespace {

// Slot of a type in a table of `mask + 1` slots: type_info objects lie close together, so their
// addresses are mixed first.
std::size_t SlotOf(const std::type_info* type, std::size_t mask) {
  const auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type));
  // The upper 24 bits of the product are used because multiplication carries differences in the
  // low address bits upwards.
  return static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

// Must be a power of two, since probing wraps with a bit mask; doubling on growth keeps it one.
constexpr std::size_t kFirstTypeSlots = 16;

}  // namespace

// Answers from a cache: an open-addressed table maps each type asked for to a run of entries in
// listItems_. The first request for a type appends its run, and an empty result is cached as well.
// The range points into listItems_, which can move when another type is added, so it should not be
// kept across lookups.
SceneObject::TypedRange SceneObject::ComponentsAs(const std::type_info& type,
                                                  void* (*cast)(Component&)) const {
  // Wraps around for an empty table, but is not used then: the growth below always happens first
  // and sets it again.
  std::size_t mask = listSlots_.size() - 1;
  if (!listSlots_.empty()) {
    for (std::size_t i = SlotOf(&type, mask);; i = (i + 1) & mask) {
      const TypeSlot& slot = listSlots_[i];
      if (slot.type == &type) return {listItems_.data() + slot.begin, slot.count};
      // A free slot proves the type absent. The table is never full, so the probe ends.
      if (!slot.type) break;
    }
  }
  // Not asked for yet: find the components, and make room when the table is three quarters full.
  if ((listCount_ + 1) * 4 > listSlots_.size() * 3) {
    // With 16 slots the twelfth type still fits (12 * 4 = 48, not above 48), and the thirteenth
    // (52) doubles the table to 32. Each entry is placed anew because its slot depends on the
    // mask.
    std::vector<TypeSlot> slots(std::max(kFirstTypeSlots, listSlots_.size() * 2));
    mask = slots.size() - 1;
    for (const TypeSlot& old : listSlots_) {
      if (!old.type) continue;
      std::size_t i = SlotOf(old.type, mask);
      while (slots[i].type)
        i = (i + 1) & mask;
      slots[i] = old;
    }
    listSlots_ = std::move(slots);
  }
  const auto begin = static_cast<std::uint32_t>(listItems_.size());
  for (const auto& c : components_)
    if (!c->destroying_)
      if (void* t = cast(*c)) listItems_.push_back({t, c.get()});
  const auto count = static_cast<std::uint32_t>(listItems_.size() - begin);
  std::size_t i = SlotOf(&type, mask);
  while (listSlots_[i].type)
    i = (i + 1) & mask;
  listSlots_[i] = {&type, begin, count};
  ++listCount_;
  return {listItems_.data() + begin, count};
}

void Engine::Destroy(SceneObject& object) {
  if (object.destroying_) return;
  // Mark the whole subtree, so searches and GetComponent stop seeing it at once.
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->destroying_ = true;
    for (auto& c : o->components_)
      c->destroying_ = true;
    o->ForgetLookups();
    for (auto& child : o->children_)
      stack.push_back(child.get());
  }
  // Only the top of the subtree is queued; DestroyNow reaches the rest from there.
  objectsToDestroy_.push_back(&object);
}

void Engine::Destroy(Component& component) {
  if (component.destroying_) return;
  component.destroying_ = true;
  // The cached lists were filled while the component was alive and would still return it.
  component.object_->ForgetLookups();
  componentsToDestroy_.push_back(&component);
}

Engine::BuildScope::BuildScope(Engine& engine) : engine_(engine) {
  ++engine_.buildDepth_;
}

Engine::BuildScope::~BuildScope() {
  // Scopes nest, as when a scene builder instantiates templates, and only the outermost one wakes
  // the components.
  if (--engine_.buildDepth_ == 0) engine_.EndBuild();
}

void Engine::Register(Component& component) {
  component.engineSlot_ = components_.size();
  components_.push_back(&component);
  if (buildDepth_ > 0) {
    // During a build Awake is put off, so that it can find parts of the object that are attached
    // after it.
    component.awakePending_ = true;
    awakePending_.push_back(&component);
  } else if (component.object_->ActiveInHierarchy()) {
    RunAwake(component);
    // Awake may have disabled or destroyed the component. On an inactive object neither step runs;
    // Activate makes up for it later.
    if (component.enabled_ && !component.destroying_) RunEnable(component);
  }
}

void Engine::EndBuild() {
  // Creation steps may build more (Instantiate in Awake): those join the end of this list.
  for (std::size_t i = 0; i < awakePending_.size(); ++i)
    awakePending_[i]->awakePending_ = false;
  // Moved out because an Awake may instantiate more, which opens a scope of its own; those
  // components wake when that scope closes, before this loop goes on.
  std::vector<Component*> pending = std::move(awakePending_);
  awakePending_.clear();
  for (Component* c : pending) {
    // An earlier Awake may have woken this component through Activate, destroyed it or deactivated
    // its object.
    if (c->destroying_ || c->awoken_ || !c->object_->ActiveInHierarchy()) continue;
    RunAwake(*c);
    if (c->enabled_ && !c->destroying_ && c->object_->ActiveInHierarchy()) RunEnable(*c);
  }
}

void Engine::Activate(SceneObject& object) {
  object.activeInHierarchy_ = true;
  // By index, since Awake and OnEnable may add components and move the vector's storage.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    // Components still waiting for their build to end are woken by EndBuild.
    if (c.awakePending_ || c.destroying_) continue;
    if (!c.awoken_) RunAwake(c);
    if (c.enabled_ && !c.destroying_ && object.activeInHierarchy_) RunEnable(c);
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) {
    SceneObject& child = *object.children_[i];
    // A child switched off itself stays off together with its subtree.
    if (child.activeSelf_ && !child.activeInHierarchy_) Activate(child);
  }
}

void Engine::Deactivate(SceneObject& object) {
  // Cleared before any hook, so StartRoutine is refused during OnDisable and nothing starts after
  // the routines were stopped.
  object.activeInHierarchy_ = false;
  for (auto& c : object.components_) {
    routines_.StopOwner(c.get());
    // Asks whether OnEnable ran, not whether the component is enabled, so each OnDisable answers
    // an OnEnable.
    if (c->onEnableRan_) RunDisable(*c);
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) {
    SceneObject& child = *object.children_[i];
    if (child.activeInHierarchy_) Deactivate(child);
  }
}

void Engine::RunAwake(Component& component) {
  // Set first, so that activating the object from within Awake does not run Awake again.
  component.awoken_ = true;
  component.Awake();
}

void Engine::RunEnable(Component& component) {
  if (component.onEnableRan_) return;
  // Set before the call: an OnEnable that disables its own component then still gets its
  // OnDisable.
  component.onEnableRan_ = true;
  component.OnEnable();
  // Switching a component off and on before its Start must not queue it twice.
  if (!component.started_ && !component.startQueued_) {
    component.startQueued_ = true;
    startPending_.push_back(&component);
  }
}

void Engine::RunDisable(Component& component) {
  if (!component.onEnableRan_) return;
  component.onEnableRan_ = false;
  component.OnDisable();
}

// Templates.

void Engine::RegisterTemplate(std::string name, TemplateBuilder builder) {
  for (auto& [n, b] : templates_)
    if (n == name) {
      b = std::move(builder);
      return;
    }
  templates_.emplace_back(std::move(name), std::move(builder));
}

bool Engine::HasTemplate(const std::string& name) const {
  return std::any_of(templates_.begin(), templates_.end(),
                     [&](auto& t) { return t.first == name; });
}

SceneObject* Engine::Instantiate(const std::string& name, SceneObject* parent) {
  auto it =
      std::find_if(templates_.begin(), templates_.end(), [&](auto& t) { return t.first == name; });
  if (it == templates_.end()) {
    Log::Error("[Engine] No template named \"" + name + "\".");
    return nullptr;
  }
  // Closes on return, so the caller gets a tree whose Awakes have run, unless an outer build is
  // still open.
  BuildScope build(*this);
  SceneObject& root = CreateObject(name, parent);
  it->second(root);
  return &root;
}

SceneObject* Engine::Prototype(const std::string& name) {
  // Each template is built once as a prototype and then shared; DestroyNow drops the entry if the
  // object is ever destroyed.
  for (auto& [n, object] : prototypes_)
    if (n == name) return object;
  if (!HasTemplate(name)) {
    Log::Error("[Engine] No template named \"" + name + "\".");
    return nullptr;
  }
  // Built inactive, so none of its components runs a creation step.
  SceneObject& holder = CreateObject("prototype:" + name);
  holder.SetActive(false);
  // The cached pointer has to outlive scene loads.
  holder.keepOnLoad_ = true;
  SceneObject* object = Instantiate(name, &holder);
  prototypes_.emplace_back(name, object);
  return object;
}

// Search.

SceneObject* Engine::FindObject(std::string_view name) const {
  // Depth first in sibling order: pushing in reverse makes the first sibling come off the stack
  // first. An inactive or dying object hides its whole subtree, so prototypes are not found.
  std::vector<SceneObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
    stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy_ || o->destroying_) continue;
    if (o->name_ == name) return o;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      stack.push_back(it->get());
  }
  return nullptr;
}

// Frame loop.

void Engine::Step(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  inFrame_ = true;
  time_.frameCount += 1;
  time_.realtimeSinceStartup += realDelta;
  // A stall of 5 s moves realtimeSinceStartup by the full 5 s, but game time by at most
  // kMaxDeltaTime times the time scale.
  time_.unscaledDeltaTime = std::min(realDelta, kMaxDeltaTime);
  time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;
  time_.unscaledTime += time_.unscaledDeltaTime;
  time_.time += time_.deltaTime;
  // Comes before all hooks and component steps, so that a routine started in any of them measures
  // its wait from this frame.
  routines_.SetClock(time_.frameCount, time_.time, time_.realtimeSinceStartup);

  services_->RunFrameHooks();
  RunHooks(FrameStage::Input);
  RunHooks(FrameStage::EventDispatch);

  // Moved out, so components enabled by a Start are queued for the next frame.
  std::vector<Component*> starting = std::move(startPending_);
  startPending_.clear();
  for (Component* c : starting) {
    // Cleared before the checks; a component skipped as inactive could otherwise never be queued
    // again.
    c->startQueued_ = false;
    if (c->started_ || c->destroying_) continue;
    if (!c->IsActiveAndEnabled()) continue;  // queued again by its next OnEnable
    c->started_ = true;
    c->Start();
  }

  // By index and with the count taken beforehand: components registered meanwhile may move the
  // vector and are left for a later frame, and torn down ones leave a null slot.
  for (std::size_t i = 0, n = components_.size(); i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->IsActiveAndEnabled()) c->Update();
  }
  routines_.ResumeTimed();
  for (std::size_t i = 0, n = components_.size(); i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->IsActiveAndEnabled()) c->LateUpdate();
  }

  RunHooks(FrameStage::Layout);
  RunHooks(FrameStage::Meshes);
  RunHooks(FrameStage::Render);
  routines_.ResumeEndOfFrame();
  // Objects destroyed during the frame's stages stay in memory until here, which keeps the plain
  // pointers used above valid.
  FlushDestroys();
  inFrame_ = false;

  if (!pendingScene_.empty()) {
    // Taken out and cleared before loading, so the same scene is not loaded again after the next
    // frame.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    DoLoadScene(name);
  }
}

void Engine::StepFrames(int frames, double realDelta) {
  for (int i = 0; i < frames; ++i)
    Step(realDelta);
}

Engine::HookHandle Engine::AddHook(FrameStage stage, std::function<void()> hook) {
  HookHandle handle = nextHook_++;
  hooks_.push_back({handle, stage, std::move(hook)});
  return handle;
}

void Engine::RemoveHook(HookHandle handle) {
  std::erase_if(hooks_, [handle](const Hook& h) { return h.handle == handle; });
}

void Engine::RunHooks(FrameStage stage) {
  // Hooks are copied so that one may add or remove hooks while running; a hook removed during its
  // own stage can still run once more in it.
  std::vector<std::function<void()>> run;
  for (const Hook& h : hooks_)
    if (h.stage == stage) run.push_back(h.function);
  for (auto& f : run)
    f();
}

void Engine::FlushDestroys() {
  // Destruction steps may destroy more; keep going until nothing is left.
  while (!objectsToDestroy_.empty() || !componentsToDestroy_.empty()) {
    std::vector<Component*> components = std::move(componentsToDestroy_);
    componentsToDestroy_.clear();
    for (Component* c : components) {
      if (c->object_->destroying_) continue;  // goes with its object below
      TearDownComponent(*c);
      auto& list = c->object_->components_;
      // OnDestroy may have searched the object and filled the cache again.
      c->object_->ForgetLookups();
      std::erase_if(list, [c](const auto& p) { return p.get() == c; });
    }
    std::vector<SceneObject*> objects = std::move(objectsToDestroy_);
    objectsToDestroy_.clear();
    for (SceneObject* o : objects)
      DestroyNow(*o);
  }
  // Teardown leaves null slots so that indices hold during loops. They are closed here and the
  // rest renumbered: from A, null, C the component C moves from slot 2 to slot 1.
  if (std::erase(components_, nullptr) > 0)
    for (std::size_t i = 0; i < components_.size(); ++i)
      components_[i]->engineSlot_ = i;
}

void Engine::DestroyNow(SceneObject& object) {
  // Children's destruction steps run before their parent's.
  // By index: a destruction step may add children or components to its dying object (a layout
  // marking its rect dirty adds the rect again); they are torn down too instead of staying
  // registered.
  std::size_t child = 0;
  for (; child < object.children_.size(); ++child)
    DestroyNow(*object.children_[child]);
  for (std::size_t i = 0; i < object.components_.size(); ++i)
    TearDownComponent(*object.components_[i]);
  // Children made by the components' destruction steps.
  for (; child < object.children_.size(); ++child)
    DestroyNow(*object.children_[child]);
  if (object.parent_ && object.parent_->destroying_) return;  // freed with its parent
  auto& list = object.parent_ ? object.parent_->children_ : roots_;
  // Prototypes anywhere in the subtree are forgotten before their memory goes.
  std::erase_if(prototypes_,
                [&](auto& p) { return p.second->IsDescendantOf(object) || p.second == &object; });
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == list.end()) return;
  // Owned here until the function returns, because `object` is still used below after leaving the
  // list.
  std::unique_ptr<SceneObject> doomed = std::move(*it);
  list.erase(it);
  if (object.parent_ && !object.parent_->destroying_)
    for (auto& c : object.parent_->components_)
      c->OnChildrenChanged();
}

void Engine::TearDownComponent(Component& component) {
  // Undoes a component's life in reverse: routines, then OnDisable if it is enabled, then
  // OnDestroy if it was ever awake. One whose object was never active gets neither hook.
  if (component.startedRoutines_) routines_.StopOwner(&component);
  if (component.onEnableRan_) RunDisable(component);
  if (component.awoken_) component.OnDestroy();
  // An object destroyed before its parent in the same flush is visited twice; the cleared flag
  // keeps OnDestroy from running again.
  component.awoken_ = false;
  // The slot, not a search: a flight of a thousand coins tears down thousands of tweens a frame.
  if (component.engineSlot_ < components_.size() &&
      components_[component.engineSlot_] == &component)
    components_[component.engineSlot_] = nullptr;
  // Both queues hold plain pointers, which would dangle once the component is freed.
  std::erase(startPending_, &component);
  std::erase(awakePending_, &component);
}

// Time.

std::chrono::system_clock::time_point Engine::NowUtc() const {
  return utcClock_ ? utcClock_() : std::chrono::system_clock::now();
}

// Application.

void Engine::SetPaused(bool paused) {
  paused_ = paused;
  // Components registered by a handler are beyond the count and are not told.
  for (std::size_t i = 0, n = components_.size(); i < n; ++i) {
    Component* c = components_[i];
    if (c && c->awoken_ && !c->destroying_ && c->object_->ActiveInHierarchy())
      c->OnApplicationPause(paused);
  }
}

void Engine::Shutdown() {
  // The destructor calls this too, so an explicit shutdown beforehand makes that call do nothing.
  if (shutDown_) return;
  shutDown_ = true;
  // The quit hooks run while all objects still exist; only then are routines stopped and the roots
  // destroyed, kept ones included.
  for (std::size_t i = 0, n = components_.size(); i < n; ++i) {
    Component* c = components_[i];
    if (c && c->awoken_ && !c->destroying_ && c->object_->ActiveInHierarchy())
      c->OnApplicationQuit();
  }
  routines_.StopAll();
  for (auto& root : roots_)
    Destroy(*root);
  FlushDestroys();
}

}  // namespace tintaro
