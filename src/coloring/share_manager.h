// Writes a captured picture to the share file (share_image.png in the folder images of the private
// data folder) and passes it to the native share bridge: to Twitter, to Instagram, to the system's
// chooser or to the gallery. Main thread only; the encoding and the write are synchronous.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/singleton_component.h"
#include "platform/mesh.h"

namespace tintaro {

// The share file could not be encoded or written (storage full, folder not writable). No share
// happens; the caller decides what the player sees.
class ShareFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ShareManager : public SingletonComponent<ShareManager> {
 public:
  // Authored: title and description given to images saved to the gallery.
  std::string androidGallaryImageName;
  std::string androidGallaryImageDescription;

  // None of these keeps the texture. The three shares throw ShareFileError when the share file
  // cannot be written.
  // False when the app is not installed.
  bool ShareToTwitter(const Texture& texture);
  bool ShareToInstagram(const Texture& texture);
  void ShareToOther(const Texture& texture);
  // Reports through `callback` whether the picture was stored: false without the storage
  // permission (nothing is written then), when the share file cannot be written or when the
  // gallery refuses it.
  void SaveImageToPhotos(const Texture& texture, const std::function<void(bool)>& callback);
  // Writes the share file, replacing it, and returns its path.
  std::string SaveImageForSharing(const Texture& texture);

  // <private data folder>/images/share_image.png
  static std::filesystem::path ShareFilePath();
};

}  // namespace tintaro
