// Callback lists: named notifications between parts of the app. Assigning a function replaces the
// list, `+=` and `Add` append, invoking calls every entry in order. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tintaro {

template <typename Signature>
class CallbackList;

template <typename... Args>
class CallbackList<void(Args...)> {
 public:
  using Function = std::function<void(Args...)>;
  // Identifies one registration, so the same handler can be removed again.
  using Handle = std::uint64_t;

  CallbackList() = default;

  // Replaces every registration with `function` (an empty function clears the list).
  CallbackList& operator=(Function function) {
    entries_.clear();
    if (function) Add(std::move(function));
    return *this;
  }
  CallbackList& operator+=(Function function) {
    Add(std::move(function));
    return *this;
  }

  Handle Add(Function function) {
    Handle handle = nextHandle_++;
    if (function) entries_.push_back({handle, std::move(function)});
    return handle;
  }
  // Returns false when the handle is not registered (any more).
  bool Remove(Handle handle) {
    return std::erase_if(entries_, [handle](const Entry& e) { return e.handle == handle; }) > 0;
  }
  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }

  // Calls every entry registered when the call began; handlers may change the list meanwhile.
  void operator()(Args... args) const {
    std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot)
      entry.function(args...);
  }

 private:
  struct Entry {
    Handle handle;
    Function function;
  };
  std::vector<Entry> entries_;
  Handle nextHandle_ = 1;
};

}  // namespace tintaro
