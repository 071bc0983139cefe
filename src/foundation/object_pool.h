// Object pools: copies of one object template handed out and taken back instead of creating and
// destroying scene objects (list items, palette entries, flying coins). A pool is a plain object
// owned by its list, screen or manager. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace tintaro {

class FadeGroup;
class ObjectPool;

// Added by a pool to every copy it makes.
class PoolObject : public Component {
 public:
  bool isInPool = false;
  ObjectPool* pool = nullptr;      // the pool that made the copy; null once that pool is gone
  FadeGroup* fadeGroup = nullptr;  // only for the FadeGroup behaviour
};

class ObjectPool {
 public:
  enum class PoolBehaviour {
    SceneObject = 0,  // idle copies are deactivated
    FadeGroup = 1,    // idle copies stay active, invisible and ignoring pointer input
  };
  // Makes one copy under `parent` (null: a root) and returns it, or null.
  using Factory = std::function<SceneObject*(SceneObject* parent)>;

  // A pool of copies of the engine's template `objectTemplate`; makes `initialSize` idle copies.
  ObjectPool(Engine& engine, std::string objectTemplate, int initialSize, SceneObject* parent,
             PoolBehaviour poolBehaviour);
  // A pool whose copies come from `factory`.
  ObjectPool(Factory factory, int initialSize, SceneObject* parent, PoolBehaviour poolBehaviour);
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Handing out: the oldest idle copy, or a new one (`instantiated` says which). With `parent`
  // the copy moves under it keeping its local placement values. Null only when no copy can be
  // made (an unknown template).
  SceneObject* GetObject();
  SceneObject* GetObject(bool& instantiated);
  SceneObject* GetObject(SceneObject* parent);
  SceneObject* GetObject(SceneObject* parent, bool& instantiated);
  template <typename T>
  T* GetObject() {
    bool instantiated;
    return Typed<T>(GetObject(nullptr, instantiated));
  }
  template <typename T>
  T* GetObject(bool& instantiated) {
    return Typed<T>(GetObject(nullptr, instantiated));
  }
  template <typename T>
  T* GetObject(SceneObject* parent) {
    bool instantiated;
    return Typed<T>(GetObject(parent, instantiated));
  }
  template <typename T>
  T* GetObject(SceneObject* parent, bool& instantiated) {
    return Typed<T>(GetObject(parent, instantiated));
  }

  // Returning.
  // Makes the copy idle in this pool.
  void ReturnObjectToPool(PoolObject& poolObject);
  // Makes the object idle in the pool that made it; logs a warning when no pool made it.
  static void ReturnObjectToPool(SceneObject& object);
  // Makes every copy of this pool idle, in creation order.
  void ReturnAllObjectsToPool();

  // A new, deactivated object `name` under `containerParent`, for idle copies that must stay
  // out of sight. It gets a rect transform when its parent has one.
  static SceneObject& CreatePoolContainer(SceneObject& containerParent, const std::string& name);

  // Every copy this pool made, in creation order (destroyed ones read as null).
  const std::vector<Ref<PoolObject>>& PoolObjects() const { return poolObjects_; }
  SceneObject* Parent() const { return parent_.Get(); }
  PoolBehaviour Behaviour() const { return poolBehaviour_; }

 private:
  template <typename T>
  static T* Typed(SceneObject* object) {
    return object ? object->GetComponent<T>() : nullptr;
  }
  PoolObject* MakeCopy();
  void Show(PoolObject& copy);
  void Hide(PoolObject& copy);
  static void MoveKeepingLocal(SceneObject& object, SceneObject* parent);

  Factory factory_;
  std::string objectTemplate_;
  std::vector<Ref<PoolObject>> poolObjects_;
  Ref<SceneObject> parent_;
  PoolBehaviour poolBehaviour_;
};

}  // namespace tintaro
