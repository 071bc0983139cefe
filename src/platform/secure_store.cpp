/*
 * Keeps secrets in a map in memory: a put replaces the earlier value, a get returns a copy, and
 * deleting an absent name still succeeds.
 */
#include "platform/secure_store.h"

namespace tintaro {

bool MemorySecureStore::Put(std::string_view name, std::string_view secret) {
  secrets_.insert_or_assign(std::string(name), std::string(secret));
  return true;
}

std::optional<std::string> MemorySecureStore::Get(std::string_view name) {
  auto it = secrets_.find(name);
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

bool MemorySecureStore::Delete(std::string_view name) {
  auto it = secrets_.find(name);
  if (it != secrets_.end()) secrets_.erase(it);
  return true;
}

}  // namespace tintaro
