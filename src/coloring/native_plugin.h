// The thin layer over the native share and gallery bridge (platform/native_share.h): each
// operation addresses the bridge's share class "com.tevrol.share.Share" or utils class
// "com.tevrol.utils.Utils", on the bridge of the given services (Services::share). Stateless;
// main thread only.
#pragma once

#include <string>

namespace tintaro {

class Services;

class NativePlugin {
 public:
  // Whether both native classes are there; otherwise logs
  // "[NativePlugin] SharePlugin has not been imported." and returns false.
  static bool Exists(Services& services);
  // Whether the image was handed to the app (false when it is not installed).
  static bool TryShareToTwitter(Services& services, const std::string& imagePath);
  static bool TryShareToInstagram(Services& services, const std::string& imagePath);
  // Opens the system's share chooser with the image.
  static void ShareToOther(Services& services, const std::string& imagePath);
  static bool HasPhotosPermission(Services& services);
  // What went wrong in the bridge's last check, save or share, for the player; empty: nothing,
  // or the phone's own notices apply.
  static std::string LastProblem(Services& services);
  // Adds the image to the gallery. True when it was stored: a desktop save can really fail
  // (disk full, folder not writable), and the player must not be told it worked.
  static bool SaveImageToPhotos(Services& services, const std::string& imagePath,
                                const std::string& imageName, const std::string& imageDescription);
};

}  // namespace tintaro
