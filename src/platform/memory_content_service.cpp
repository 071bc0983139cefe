/*
 * Answers each load at once from maps in memory, with an operation that has already succeeded or
 * failed. Successful loads also go into `held_`, whose size is the loaded count. They stay there
 * until Release takes them out, while failed ones never enter it.
 */
#include "platform/memory_content_service.h"

#include <algorithm>

namespace tintaro {

ContentOperationPtr MemoryContentService::Initialize() {
  auto op = std::make_shared<ContentOperation>("");
  op->Succeed();
  return op;
}

ContentOperationPtr MemoryContentService::LoadBytes(const std::string& address) {
  auto op = std::make_shared<ContentOperation>(address);
  auto found = files.find(address);
  if (found == files.end()) {
    op->Fail("no file at " + address);
    return op;
  }
  op->SucceedWithBytes(found->second);
  held_.push_back(op);
  return op;
}

ContentOperationPtr MemoryContentService::LoadImage(const std::string& address) {
  auto op = std::make_shared<ContentOperation>(address);
  auto found = images.find(address);
  // An address stored with a null image fails; `anyImage` steps in only for addresses missing from
  // the map.
  std::shared_ptr<const ContentImage> image = found != images.end() ? found->second : anyImage;
  if (!image) {
    op->Fail("no image at " + address);
    return op;
  }
  op->SucceedWithImage(std::move(image));
  held_.push_back(op);
  return op;
}

void MemoryContentService::Release(const ContentOperationPtr& operation) {
  // Releasing the same operation twice changes nothing the second time.
  if (!operation || operation->Released()) return;
  operation->MarkReleased();
  std::erase(held_, operation);
}

}  // namespace tintaro
