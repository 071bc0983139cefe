#include "social/click_handler.h"

#include <system_error>

#include "economy/coin_manager2.h"
#include "economy/currency_manager.h"
#include "foundation/worker.h"
#include "platform/analytics.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/png_writer.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "social/share_info.h"

namespace tintaro {
namespace {

constexpr std::string_view kTag = "[ClickHandler] ";

bool IsHttp(const std::string& address) {
  return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

// Reads (a local file), decodes within the bounds and keeps the promotional picture as a JPEG in
// the cache folder, on a thread of its own: no frame waits for the disk, decoder or encoder.
// The results are read once Stopped() was seen.
class PromoPictureWorker : public Worker {
 public:
  PromoPictureWorker(std::string bytes, std::string path)
      : bytes_(std::move(bytes)), path_(std::move(path)) {}

  std::optional<PixelBuffer> pixels;
  std::shared_ptr<const std::string> encoded;
  std::filesystem::path saved;
  std::string problem;  // empty: saved

 protected:
  void Begin() override {}
  void DoWork() override {
    Work();
    Stop();
  }

 private:
  void Work() {
    if (!path_.empty()) {
      std::string why;
      std::optional<std::string> read = files::ReadFileUpTo(
          path_, static_cast<std::uintmax_t>(ClickHandler::kMaxPictureBytes), &why);
      if (!read) {
        problem = path_ + ": " + why;
        return;
      }
      bytes_ = std::move(*read);
    }
    std::string error;
    constexpr int side = ClickHandler::kMaxPictureSide;
    pixels = codec::Decode(bytes_, &error, {side, side, std::int64_t{side} * side});
    // The preview decodes these bytes again when it shows: they are a fraction of the pixels.
    encoded = std::make_shared<const std::string>(std::move(bytes_));
    if (!pixels) {
      problem = "it is not a picture we can read (" + error + ")";
      return;
    }
    std::optional<std::string> jpeg = codec::EncodeJpeg(*pixels);  // the codec's default quality
    const std::filesystem::path path = files::CacheFolder() / ClickHandler::kDownloadedFileName;
    if (!jpeg || !files::WriteFileAtomic(path, *jpeg, &error)) {
      problem = "it cannot be saved as " + path.string() + " (" + error + ")";
      pixels.reset();
      return;
    }
    saved = path;
  }

  std::string bytes_;
  std::string path_;  // set: the picture is read from this file first
};

// Decodes the promotional picture for its preview, on a thread of its own; `pixels` is read once
// Stopped() was seen.
class PromoPreviewWorker : public Worker {
 public:
  explicit PromoPreviewWorker(std::shared_ptr<const std::string> bytes)
      : bytes_(std::move(bytes)) {}

  std::optional<PixelBuffer> pixels;

 protected:
  void Begin() override {}
  void DoWork() override {
    constexpr int side = ClickHandler::kMaxPictureSide;
    std::string error;
    if (bytes_) pixels = codec::Decode(*bytes_, &error, {side, side, std::int64_t{side} * side});
    Stop();
  }

 private:
  std::shared_ptr<const std::string> bytes_;
};

ShareResult FromRaw(int raw) {
  if (raw == static_cast<int>(ShareResult::Shared)) return ShareResult::Shared;
  if (raw == static_cast<int>(ShareResult::NotShared)) return ShareResult::NotShared;
  return ShareResult::Unknown;
}

}  // namespace

ClickHandler* ClickHandler::Instance(Engine& engine) {
  return engine.FindFirst<ClickHandler>();
}

// Start-up.

void ClickHandler::Start() {
  customTargetUrl = storeHost + "/store/apps/details?id=" + packageId;
  if (ShareSheet* sheet = Sheet()) {
    Ref<ClickHandler> self(this);
    subscribed_ = sheet;
    completedHandle_ = sheet->onCompleted.Add([self](ShareResult reported, const std::string& t) {
      if (ClickHandler* handler = self.Get())
        handler->OnShareCompleted(static_cast<int>(reported), t);
    });
  }
  DownloadImage(promoImageUrl);
}

void ClickHandler::OnDestroy() {
  // The sheet belongs to the services, which outlive the scene unless the engine is going down.
  if (subscribed_ && GetEngine().Services().shareSheet.get() == subscribed_)
    subscribed_->onCompleted.Remove(completedHandle_);
  subscribed_ = nullptr;
}

ShareSheet* ClickHandler::Sheet() {
  return GetEngine().Services().shareSheet.get();
}

// The promotional picture.

void ClickHandler::RetryDownload() {
  if (!downloading_) DownloadImage(promoImageUrl);
}

void ClickHandler::DownloadImage(const std::string& url) {
  if (url.empty()) {
    DownloadFailed("no address is set");
    return;
  }
  if (!IsHttp(url)) {
    // A local run keeps its content in a folder: the picture is read from there.
    downloading_ = true;
    StartRoutine(SavePicture({}, url.rfind("file://", 0) == 0 ? url.substr(7) : url));
    return;
  }
  HttpClient* http = GetEngine().Services().http.get();
  if (!http) {
    DownloadFailed("there is no network client");
    return;
  }
  HttpRequest request;
  request.url = url;
  request.maxBodyBytes = kMaxPictureBytes;
  downloading_ = true;
  Ref<ClickHandler> self(this);
  http->Send(std::move(request), [self](HttpResponse& response) {
    ClickHandler* handler = self.Get();
    if (!handler) return;
    if (!response.Ok()) {
      handler->downloading_ = false;
      handler->DownloadFailed(response.Reason());
    } else {
      handler->StartRoutine(handler->SavePicture(std::move(response.body), {}));
    }
  });
}

Routine ClickHandler::SavePicture(std::string bytes, std::string path) {
  auto worker = std::make_shared<PromoPictureWorker>(std::move(bytes), std::move(path));
  worker->StartWorker();
  co_await WaitUntil([&worker] { return worker->Stopped(); });
  downloading_ = false;
  if (!worker->problem.empty() || !worker->pixels) {
    DownloadFailed(worker->problem.empty() ? worker->Error() : worker->problem);
    co_return;
  }
  downloadedfilePath = worker->saved.string();
  Log::Info("图片保存到: " + downloadedfilePath);
  if (NetretryButton) NetretryButton->SetActive(false);
  SetStatus(std::string());
  promoEncoded_ = std::move(worker->encoded);
  worker.reset();  // its pixels
  if (previewWanted_ && !previewDecoding_) StartRoutine(DecodePreview());
}

void ClickHandler::ShowPreview() {
  previewWanted_ = true;
  if (promoEncoded_ && !promoSprite_ && !previewDecoding_) StartRoutine(DecodePreview());
}

Routine ClickHandler::DecodePreview() {
  if (!promoPreview || !promoEncoded_) co_return;
  previewDecoding_ = true;
  auto worker = std::make_shared<PromoPreviewWorker>(promoEncoded_);
  worker->StartWorker();
  co_await WaitUntil([&worker] { return worker->Stopped(); });
  previewDecoding_ = false;
  if (!worker->pixels) co_return;
  promoSprite_ = Sprite::Whole(MakeTexture(*worker->pixels), "promo");
  promoPreview->SetSprite(promoSprite_);
  promoPreview->SetColor(Color::White());
}

void ClickHandler::DownloadFailed(const std::string& reason) {
  Log::Error(std::string(kTag) + "The promotional picture could not be downloaded: " + reason);
  if (NetretryButton) NetretryButton->SetActive(true);
  SetStatus("The picture to share could not be downloaded.");
}

// Shares.

void ClickHandler::ShareToApp(const std::string& package, const std::string& appName,
                              bool withPicture, const std::string& url, bool storedResult,
                              const std::string& eventName) {
  ShareSheet* sheet = Sheet();
  if (sheet && sheet->IsInstalled(package)) {
    ShareRequest request;
    request.subject = SHARE_INFO::SUBJECT;
    request.text = SHARE_INFO::GetText2(customTargetUrl);
    request.url = url;
    // Until the promotional picture is saved, its shares go out without it.
    if (withPicture && !downloadedfilePath.empty()) request.files.push_back(downloadedfilePath);
    request.targets = {package};
    OpenShare(*sheet, request, storedResult);
  } else {
    Log::Info(std::string(kTag) + package + " is not installed; nothing to share to.");
    SetStatus(appName + " is not installed on this device.");
  }
  LogShareEvent(eventName);
}

void ClickHandler::OpenShare(ShareSheet& sheet, const ShareRequest& request, bool storedResult) {
  Ref<ClickHandler> self(this);
  auto answered = std::make_shared<bool>(false);
  sheet.Share(request, [self, storedResult, answered](ShareResult reported, const std::string&) {
    // One share pays at most once, even when a sheet answers it twice.
    if (*answered) return;
    *answered = true;
    if (ClickHandler* handler = self.Get())
      handler->ShareResultCallback(storedResult ? handler->result : reported);
  });
}

void ClickHandler::ShareToWhatsApp() {
  ShareToApp(kWhatsAppPackage, "WhatsApp", true, customTargetUrl, false, "Share_To_WhatsApp");
}

void ClickHandler::ShareToInstagram() {
  ShareToApp(kInstagramPackage, "Instagram", false, customTargetUrl, false, "Share_To_Instagram");
}

void ClickHandler::ShareToTwitter() {
  ShareToApp(kTwitterPackage, "Twitter", true, customTargetUrl, false, "Share_To_Twitter");
}

void ClickHandler::ShareToFacebookFeed() {
  ShareToApp(kFacebookPackage, "Facebook", true, std::string(), false, "Share_To_Facebook_Feed_1");
}

void ClickHandler::ShareToMessenger() {
  ShareToApp(kMessengerPackage, "Messenger", false, customTargetUrl, true, "Share_To_Messenger");
}

void ClickHandler::Invite() {
  ShareSheet* sheet = Sheet();
  if (!sheet) {
    Log::Warning(std::string(kTag) + "There is no share sheet.");
    return;
  }
  ShareRequest request;
  request.subject = SHARE_INFO::SUBJECT;
  request.text = SHARE_INFO::GetFacebookGroupText1(std::string());
  request.url = customTargetUrl;
  const std::filesystem::path picture = files::CacheFolder() / kDownloadedFileName;
  std::error_code ec;
  if (std::filesystem::is_regular_file(picture, ec)) request.files.push_back(picture);
  OpenShare(*sheet, request, false);
}

void ClickHandler::ShareSomething() {
  StartRoutine(ShareAfterScreenshot());
}

Routine ClickHandler::ShareAfterScreenshot() {
  const std::filesystem::path path = files::CacheFolder() / kScreenshotFileName;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  // The screen is read once this frame is drawn.
  co_await EndOfFrame();
  if (!TakeScreenshotAndShare()) {
    SetStatus("The screen could not be captured.");
    co_return;
  }
  ShareSheet* sheet = Sheet();
  if (!sheet) co_return;
  ShareRequest request;
  request.subject = SHARE_INFO::SUBJECT;
  request.text = SHARE_INFO::GetFacebookGroupText1(std::string());
  request.url = customTargetUrl;
  request.files = {path};
  OpenShare(*sheet, request, false);
}

bool ClickHandler::TakeScreenshotAndShare() {
  Renderer* renderer = GetEngine().Services().renderer.get();
  if (!renderer) {
    Log::Error(std::string(kTag) + "There is no screen to take a screenshot of.");
    return false;
  }
  PixelBuffer screen = renderer->ReadScreen();
  std::string error;
  // Three channels: the screen is opaque.
  std::optional<std::string> png = png::Encode(screen, {png::PngOptions::Channels::Rgb, 1}, &error);
  const std::filesystem::path path = files::CacheFolder() / kScreenshotFileName;
  if (!png || !files::WriteFileAtomic(path, *png, &error)) {
    Log::Error(std::string(kTag) + "The screenshot could not be written: " + error);
    return false;
  }
  return true;
}

void ClickHandler::ShareTestx() {
  ShareSheet* sheet = Sheet();
  if (!sheet) return;
  ShareRequest request;
  request.text =
      "Sometimes all you need is a little splash of color. Enjoy relaxing moment with Tintaro. " +
      customTargetUrl;
  request.url = customTargetUrl;
  request.targets = {kFacebookPackage};
  sheet->Share(request, nullptr);
}

// Results.

void ClickHandler::OnShareCompleted(int resultRaw, const std::string& target) {
  const ShareResult reported = FromRaw(resultRaw);
  switch (result) {
    case ShareResult::Unknown:
      result = reported;
      shareTarget = target;
      break;
    case ShareResult::NotShared:
      if (reported == ShareResult::Shared) {
        result = reported;
        shareTarget = target;
      } else if (reported == ShareResult::NotShared && !target.empty()) {
        shareTarget = target;
      }
      break;
    case ShareResult::Shared:
      if (reported == ShareResult::Shared && !target.empty()) shareTarget = target;
      break;
  }
  resultReceived = true;
}

void ClickHandler::ShareResultCallback(ShareResult shareResult) {
  ShareSheet* sheet = Sheet();
  const std::string message = sheet ? sheet->LastMessage() : std::string();
  if (shareResult == ShareResult::Shared) {
    Log::Info("分享成功！用户将获得奖励。");
    OnRewardAdGranted();
    SetStatus("Thanks for sharing! +" + std::to_string(kShareReward) + " coins" +
              (message.empty() ? std::string() : "\n" + message));
  } else if (shareResult == ShareResult::NotShared) {
    Log::Info("分享未成功，用户未获得积分。");
    SetStatus(message.empty() ? std::string("Not shared.") : message);
  } else {
    Log::Info("未知分享结果。");
    SetStatus(std::string());
  }
}

void ClickHandler::SetStatus(const std::string& text) {
  if (statusText) statusText->SetText(text);
}

void ClickHandler::OnRewardAdGranted() {
  CurrencyManager* currencies = CurrencyManager::Instance();
  if (!currencies) return;
  currencies->Give("coins", kShareReward);
  const int balance = currencies->GetAmount("coins");
  // The flight's counter starts at the balance before the grant and lands on the new one.
  if (CoinManager2* coins = CoinManager2::Instance())
    coins->AnimateCoins(kShareReward, balance - kShareReward,
                        rewardAdButton ? rewardAdButton->GetComponent<RectTransform>() : nullptr, 0,
                        0);
  GetEngine().Services().Analytics().LogEvent(
      AnalyticsLogger::kEarnVirtualCurrencyEvent,
      {{AnalyticsLogger::kValueParameter, kShareReward},
       {AnalyticsLogger::kVirtualCurrencyNameParameter, "coins"}});
}

void ClickHandler::LogShareEvent(const std::string& eventName) {
  GetEngine().Services().Analytics().LogEvent(
      eventName, {{AnalyticsLogger::kItemNameParameter, "Shared_Item"}});
}

}  // namespace tintaro
