// A content service in two layers: addresses under a prefix (the player's own levels, "user/...")
// are files of a folder on this device; every other address goes to the inner service (the
// built-in or hosted catalogue), untouched. So the level loader, the thumbnails and the game load
// the player's levels exactly as the others, through the one content service.
// Main thread only: files are read and decoded on the reader's threads, and every operation of the
// folder completes in the frame loop's input stage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/content/loaded_resources.h"
#include "platform/content_service.h"
#include "platform/scene.h"

namespace tintaro {

namespace content {
class ContentReader;
}

class OverlayContentService final : public ContentService {
 public:
  // A file of the folder larger than this is refused before it is read.
  static constexpr std::int64_t kMaxFileBytes = std::int64_t{64} << 20;

  // `inner` may be null (no built-in content): then only the folder serves. `prefix` ends with
  // '/'. Polls in `engine`'s frames.
  OverlayContentService(Engine& engine, std::unique_ptr<ContentService> inner, std::string prefix,
                        std::filesystem::path folder);
  ~OverlayContentService() override;

  ContentService* Inner() const { return inner_.get(); }
  // Whether the folder serves this address.
  bool IsLocal(const std::string& address) const;

  // ContentService.
  ContentOperationPtr Initialize() override;
  // Under the prefix: the file, or a failure naming the address (no such file, outside the
  // folder, too large).
  ContentOperationPtr LoadBytes(const std::string& address) override;
  ContentOperationPtr LoadImage(const std::string& address) override;
  void Release(const ContentOperationPtr& operation) override;
  // The folder's files are on the device already: downloads and catalogue updates are the inner
  // service's alone.
  ContentOperationPtr GetDownloadSize(const std::vector<std::string>& keys) override;
  ContentOperationPtr DownloadDependencies(const std::vector<std::string>& keys) override;
  ContentOperationPtr CheckForCatalogUpdates() override;
  ContentOperationPtr UpdateCatalogs(const std::vector<std::string>& catalogIds) override;
  ContentOperationPtr ClearDependencyCache(const std::string& key) override;
  ContentOperationPtr LoadTemplate(const std::string& address) override;
  bool IsContentReachable() const override;
  // The folder's addresses always; the others as the inner service says.
  bool IsAddressReachable(const std::string& address) const override;
  std::string CatalogVersion() const override;
  // The inner service's answer; none for the folder's addresses (a file is found by reading it).
  std::optional<bool> HasContent(const std::string& address) const override;
  // The inner service's: what lies beside its content (pictures of remote screens).
  std::string BaseAddress() const override;
  std::size_t LoadedResourceCount() const override;

 private:
  ContentOperationPtr LoadLocal(const std::string& address, bool image);
  void Poll();

  Engine& engine_;
  Engine::HookHandle hook_ = 0;
  std::unique_ptr<ContentService> inner_;
  std::string prefix_;
  std::filesystem::path folder_;
  std::unique_ptr<content::ContentReader> reader_;
  std::uint64_t nextJob_ = 1;
  std::map<std::uint64_t, ContentOperationPtr> running_;
  // Outcomes known at the call (a refusal with its reason, a resource in memory already),
  // completed at the next poll like every outcome.
  struct Known {
    ContentOperationPtr op;
    std::string failure;
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const ContentImage> image;
  };
  std::vector<Known> known_;
  content::LoadedResources loaded_;
};

}  // namespace tintaro
