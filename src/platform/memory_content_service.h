// The in-memory twin of the content service, for tests and benchmarks: bytes and pictures stored
// by address, every load complete when it is asked for. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content_service.h"

namespace tintaro {

class MemoryContentService : public ContentService {
 public:
  ContentOperationPtr Initialize() override;
  // Fails with "no file at <address>" for an address not in `files`.
  ContentOperationPtr LoadBytes(const std::string& address) override;
  // `images`, else `anyImage`; fails with "no image at <address>" when neither has one.
  ContentOperationPtr LoadImage(const std::string& address) override;
  void Release(const ContentOperationPtr& operation) override;
  // Loads handed out and not released yet.
  std::size_t LoadedResourceCount() const override { return held_.size(); }
  std::optional<bool> HasContent(const std::string& address) const override {
    return files.contains(address) || images.contains(address) || anyImage != nullptr;
  }

  std::map<std::string, std::shared_ptr<const std::string>> files;
  std::map<std::string, std::shared_ptr<const ContentImage>> images;
  std::shared_ptr<const ContentImage> anyImage;

 private:
  std::vector<ContentOperationPtr> held_;
};

}  // namespace tintaro
