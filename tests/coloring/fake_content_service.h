// An in-memory content service for loader tests: serves what the test put in, completes loads in
// the next frame (or when the test lets a held address go), and counts loads and releases.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/content_service.h"
#include "platform/scene.h"

namespace tintaro::testing {

// Every load becomes an operation that is recorded in `all_` and queued in `pending_`; the
// input-stage hook then runs Poll, which finishes queued operations from the byte and image maps.
// The maps are read at that moment and not at the request, so a test can still serve an address
// after its load has started. A held address stays in the queue from frame to frame. Release only
// marks the operation and counts it, and the resource counts are worked out by walking `all_`.
class FakeContentService final : public ContentService {
 public:
  explicit FakeContentService(Engine& engine) : engine_(engine) {
    // The hook captures `this`, so the destructor has to remove it; the engine must therefore
    // outlive this service.
    hook_ = engine_.AddHook(FrameStage::Input, [this] { Poll(); });
  }
  ~FakeContentService() override { engine_.RemoveHook(hook_); }

  void ServeBytes(const std::string& address, std::string bytes) {
    bytes_[address] = std::make_shared<const std::string>(std::move(bytes));
  }
  void ServeImage(const std::string& address, int width = 2, int height = 2) {
    auto image = std::make_shared<ContentImage>();
    image->width = width;
    image->height = height;
    // Four bytes per pixel, all 255: the default 2 x 2 picture gets 16 bytes and is opaque white.
    image->rgba.assign(static_cast<std::size_t>(width * height * 4), 255);
    images_[address] = image;
  }
  void ServeImage(const std::string& address, ContentImage pixels) {
    images_[address] = std::make_shared<ContentImage>(std::move(pixels));
  }
  // Loads of a held address stay running until Let(address).
  void Hold(const std::string& address) { held_.insert(address); }
  // Completes nothing by itself: the operation is still queued and finishes at the next Poll.
  void Let(const std::string& address) { held_.erase(address); }
  // The next image load throws (an error inside the loader's routine).
  void ThrowOnImageLoad() { throwOnImage_ = true; }

  ContentOperationPtr Initialize() override {
    auto op = std::make_shared<ContentOperation>("catalog");
    op->Succeed();
    return op;
  }
  ContentOperationPtr LoadBytes(const std::string& address) override {
    return Start(address, false);
  }
  ContentOperationPtr LoadImage(const std::string& address) override {
    // Thrown before Start, so the failed call adds nothing to `Loads`, `all_` or the queue.
    if (throwOnImage_) throw std::runtime_error("image loading broke");
    return Start(address, true);
  }
  // Done at once, as the base's, unless `label` of a one-key download is held: then it runs
  // until let go.
  ContentOperationPtr DownloadDependencies(const std::vector<std::string>& keys) override {
    // A held download is queued like a load but is not counted in `loads_`. With two or more keys
    // the holds are not consulted.
    if (keys.size() != 1 || !held_.contains(keys[0]))
      return ContentService::DownloadDependencies(keys);
    auto op = std::make_shared<ContentOperation>(keys[0]);
    all_.push_back(op);
    pending_.push_back({op, Kind::Download});
    return op;
  }
  void Release(const ContentOperationPtr& op) override {
    // Null and repeated releases are ignored, so the counter gives the number of distinct
    // operations released.
    if (!op || op->Released()) return;
    op->MarkReleased();
    ++releases_;
  }
  std::optional<bool> HasContent(const std::string& address) const override {
    return bytes_.contains(address) || images_.contains(address);
  }
  std::size_t LoadedResourceCount() const override {
    std::size_t count = 0;
    // Held downloads that were let go count here too, since they are in `all_`; the operation from
    // Initialize is not.
    for (const ContentOperationPtr& op : all_)
      if (op->Succeeded() && !op->Released()) ++count;
    return count;
  }

  int Loads(const std::string& address) const {
    auto found = loads_.find(address);
    return found == loads_.end() ? 0 : found->second;
  }
  int Releases() const { return releases_; }
  // Operations neither released nor failed: what the loader still holds or waits for.
  std::size_t Outstanding() const {
    // A finished load still counts until it is released, while a failed one drops out without a
    // release.
    std::size_t count = 0;
    for (const ContentOperationPtr& op : all_)
      if (!op->Released() && op->Status() != ContentStatus::Failed) ++count;
    return count;
  }

 private:
  enum class Kind { Bytes, Image, Download };
  struct Pending {
    ContentOperationPtr op;
    Kind kind;
  };

  ContentOperationPtr Start(const std::string& address, bool image) {
    auto op = std::make_shared<ContentOperation>(address);
    ++loads_[address];
    all_.push_back(op);
    pending_.push_back({op, image ? Kind::Image : Kind::Bytes});
    return op;
  }

  void Poll() {
    // The queue is moved to a local list first, so that held entries can be pushed back into
    // `pending_` without disturbing the loop; they wait for the next Poll.
    std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    for (Pending& p : pending) {
      const std::string& address = p.op->Address();
      if (held_.contains(address)) {
        pending_.push_back(p);
        continue;
      }
      if (p.kind == Kind::Download) {
        p.op->Succeed();
      } else if (p.kind == Kind::Image) {
        auto found = images_.find(address);
        if (found != images_.end())
          p.op->SucceedWithImage(found->second);
        else
          p.op->Fail("no image at " + address);
      } else {
        auto found = bytes_.find(address);
        if (found != bytes_.end())
          p.op->SucceedWithBytes(found->second);
        else
          p.op->Fail("nothing at " + address);
      }
    }
  }

  Engine& engine_;
  Engine::HookHandle hook_ = 0;
  std::map<std::string, std::shared_ptr<const std::string>> bytes_;
  std::map<std::string, std::shared_ptr<const ContentImage>> images_;
  std::set<std::string> held_;
  std::vector<Pending> pending_;
  // Entries are never removed, so an operation can still be counted after the loader has dropped
  // its own pointer.
  std::vector<ContentOperationPtr> all_;
  std::map<std::string, int> loads_;
  int releases_ = 0;
  bool throwOnImage_ = false;
};

}  // namespace tintaro::testing
