/*
 * Every copy the pool makes stays listed in poolObjects_ for the pool's whole life, and a flag on
 * the copy says whether it is idle. Handing out searches that list for the first idle copy and
 * falls back to the factory; returning moves the copy under the pool's parent, hides it and sets
 * the flag. New copies pass through the same return step, so a fresh copy and a reused one leave
 * GetObject by one path.
 */
#include "foundation/object_pool.h"

#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

ObjectPool::ObjectPool(Engine& engine, std::string objectTemplate, int initialSize,
                       SceneObject* parent, PoolBehaviour poolBehaviour)
    : factory_([&engine, objectTemplate](SceneObject* p) {
        // Captures the engine by reference, so the engine must outlive the pool. The name is
        // captured by copy because the parameter is moved into objectTemplate_ next; factory_ has
        // to stay declared before that member for the copy to come first.
        return engine.Instantiate(objectTemplate, p);
      }),
      objectTemplate_(std::move(objectTemplate)),
      parent_(parent),
      poolBehaviour_(poolBehaviour) {
  for (int i = 0; i < initialSize; ++i)
    MakeCopy();
}

ObjectPool::ObjectPool(Factory factory, int initialSize, SceneObject* parent,
                       PoolBehaviour poolBehaviour)
    : factory_(std::move(factory)),
      objectTemplate_("(factory)"),
      parent_(parent),
      poolBehaviour_(poolBehaviour) {
  for (int i = 0; i < initialSize; ++i)
    MakeCopy();
}

// Leaves the copies in the scene and only clears their back pointer, so a later static return
// finds no pool and logs instead of using a dead one.
ObjectPool::~ObjectPool() {
  // Copies outlive their pool only when the owner goes first; they must not reach back.
  for (const Ref<PoolObject>& ref : poolObjects_)
    if (PoolObject* copy = ref.Get(); copy && copy->pool == this) copy->pool = nullptr;
}

// Handing out.
SceneObject* ObjectPool::GetObject() {
  bool instantiated;
  return GetObject(nullptr, instantiated);
}
SceneObject* ObjectPool::GetObject(bool& instantiated) {
  return GetObject(nullptr, instantiated);
}
SceneObject* ObjectPool::GetObject(SceneObject* parent) {
  bool instantiated;
  return GetObject(parent, instantiated);
}

SceneObject* ObjectPool::GetObject(SceneObject* parent, bool& instantiated) {
  // Written before any exit, which is why the short overloads can pass an uninitialised flag.
  instantiated = false;
  PoolObject* copy = nullptr;
  // With copy 0 in use and 1 and 2 idle, this picks 1. Copies already destroyed or being destroyed
  // are passed over.
  for (const Ref<PoolObject>& ref : poolObjects_)
    if (PoolObject* c = ref.Get(); c && !c->IsDestroying() && c->isInPool) {
      copy = c;
      break;
    }
  if (!copy) {
    copy = MakeCopy();
    if (!copy) return nullptr;
    instantiated = true;
  }
  Show(*copy);
  // Must be cleared before returning, or the next call would hand out the same copy again.
  copy->isInPool = false;
  if (parent) MoveKeepingLocal(copy->Object(), parent);
  return &copy->Object();
}

// Returning.
void ObjectPool::ReturnObjectToPool(PoolObject& poolObject) {
  // Uses this pool's parent and behaviour, so the copy must be one of its own. Returning an idle
  // copy again just repeats the same state.
  MoveKeepingLocal(poolObject.Object(), parent_.Get());
  Hide(poolObject);
  poolObject.isInPool = true;
}

void ObjectPool::ReturnObjectToPool(SceneObject& object) {
  PoolObject* copy = object.GetComponent<PoolObject>();
  if (!copy || !copy->pool) {
    Log::Warning("[ObjectPool] ReturnToPool: " + object.Name() + " does not belong to any pool.");
    return;
  }
  copy->pool->ReturnObjectToPool(*copy);
}

void ObjectPool::ReturnAllObjectsToPool() {
  for (const Ref<PoolObject>& ref : poolObjects_)
    if (PoolObject* copy = ref.Get()) ReturnObjectToPool(*copy);
}

SceneObject& ObjectPool::CreatePoolContainer(SceneObject& containerParent,
                                             const std::string& name) {
  SceneObject& container = containerParent.CreateChild(name);
  if (containerParent.GetComponent<RectTransform>()) container.AddComponent<RectTransform>();
  container.SetActive(false);
  return container;
}

// Copies.
PoolObject* ObjectPool::MakeCopy() {
  // Calling an empty std::function would throw, so a missing factory is treated like a failed
  // copy.
  SceneObject* object = factory_ ? factory_(parent_.Get()) : nullptr;
  if (!object) {
    Log::Error("[ObjectPool] Cannot make a copy of the template \"" + objectTemplate_ + "\".");
    return nullptr;
  }
  PoolObject& copy = object->AddComponent<PoolObject>();
  copy.pool = this;
  if (poolBehaviour_ == PoolBehaviour::FadeGroup)
    copy.fadeGroup = &object->GetOrAddComponent<FadeGroup>();
  poolObjects_.push_back(&copy);
  ReturnObjectToPool(copy);
  return &copy;
}

void ObjectPool::Show(PoolObject& copy) {
  if (poolBehaviour_ == PoolBehaviour::SceneObject) {
    copy.Object().SetActive(true);
    return;
  }
  if (!copy.fadeGroup) copy.fadeGroup = &copy.Object().GetOrAddComponent<FadeGroup>();
  copy.fadeGroup->SetAlpha(1);
  copy.fadeGroup->SetInteractable(true);
  copy.fadeGroup->SetBlocksRaycasts(true);
}

void ObjectPool::Hide(PoolObject& copy) {
  if (poolBehaviour_ == PoolBehaviour::SceneObject) {
    copy.Object().SetActive(false);
    return;
  }
  if (!copy.fadeGroup) copy.fadeGroup = &copy.Object().GetOrAddComponent<FadeGroup>();
  copy.fadeGroup->SetAlpha(0);
  copy.fadeGroup->SetInteractable(false);
  copy.fadeGroup->SetBlocksRaycasts(false);
}

void ObjectPool::MoveKeepingLocal(SceneObject& object, SceneObject* parent) {
  // The usual exit for a fresh copy, whose factory was given this same parent.
  if (object.Parent() == parent) return;
  if (auto* rt = object.GetComponent<RectTransform>())
    rt->SetParent(parent, false);
  else
    object.SetParent(parent);
}

}  // namespace tintaro
