/*
 * Carries a content operation from running to one final outcome, and gives a service its default
 * answers for content that needs no download. The Succeed and Fail methods store a result, set the
 * status and end in Finish, which calls the waiting callbacks; the first outcome wins and later
 * ones are ignored. A release drops the loaded resource and the callbacks, and a resource that
 * still arrives afterwards is dropped in Finish. The defaults for downloads and catalogues return
 * operations that are already done, so a callback added to them runs at once.
 */
#include "platform/content_service.h"

#include <algorithm>
#include <utility>

#include "platform/scene.h"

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

void ContentOperation::SucceedWithCatalogIds(std::vector<std::string> ids) {
  if (IsDone()) return;
  catalogIds_ = std::move(ids);
  status_ = ContentStatus::Succeeded;
  Finish();
}

void ContentOperation::SucceedWithLocators(std::vector<ContentLocator> locators) {
  if (IsDone()) return;
  locators_ = std::move(locators);
  status_ = ContentStatus::Succeeded;
  Finish();
}

void ContentOperation::SucceedWithTemplate(std::shared_ptr<const ObjectTemplate> objectTemplate) {
  if (IsDone()) return;
  template_ = std::move(objectTemplate);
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
  // An empty reason is replaced, so a failed operation has a text to show.
  error_ = error.empty() ? "unknown error" : std::move(error);
  status_ = ContentStatus::Failed;
  Finish();
}

// The status stays as it is: a running operation can still receive its outcome, and Finish then
// throws the resource away.
void ContentOperation::MarkReleased() {
  released_ = true;
  bytes_.reset();
  image_.reset();
  template_.reset();
  completed_.clear();
}

void ContentOperation::Finish() {
  progress_ = 1;
  if (released_) {
    bytes_.reset();
    image_.reset();
    template_.reset();
    return;
  }
  // The list is moved out before the calls because a callback may release the operation, which
  // clears completed_ and would break the loop. The callbacks after that one are skipped.
  std::vector<Completed> callbacks = std::move(completed_);
  completed_.clear();
  for (Completed& callback : callbacks)
    if (!released_) callback(*this);
}

// ContentService.

ContentService::ContentService() = default;
ContentService::~ContentService() = default;

// A service without a remote host holds everything already: nothing to download.
ContentOperationPtr ContentService::GetDownloadSize(const std::vector<std::string>&) {
  auto op = std::make_shared<ContentOperation>("download size");
  op->SucceedWithSize(0);
  return op;
}

ContentOperationPtr ContentService::DownloadDependencies(const std::vector<std::string>&) {
  auto op = std::make_shared<ContentOperation>("download");
  op->Succeed();
  return op;
}

ContentOperationPtr ContentService::CheckForCatalogUpdates() {
  auto op = std::make_shared<ContentOperation>("catalogue check");
  op->SucceedWithCatalogIds({});
  return op;
}

ContentOperationPtr ContentService::UpdateCatalogs(const std::vector<std::string>& catalogIds) {
  auto op = std::make_shared<ContentOperation>("catalogue update");
  // The default check finds no ids, so handing its result on succeeds with no locators; only a
  // request for a named catalogue fails.
  if (catalogIds.empty())
    op->SucceedWithLocators({});
  else
    op->Fail("this content service has no catalogue update for '" + catalogIds.front() + "'");
  return op;
}

ContentOperationPtr ContentService::ClearDependencyCache(const std::string& key) {
  auto op = std::make_shared<ContentOperation>(key);
  op->Succeed();  // nothing is cached
  return op;
}

ContentOperationPtr ContentService::LoadTemplate(const std::string& address) {
  // Through LoadBytes, so every service (and its limits) serves templates the same way.
  auto op = std::make_shared<ContentOperation>(address);
  ContentOperationPtr bytes = LoadBytes(address);
  // The callback holds the caller's operation weakly, so a dropped one is not kept alive by the
  // load. It holds `bytes` strongly until that load completes and Finish lets go of the callback.
  std::weak_ptr<ContentOperation> weak = op;
  bytes->OnCompleted([this, weak, bytes](ContentOperation& done) {
    ContentOperationPtr target = weak.lock();
    if (target && !target->Released()) {
      std::string error;
      std::optional<ObjectTemplate> parsed;
      if (!done.Succeeded() || !done.Bytes())
        error = done.Error();
      else if (!(parsed = ObjectTemplate::Parse(*done.Bytes(), &error)))
        error = "Cannot load the template at '" + done.Address() + "': " + error;
      if (parsed)
        target->SucceedWithTemplate(std::make_shared<const ObjectTemplate>(std::move(*parsed)));
      else
        target->Fail(error);
    }
    // Comes after the parsing, which reads the bytes, and runs on success, on failure and when the
    // caller has gone.
    Release(bytes);
  });
  return op;
}

void ContentService::ReleaseInstance(SceneObject& instance) {
  instance.GetEngine().Destroy(instance);
}

}  // namespace tintaro
