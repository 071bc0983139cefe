// Sharing the app: the promotional picture with a text and the store page address to a chosen
// messaging or social app, invitations through the system's chooser, and a screenshot of the
// screen. A share the share sheet reports as completed pays 30 coins with a coin flight. The share
// sheet, HTTP client, renderer and analytics logger are the engine's services. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/share_sheet.h"

namespace tintaro {

class Image;
class Sprite;
class Text;

class ClickHandler : public Component {
 public:
  static constexpr const char* kScreenshotFileName = "shared_img.png";
  static constexpr const char* kDownloadedFileName = "downloaded_image.jpg";
  static constexpr const char* kWhatsAppPackage = "com.whatsapp";
  static constexpr const char* kInstagramPackage = "com.instagram.android";
  static constexpr const char* kTwitterPackage = "com.twitter.android";
  static constexpr const char* kFacebookPackage = "com.facebook.katana";
  static constexpr const char* kMessengerPackage = "com.facebook.orca";
  static constexpr int kShareReward = 30;
  // The largest promotional picture accepted, in bytes and pixels.
  static constexpr std::int64_t kMaxPictureBytes = 8 << 20;
  static constexpr int kMaxPictureSide = 4096;

  // The first ClickHandler of the scene, found on first use; null when there is none.
  static ClickHandler* Instance(Engine& engine);

  // Settings. The store page is <storeHost>/store/apps/details?id=<packageId>. The promotional
  // picture's address is http(s), or a file path (the content folder of a local run).
  std::string storeHost = "https://play.google.com";
  std::string packageId = "com.tintaro.colorbynumber";
  std::string promoImageUrl;

  // Authored parts.
  SceneObject* rewardAdButton = nullptr;
  SceneObject* NetretryButton = nullptr;
  // Optional: shows the promotional picture once it is saved and ShowPreview was called; says how
  // the last share went.
  Image* promoPreview = nullptr;
  Text* statusText = nullptr;

  // State.
  std::string customTargetUrl;
  std::string downloadedfilePath;
  ShareResult result = ShareResult::Unknown;
  std::string shareTarget;
  bool resultReceived = false;

  // Shares.
  void ShareToWhatsApp();
  void ShareToInstagram();
  void ShareToTwitter();
  void ShareToFacebookFeed();
  void ShareToMessenger();
  void Invite();
  void ShareSomething();
  void ShareTestx();
  // Merges a share report into `result` and `shareTarget`.
  void OnShareCompleted(int resultRaw, const std::string& target);
  // The share reward: 30 coins, their flight and the earn event.
  void OnRewardAdGranted();
  // The retry button: downloads the promotional picture again.
  void RetryDownload();

  // Whether the promotional picture is being downloaded.
  bool Downloading() const { return downloading_; }
  // The panel of `promoPreview` shows: the picture is decoded for it (on a worker) once it is
  // downloaded. Until then only its encoded bytes are kept: a hidden preview holds no pixels.
  void ShowPreview();
  // Whether the preview shows the picture.
  bool PreviewShown() const { return promoSprite_ != nullptr; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void DownloadImage(const std::string& url);
  // Decodes `bytes` (or the file at `path` when set) on a worker and keeps the picture.
  Routine SavePicture(std::string bytes, std::string path);
  void DownloadFailed(const std::string& reason);
  void ShareResultCallback(ShareResult shareResult);
  void LogShareEvent(const std::string& eventName);
  // One share to `package` when it is installed, then the analytics event in every case.
  void ShareToApp(const std::string& package, const std::string& appName, bool withPicture,
                  const std::string& url, bool storedResult, const std::string& eventName);
  // Opens `request`; its first answer goes to ShareResultCallback (with the stored `result`
  // instead of the reported one when `storedResult`).
  void OpenShare(ShareSheet& sheet, const ShareRequest& request, bool storedResult);
  void SetStatus(const std::string& text);
  Routine ShareAfterScreenshot();
  // Writes the screen to shared_img.png; false when there is no screen to read or it cannot be
  // written.
  bool TakeScreenshotAndShare();
  ShareSheet* Sheet();

  bool downloading_ = false;
  std::uint64_t completedHandle_ = 0;
  ShareSheet* subscribed_ = nullptr;
  // Decodes the promotional picture's bytes on a worker into the preview.
  Routine DecodePreview();

  std::shared_ptr<Sprite> promoSprite_;
  std::shared_ptr<const std::string> promoEncoded_;  // the downloaded picture, as it came
  bool previewWanted_ = false;
  bool previewDecoding_ = false;
};

}  // namespace tintaro
