// Readable names of C++ types for log messages ("GameManager", not a mangled name).
#pragma once

#include <string>
#include <typeinfo>

namespace tintaro {

// The unqualified class name of `type`, without namespaces or template arguments' namespaces.
std::string TypeName(const std::type_info& type);

template <typename T>
std::string TypeName() {
  return TypeName(typeid(T));
}

}  // namespace tintaro
