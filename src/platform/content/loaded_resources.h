// The files and pictures a content service has handed out, by address: a later load of the same
// address shares the one in memory while any operation (or a holder of its bytes) still keeps it,
// and the count of live ones is the service's LoadedResourceCount. Nothing is kept past its last
// holder. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/content_service.h"

namespace tintaro::content {

class LoadedResources {
 public:
  // The live resource of `address`, or null.
  std::shared_ptr<const std::string> Bytes(const std::string& address) const {
    return Find(bytes_, address);
  }
  std::shared_ptr<const ContentImage> Image(const std::string& address) const {
    return Find(images_, address);
  }
  void Keep(const std::string& address, const std::shared_ptr<const std::string>& bytes) {
    bytes_[address] = bytes;
  }
  void Keep(const std::string& address, const std::shared_ptr<const ContentImage>& image) {
    images_[address] = image;
  }
  // New loads read again; holders of the old resources keep theirs.
  void Forget() {
    bytes_.clear();
    images_.clear();
  }
  std::size_t Count() const { return Live(bytes_) + Live(images_); }

 private:
  template <typename T>
  using Book = std::map<std::string, std::weak_ptr<const T>>;

  template <typename T>
  static std::shared_ptr<const T> Find(const Book<T>& book, const std::string& address) {
    auto found = book.find(address);
    return found == book.end() ? nullptr : found->second.lock();
  }
  template <typename T>
  static std::size_t Live(const Book<T>& book) {
    std::size_t count = 0;
    for (const auto& [address, held] : book)
      count += held.expired() ? 0 : 1;
    return count;
  }

  Book<std::string> bytes_;
  Book<ContentImage> images_;
};

}  // namespace tintaro::content
