// Fills the picture elements (objects named "Image") of a scrolling view, such as the Discover
// screen's banner, with pictures downloaded from a picture server, one at a time in list order,
// keeping the textures in a small least-recently-used cache. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/lru_cache.h"
#include "content/picture_download.h"
#include "platform/scene.h"

namespace tintaro {

class Image;
class Text;
class Texture;

class RemoteImageManager : public Component {
 public:
  static constexpr int maxCacheSize = 20;
  static constexpr int maxImagesToLoad = 70;

  // Authored: the picture file names, one per line, and the view whose elements are filled.
  Text* remoteImageText = nullptr;
  SceneObject* scrollViewParent = nullptr;
  // Address prefix of the picture folder on the picture server.
  std::string domain;
  // Bounds of every picture downloaded.
  PictureLimits limits;
  // Whether to pause before the next picture; the default compares the process's memory with
  // the device's.
  std::function<bool()> memoryUsageIsHigh;

  std::optional<LRUCache<std::string, std::shared_ptr<Texture>>> imageCache;

  // The addresses shown so far, in order, and how many loads failed.
  const std::vector<std::string>& ShownAddresses() const { return shown_; }
  int FailedCount() const { return failed_; }
  bool Finished() const { return finished_; }

 protected:
  void Start() override;
  // Loads a shown picture again when the GPU lost it (it is kept there only).
  void Update() override;

 private:
  Routine LoadImages();
  // Shown in every element still there. `again`: a picture shown before, loaded once more (not
  // counted as shown twice).
  Routine LoadImage(std::string address, std::vector<Ref<Image>> elements, bool again = false);
  void Show(Image& element, const std::shared_ptr<Texture>& texture, const std::string& address,
            bool again = false);

  struct Showing {
    Ref<Image> element;
    std::string address;
    std::weak_ptr<Texture> texture;
  };
  std::vector<Showing> showing_;
  std::vector<std::string> shown_;
  int failed_ = 0;
  bool finished_ = false;
};

// Shows a whole texture in an image element.
void ShowWholeTexture(Image& element, std::shared_ptr<Texture> texture);

class TemplateComponents;

// The template kind "RemoteImageManager": fills the elements named "Image" below its object.
// Settings: "files" (the names, a string of lines or an array of strings) and "domain" (an
// http(s) address, or one relative to the content host, default "images/"; `contentBase` gives
// the content service's base address when the template is built). Names and relative domains
// are relative paths that stay inside the picture folder, so a served template cannot reach
// other files of a local content folder.
void RegisterRemoteImageComponents(TemplateComponents& components,
                                   std::function<std::string()> contentBase);

}  // namespace tintaro
