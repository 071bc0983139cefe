/*
 * Turns a texture into a PNG at one fixed path and hands that path to the native bridge. All four
 * ways out go through SaveImageForSharing, so a new share overwrites the file of the one before.
 * The three direct shares let a ShareFileError reach their caller, while saving to the gallery
 * catches it and reports false through its callback.
 */
#include "coloring/share_manager.h"

#include <system_error>

#include "coloring/native_plugin.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/png_writer.h"

namespace tintaro {

std::filesystem::path ShareManager::ShareFilePath() {
  return files::DataFolder() / "images" / "share_image.png";
}

// Share file.

std::string ShareManager::SaveImageForSharing(const Texture& texture) {
  const std::filesystem::path path = ShareFilePath();
  // With an error code, a failed folder creation leaves here as ShareFileError, the type
  // SaveImageToPhotos catches. A folder that already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec)
    throw ShareFileError("cannot create " + path.parent_path().string() + ": " + ec.message());
  const std::uint8_t* pixels = texture.Pixels();
  std::string error;
  // The row stride is in bytes, four per pixel: 1024 for a width of 256.
  std::optional<std::string> png =
      pixels ? png::Encode(pixels, texture.Width(), texture.Height(),
                           static_cast<std::size_t>(texture.Width()) * 4, {}, &error)
             : std::nullopt;
  if (!png) throw ShareFileError("cannot encode the picture: " + (pixels ? error : "no pixels"));
  if (!files::WriteFileAtomic(path, *png, &error))
    throw ShareFileError("cannot write " + path.string() + ": " + error);
  return path.string();
}

// Shares.

bool ShareManager::ShareToTwitter(const Texture& texture) {
  return NativePlugin::TryShareToTwitter(GetEngine().Services(), SaveImageForSharing(texture));
}

bool ShareManager::ShareToInstagram(const Texture& texture) {
  return NativePlugin::TryShareToInstagram(GetEngine().Services(), SaveImageForSharing(texture));
}

void ShareManager::ShareToOther(const Texture& texture) {
  NativePlugin::ShareToOther(GetEngine().Services(), SaveImageForSharing(texture));
}

void ShareManager::SaveImageToPhotos(const Texture& texture,
                                     const std::function<void(bool)>& callback) {
  // The permission is not asked for here: the caller sends the player to the settings.
  if (!NativePlugin::HasPhotosPermission(GetEngine().Services())) {
    if (callback) callback(false);
    return;
  }
  // Stays false when the share file throws. The callback runs after the try block, so an exception
  // of its own is not taken for a failed write.
  bool saved = false;
  try {
    saved =
        NativePlugin::SaveImageToPhotos(GetEngine().Services(), SaveImageForSharing(texture),
                                        androidGallaryImageName, androidGallaryImageDescription);
  } catch (const ShareFileError& e) {
    Log::Error(std::string("[ShareManager] ") + e.what());
  }
  if (callback) callback(saved);
}

}  // namespace tintaro
