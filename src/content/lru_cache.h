// A least-recently-used cache of a fixed capacity: the remote image manager keeps downloaded
// textures in one. Reading a key makes it the most recent; writing past the capacity drops the
// least recent entry. Not thread-safe.
#pragma once

#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tintaro {

template <typename K, typename V>
class LRUCache {
 public:
  // A capacity of 0 (or less) keeps nothing.
  explicit LRUCache(int capacity) : capacity_(capacity) {}

  // Whether the key is cached; the order does not change.
  bool ContainsKey(const K& key) const { return cacheMap_.count(key) != 0; }

  // The value, made the most recent; V{} when the key is not cached.
  V Get(const K& key) {
    auto found = cacheMap_.find(key);
    if (found == cacheMap_.end()) return V{};
    lruList_.splice(lruList_.begin(), lruList_, found->second);
    return found->second->second;
  }

  // A cached key gets the value and becomes the most recent; a new one goes to the front, after
  // the least recent entry was dropped when the cache is full.
  void Add(const K& key, V value) {
    if (auto found = cacheMap_.find(key); found != cacheMap_.end()) {
      found->second->second = std::move(value);
      lruList_.splice(lruList_.begin(), lruList_, found->second);
      return;
    }
    if (capacity_ <= 0) return;
    if (static_cast<int>(lruList_.size()) >= capacity_) {
      cacheMap_.erase(lruList_.back().first);
      lruList_.pop_back();
    }
    lruList_.emplace_front(key, std::move(value));
    cacheMap_.emplace(key, lruList_.begin());
  }

  // Drops the key when it is cached.
  void Remove(const K& key) {
    auto found = cacheMap_.find(key);
    if (found == cacheMap_.end()) return;
    lruList_.erase(found->second);
    cacheMap_.erase(found);
  }

  int Capacity() const { return capacity_; }
  int Count() const { return static_cast<int>(lruList_.size()); }
  // The keys, most recent first.
  std::vector<K> Keys() const {
    std::vector<K> keys;
    for (const auto& entry : lruList_)
      keys.push_back(entry.first);
    return keys;
  }

 private:
  int capacity_;
  std::list<std::pair<K, V>> lruList_;
  std::unordered_map<K, typename std::list<std::pair<K, V>>::iterator> cacheMap_;
};

}  // namespace tintaro
