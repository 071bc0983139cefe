// Payload arrays: the loosely typed data that travels with events and popups. A slot matches a
// type only when its run-time type is exactly that type (no conversions, no base classes).
#pragma once

#include <any>
#include <cstddef>
#include <typeinfo>
#include <vector>

namespace tintaro {

using Payload = std::vector<std::any>;

template <typename T>
bool HoldsExactly(const std::any& value) {
  return value.type() == typeid(T);
}

// The slot's value when it exists and holds exactly a T; otherwise null.
template <typename T>
const T* PayloadGet(const Payload& payload, std::size_t index) {
  if (index >= payload.size()) return nullptr;
  return std::any_cast<T>(&payload[index]);
}

}  // namespace tintaro
