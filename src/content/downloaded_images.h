// The folder "DownloadedImages" of the private data folder: ImageLoader shows the pictures found
// there by name and picks up new ones as they arrive (through the services' folder watcher, whose
// events are delivered on the main thread), and ImageManager downloads the picture package
// "image_package.zip" into it once. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/folder_watcher.h"
#include "platform/scene.h"

namespace tintaro {

class Texture;

class ImageLoader : public Component {
 public:
  static constexpr const char* downloadFolderPath = "DownloadedImages";

  // Base names; a picture is the file name + ".jpg".
  std::vector<std::string> imageFileNames;
  // Files larger than this, or pictures larger than the limits, are refused.
  std::int64_t maxFileBytes = std::int64_t{8} << 20;
  codec::ImageLimits limits{4096, 4096, std::int64_t{4096} * 4096};

  // The file shown last; empty until one is.
  const std::filesystem::path& LoadedFile() const { return loaded_; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void OnFolderEvent(const FolderEvent& event);
  void LoadFile(const std::filesystem::path& path);

  FolderWatcher* watcher_ = nullptr;
  FolderWatcher::Handle watch_ = 0;
  std::filesystem::path loaded_;
};

class ImageManager : public Component {
 public:
  struct ImageInfo {
    std::string fileName;
    std::shared_ptr<Texture> texture;
  };
  static constexpr const char* kPackageFileName = "image_package.zip";
  static constexpr std::int64_t kMaxPackageBytes = std::int64_t{64} << 20;

  std::string packageUrl;
  // Set when first activated: "DownloadedImages" under the private data folder.
  std::filesystem::path downloadFolderPath;
  // Not filled: the package is only stored.
  std::vector<ImageInfo> images;

  bool Finished() const { return finished_; }

 protected:
  void Start() override;

 private:
  Routine Download();
  bool finished_ = false;
};

}  // namespace tintaro
