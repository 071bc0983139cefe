#include "platform/content_service.h"

#include <algorithm>
#include <utility>

namespace tintaro {

// ContentOperation.

void ContentOperation::OnCompleted(Completed callback) {
  if (!callback || released_) return;
  if (IsDone()) {
    callback(*this);
    return;
  }
  completed_.push_back(std::move(callback));
}

void ContentOperation::SucceedWithBytes(std::shared_ptr<const std::string> bytes) {
  if (IsDone()) return;
  bytes_ = std::move(bytes);
  status_ = ContentStatus::Succeeded;
  Finish();
}

void ContentOperation::SucceedWithImage(std::shared_ptr<const ContentImage> image) {
  if (IsDone()) return;
  image_ = std::move(image);
  status_ = ContentStatus::Succeeded;
  Finish();
}

void ContentOperation::SucceedWithSize(std::int64_t bytes) {
  if (IsDone()) return;
  downloadSize_ = bytes;
  status_ = ContentStatus::Succeeded;
  Finish();
}

void ContentOperation::Succeed() {
  if (IsDone()) return;
  status_ = ContentStatus::Succeeded;
  Finish();
}

void ContentOperation::Fail(std::string error) {
  if (IsDone()) return;
  error_ = error.empty() ? "unknown error" : std::move(error);
  status_ = ContentStatus::Failed;
  Finish();
}

void ContentOperation::MarkReleased() {
  released_ = true;
  bytes_.reset();
  image_.reset();
  completed_.clear();
}

void ContentOperation::Finish() {
  progress_ = 1;
  if (released_) {
    bytes_.reset();
    image_.reset();
    return;
  }
  std::vector<Completed> callbacks = std::move(completed_);
  completed_.clear();
  for (Completed& callback : callbacks)
    if (!released_) callback(*this);
}

// ContentService.

ContentService::ContentService() = default;
ContentService::~ContentService() = default;

ContentOperationPtr ContentService::GetDownloadSize(const std::vector<std::string>&) {
  auto op = std::make_shared<ContentOperation>("download size");
  op->Fail("this content service does not download");
  return op;
}

ContentOperationPtr ContentService::DownloadDependencies(const std::vector<std::string>&) {
  auto op = std::make_shared<ContentOperation>("download");
  op->Fail("this content service does not download");
  return op;
}

}  // namespace tintaro
