// Scene singletons: the base of every manager, reached from anywhere as T::Instance(). The manager
// registers itself in its creation step; asked for earlier, the first active T made so far is
// registered in its place. Main thread only; never from the background worker.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/type_name.h"

namespace tintaro {

template <typename T>
class SingletonComponent : public Component {
 public:
  SingletonComponent() { made_.push_back(this); }
  ~SingletonComponent() override {
    std::erase(made_, this);
    if (instance_ == static_cast<SingletonComponent*>(this)) instance_ = nullptr;
  }

  // The registered manager; when none is registered, the first T made whose object is active in
  // the hierarchy, which is then registered and initialised. Logs a warning and returns null when
  // there is none.
  static T* Instance() {
    if (!instance_) {
      for (SingletonComponent* made : made_)
        if (made->HasObject() && !made->IsDestroying() && made->Object().ActiveInHierarchy()) {
          T* found = static_cast<T*>(made);
          instance_ = found;
          found->Initialize();
          break;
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

  // The one instance per manager type, and the managers of that type alive, in the order
  // they were made (the scene search a manager asked for before its creation step needs them).
  static inline T* instance_ = nullptr;
  static inline std::vector<SingletonComponent*> made_;
  bool initialized_ = false;
};

}  // namespace tintaro
