/*
 * Forwards sharing, permission and gallery requests to the bridge held by the given services. Each
 * operation first checks, through Bridge, that the native class it needs is present; if not, an
 * error is logged and the operation reports false or, for ShareToOther, does nothing. No bridge
 * pointer is kept between calls.
 */
#include "coloring/native_plugin.h"

#include <string_view>

#include "platform/log.h"
#include "platform/native_share.h"
#include "platform/services.h"

namespace tintaro {

namespace {
constexpr std::string_view kNotImported = "[NativePlugin] SharePlugin has not been imported.";

// The bridge when it provides `className`; otherwise logs that it is missing.
NativeShareBridge* Bridge(Services& services, std::string_view className) {
  // Borrowed only: the services keep ownership.
  NativeShareBridge* bridge = services.share.get();
  if (bridge && bridge->HasClass(className)) return bridge;
  Log::Error(kNotImported);
  return nullptr;
}
}  // namespace

// Bypasses Bridge, so asking without a bridge logs nothing and gives an empty string.
std::string NativePlugin::LastProblem(Services& services) {
  NativeShareBridge* bridge = services.share.get();
  return bridge ? bridge->LastProblem() : std::string();
}

// Stricter than the single operations, which need one class each: sharing can still work when only
// the utils class is absent and this returns false.
bool NativePlugin::Exists(Services& services) {
  NativeShareBridge* bridge = services.share.get();
  if (bridge && bridge->HasClass(kNativeShareClass) && bridge->HasClass(kNativeUtilsClass))
    return true;
  Log::Error(kNotImported);
  return false;
}

// The message posted with the image is always empty.
bool NativePlugin::TryShareToTwitter(Services& services, const std::string& imagePath) {
  NativeShareBridge* bridge = Bridge(services, kNativeShareClass);
  return bridge && bridge->ShareToTwitter("", imagePath);
}

bool NativePlugin::TryShareToInstagram(Services& services, const std::string& imagePath) {
  NativeShareBridge* bridge = Bridge(services, kNativeShareClass);
  return bridge && bridge->ShareToInstagram("", imagePath);
}

// Has no result, so a missing bridge shows only in the log.
void NativePlugin::ShareToOther(Services& services, const std::string& imagePath) {
  if (NativeShareBridge* bridge = Bridge(services, kNativeShareClass))
    bridge->ShareToOther(imagePath);
}

// False means either that the permission is not held or that the bridge or its utils class is
// missing; only the latter logs the error here.
bool NativePlugin::HasPhotosPermission(Services& services) {
  NativeShareBridge* bridge = Bridge(services, kNativeUtilsClass);
  return bridge && bridge->HasPermission(std::string(kWriteStoragePermission));
}

bool NativePlugin::SaveImageToPhotos(Services& services, const std::string& imagePath,
                                     const std::string& imageName,
                                     const std::string& imageDescription) {
  NativeShareBridge* bridge = Bridge(services, kNativeUtilsClass);
  return bridge && bridge->SaveImageToGallery(imagePath, imageName, imageDescription);
}

}  // namespace tintaro
