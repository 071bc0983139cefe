// The native share and gallery bridge: shares an image file to a named app or through the system's
// chooser, saves images to the gallery and answers permission questions. The game reaches it
// through NativePlugin from its engine's Services::share; the app sets the desktop bridge there at
// start-up, tests a recording double.
// Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro {

// The native classes of the bridge and the permission the gallery needs.
inline constexpr std::string_view kNativeShareClass = "com.tevrol.share.Share";
inline constexpr std::string_view kNativeUtilsClass = "com.tevrol.utils.Utils";
inline constexpr std::string_view kWriteStoragePermission =
    "android.permission.WRITE_EXTERNAL_STORAGE";

class NativeShareBridge {
 public:
  virtual ~NativeShareBridge() = default;

  // Whether the bridge provides the native class `className`.
  virtual bool HasClass(std::string_view className) const = 0;

  // The share class. The app shares answer whether the image was handed to the app.
  virtual bool ShareToTwitter(const std::string& text, const std::string& imagePath) = 0;
  virtual bool ShareToInstagram(const std::string& text, const std::string& imagePath) = 0;
  virtual void ShareToOther(const std::string& imagePath) = 0;

  // The utils class.
  virtual bool HasPermission(const std::string& permission) = 0;
  // Adds a copy of the image to the gallery; false when it could not be stored.
  virtual bool SaveImageToGallery(const std::string& imagePath, const std::string& imageName,
                                  const std::string& imageDescription) = 0;

  // What went wrong in the last permission check, gallery save or share, in this platform's own
  // words for the player (which folder and why, what to do); empty when nothing did, or when the
  // phone's own notices apply.
  virtual std::string LastProblem() const { return {}; }
};

// The desktop bridge (platform/share/).
//
// There are no social apps to hand a picture to on a desktop, so the two app shares answer false.
// "Share to other" copies the picture into <pictures>/<app folder>/Shared, opens that folder with
// the desktop's opener when there is one and puts the share text (the copy's path when the text is
// empty) on the clipboard; without an opener, LastProblem says where the picture is and that
// nothing could open it. A refused pictures folder is named with its reason in LastProblem, with
// the way to choose another (--pictures-dir), instead of the phone's permission text. The storage
// permission is granted when the pictures folder is writable (or can be created); the gallery is
// <pictures>/<app folder>, where every save gets a new file named after the image name, never
// replacing an earlier picture.
struct DesktopShareOptions {
  // Empty: the user's pictures folder (UserPicturesFolder()).
  std::filesystem::path picturesFolder;
  std::string appFolderName = "Tintaro";
  // A program started with the folder as its only argument; empty: folders are not opened.
  std::string opener = "xdg-open";
  std::string shareText;
};

std::unique_ptr<NativeShareBridge> CreateDesktopNativeShare(DesktopShareOptions options = {});

// `xdg-user-dir PICTURES` when it names a folder other than the home folder, otherwise
// $HOME/Pictures.
std::filesystem::path UserPicturesFolder();

// A file name made of `name`: characters that cannot or should not appear in one (separators,
// control characters, a leading dot) are replaced; empty names become `fallback`.
std::string SafeFileName(std::string_view name, std::string_view fallback);

// Writes `bytes` to `folder`/`stem``extension`, or to "`stem` (2)`extension`", "(3)" ... when that
// name is taken, never replacing a file; the file appears complete or not at all. The folder is
// created when missing. Returns the path written, or empty with the reason in `error`.
std::filesystem::path WriteNewFile(const std::filesystem::path& folder, std::string_view stem,
                                   std::string_view extension, std::string_view bytes,
                                   std::string* error = nullptr);
// Removes the temporary files WriteNewFile leaves in `folder` when the program is killed while
// writing, once they are older than `minimumAge` (a younger one may be another running copy's
// write in progress). Returns how many were removed.
int RemoveStaleNewFileTemporaries(const std::filesystem::path& folder,
                                  std::chrono::seconds minimumAge = std::chrono::seconds(60));

// The test double: answers as its switches say and records every call, with the bytes of the
// image file as they were when the call was made (the share file is overwritten by the next share).
class RecordingNativeShare : public NativeShareBridge {
 public:
  struct Call {
    std::string method;  // the native method's name ("shareToTwitter", "saveImageToGallery", ...)
    std::vector<std::string> arguments;
    std::string imageBytes;  // empty when the call has no image or the file could not be read
  };

  bool hasShareClass = true;
  bool hasUtilsClass = true;
  bool twitterInstalled = true;
  bool instagramInstalled = true;
  bool photosPermission = true;
  bool gallerySaveSucceeds = true;

  std::vector<Call> calls;

  // The calls of one method, in order.
  std::vector<Call> CallsOf(std::string_view method) const;

  bool HasClass(std::string_view className) const override;
  bool ShareToTwitter(const std::string& text, const std::string& imagePath) override;
  bool ShareToInstagram(const std::string& text, const std::string& imagePath) override;
  void ShareToOther(const std::string& imagePath) override;
  bool HasPermission(const std::string& permission) override;
  bool SaveImageToGallery(const std::string& imagePath, const std::string& imageName,
                          const std::string& imageDescription) override;

 private:
  void Record(std::string method, std::vector<std::string> arguments, const std::string* image);
};

}  // namespace tintaro
