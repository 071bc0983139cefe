// Addressable content: level files, atlases and other resources loaded by address from a catalogue
// (address -> path, size, hash, labels), served from a local folder or an HTTP(S) host through a
// local cache. Used by the level loader and, later, by the start-up content update.
// Main thread only: every operation completes on the main thread, from the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/object_template.h"
#include "platform/render.h"

namespace tintaro {

// A decoded picture (RGBA8, rows from the top), ready to become a texture.
using ContentImage = PixelBuffer;

enum class ContentStatus { Running, Succeeded, Failed };

class SceneObject;

// What an applied catalogue update brings: the catalogue's id and the keys (addresses) that are
// new or changed in it, the ones worth measuring and downloading.
struct ContentLocator {
  std::string catalogId;
  std::vector<std::string> keys;
  const std::vector<std::string>& Keys() const { return keys; }
};

// One asynchronous operation of the content service. The caller polls it (IsDone) or gives it a
// completion callback, reads its result, and hands it back with ContentService::Release, which
// drops the caller's share of the loaded resource. The results of different operation kinds live
// side by side so that new kinds (catalogue checks, download sizes, labelled downloads) add members
// rather than new types.
class ContentOperation {
 public:
  using Completed = std::function<void(ContentOperation&)>;

  explicit ContentOperation(std::string address) : address_(std::move(address)) {}
  ContentOperation(const ContentOperation&) = delete;
  ContentOperation& operator=(const ContentOperation&) = delete;

  // State.
  const std::string& Address() const { return address_; }
  ContentStatus Status() const { return status_; }
  bool IsDone() const { return status_ != ContentStatus::Running; }
  bool Succeeded() const { return status_ == ContentStatus::Succeeded; }
  // Why it failed; empty otherwise.
  const std::string& Error() const { return error_; }
  // 0..1 while running, 1 when done.
  float PercentComplete() const { return IsDone() ? 1.0f : progress_; }
  bool Released() const { return released_; }

  // Results; null unless the operation succeeded and has not been released.
  const std::string* Bytes() const { return bytes_.get(); }
  std::shared_ptr<const std::string> SharedBytes() const { return bytes_; }
  const ContentImage* Image() const { return image_.get(); }
  std::shared_ptr<const ContentImage> SharedImage() const { return image_; }
  // GetDownloadSize: the bytes still to download.
  std::int64_t DownloadSize() const { return downloadSize_; }
  // CheckForCatalogUpdates: the ids of catalogues whose remote version differs from the local one.
  const std::vector<std::string>& CatalogIds() const { return catalogIds_; }
  // UpdateCatalogs: one locator per updated catalogue.
  const std::vector<ContentLocator>& Locators() const { return locators_; }
  // LoadTemplate: the checked template, ready to build.
  std::shared_ptr<const ObjectTemplate> Template() const { return template_; }

  // Called once on the main thread when the operation is done (at once when it is done already),
  // unless it was released before.
  void OnCompleted(Completed callback);

  // For implementations of the service.
  void SetProgress(float progress) { progress_ = progress; }
  void SucceedWithBytes(std::shared_ptr<const std::string> bytes);
  void SucceedWithImage(std::shared_ptr<const ContentImage> image);
  void SucceedWithSize(std::int64_t bytes);
  void SucceedWithCatalogIds(std::vector<std::string> ids);
  void SucceedWithLocators(std::vector<ContentLocator> locators);
  void SucceedWithTemplate(std::shared_ptr<const ObjectTemplate> objectTemplate);
  void Succeed();
  void Fail(std::string error);
  // Drops the results and any completion callback still owed.
  void MarkReleased();

 private:
  void Finish();

  std::string address_;
  ContentStatus status_ = ContentStatus::Running;
  std::string error_;
  float progress_ = 0;
  bool released_ = false;
  std::shared_ptr<const std::string> bytes_;
  std::shared_ptr<const ContentImage> image_;
  std::int64_t downloadSize_ = 0;
  std::vector<std::string> catalogIds_;
  std::vector<ContentLocator> locators_;
  std::shared_ptr<const ObjectTemplate> template_;
  std::vector<Completed> completed_;
};

using ContentOperationPtr = std::shared_ptr<ContentOperation>;

class ContentService {
 public:
  ContentService();
  ContentService(const ContentService&) = delete;
  ContentService& operator=(const ContentService&) = delete;
  virtual ~ContentService();

  // Reads the catalogue; loads start it themselves when it has not run. Completes without a
  // result.
  virtual ContentOperationPtr Initialize() = 0;

  // Loading. A failed load completes with an error that names the address and the cause.
  // The raw bytes of the resource at `address`.
  virtual ContentOperationPtr LoadBytes(const std::string& address) = 0;
  // The resource at `address` decoded as a picture (PNG or JPEG).
  virtual ContentOperationPtr LoadImage(const std::string& address) = 0;
  // Gives an operation back: a running one is cancelled (it never calls back), a finished one
  // drops its result. Releasing twice or releasing null does nothing.
  virtual void Release(const ContentOperationPtr& operation) = 0;

  // Downloads ahead of use. A key is an address or a label of the catalogue; a key that is neither
  // fails the operation. A service without a remote host has nothing to download.
  // The bytes still to download for the keys (0 when all is cached, or the content is local).
  virtual ContentOperationPtr GetDownloadSize(const std::vector<std::string>& keys);
  // Brings every file the keys name into the cache; PercentComplete() while it runs.
  virtual ContentOperationPtr DownloadDependencies(const std::vector<std::string>& keys);

  // Catalogue updates. A service without a remote catalogue finds no updates.
  // Asks the host whether the catalogue changed (a conditional request: an unchanged one costs one
  // small exchange); CatalogIds() lists the changed ones, empty when none.
  virtual ContentOperationPtr CheckForCatalogUpdates();
  // Applies the changed catalogues found by the last check; Locators() lists, per catalogue, the
  // keys that are new or changed.
  virtual ContentOperationPtr UpdateCatalogs(const std::vector<std::string>& catalogIds);
  // Removes the cached files of the key (an address or a label), so the next load downloads them
  // again. Resources already loaded stay valid.
  virtual ContentOperationPtr ClearDependencyCache(const std::string& key);

  // Templates.
  // The object template at `address`, read and checked (ObjectTemplate::Parse); a malformed one
  // fails with the reason. Built with src/content's template builder.
  virtual ContentOperationPtr LoadTemplate(const std::string& address);
  // Gives back an instance built from a template: it is destroyed at the end of the frame.
  void ReleaseInstance(SceneObject& instance);

  // Whether content can be fetched now: a local folder always can, a remote host only while the
  // device has a network. Screens that show content ask this before loading.
  virtual bool IsContentReachable() const { return true; }
  // The same for one address: a service that also serves files of the device (the player's own
  // pictures) can fetch those whatever the network.
  virtual bool IsAddressReachable(const std::string& address) const {
    (void)address;
    return IsContentReachable();
  }

  // Whether there is content at `address` (the catalogue lists it); none when the service cannot
  // tell (its catalogue is not read yet, or it has none): a loader then finds out by loading.
  // Lets a loader ask for what it will need before it knows from a file that it needs it.
  virtual std::optional<bool> HasContent(const std::string& address) const {
    (void)address;
    return std::nullopt;
  }

  // The version of the catalogue in use, empty before it is read or without one.
  virtual std::string CatalogVersion() const { return {}; }
  // Where the content comes from (a folder or an http(s) address); empty when not from a place.
  // Pictures served beside the content (the Discover banner) are addressed relative to it.
  virtual std::string BaseAddress() const { return {}; }

  // Resources held in memory through operations not yet released (diagnostics, tests).
  virtual std::size_t LoadedResourceCount() const = 0;
};

}  // namespace tintaro
