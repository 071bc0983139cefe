// Scene singletons: the base of every manager, reached from anywhere as T::Instance(). The manager
// registers itself in its creation step; asked for earlier, it is found by a scene search.
// Main thread only; never from the background worker.
#pragma once

#include <string>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/type_name.h"

namespace tintaro {

template <typename T>
class SingletonComponent : public Component {
 public:
  // The registered manager; when none is registered, the first active T in the scene, which is
  // then registered and initialised. Logs a warning and returns null when there is none.
  static T* Instance() {
    if (!instance_) {
      Engine* engine = Engine::Current();
      if (T* found = engine ? engine->FindFirst<T>() : nullptr) {
        instance_ = found;
        found->Initialize();
      }
    }
    if (!instance_)
      Log::Warning("[SingletonComponent] Returning null instance for component of type " +
                   TypeName<T>() + ".");
    return instance_;
  }

  // Whether a manager is registered; never searches (safe while the app shuts down).
  static bool Exists() { return instance_ != nullptr; }

  // Registers this object's T as the instance unless another one is registered already.
  bool SetInstance() {
    T* own = Object().template GetComponent<T>();
    if (instance_ && instance_ != own) {
      Log::Warning("[SingletonComponent] Instance already set for type " + TypeName<T>());
      return false;
    }
    instance_ = own;
    if (own) own->Initialize();
    return true;
  }

 protected:
  // Derived managers that override these call the base first.
  void Awake() override { SetInstance(); }
  void OnDestroy() override {
    if (instance_ == static_cast<SingletonComponent*>(this)) instance_ = nullptr;
  }
  // Runs once per object, when it first becomes the instance.
  virtual void OnInitialize() {}

 private:
  void Initialize() {
    if (initialized_) return;
    initialized_ = true;
    OnInitialize();
  }

  static inline T* instance_ = nullptr;
  bool initialized_ = false;
};

}  // namespace tintaro
