// The load manager's start-up pre-download: every file of the label "1" with the progress bar,
// then the label "2". Failures are only logged; the app plays on with what is cached.
#include <cmath>

#include "coloring/load_manager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

std::string DownloadCause(const ContentOperationPtr& download,
                          const LoadManager::HeldContent& held) {
  if (!download) return "no content service";
  if (!held.Get()) return "the content service was replaced during the download";
  return download->Error();
}

}  // namespace

void LoadManager::StartPreDownload() {
  if (progressUI) progressUI->SetActive(!isprogressBarable);
  StartRoutine(PreDownloadAssets("1", [this](float progress) { OnDownloadProgress(progress); }));
}

Routine LoadManager::PreDownloadAssets(std::string label, std::function<void(float)> onProgress) {
  Log::Info("[LoadManager] 开始预下载 label 为 '" + label + "' 的资源。");
  // The download starts in the first frame, once the scene built with the load manager is in
  // place (and the content service given, if that came later).
  co_await NextFrame();
  if (!Content()) co_await WaitUntil([this] { return Content() != nullptr; });
  // The download is given back to the service that made it, and only while that one is still
  // there: a service replaced meanwhile took its operations with it (they never finish).
  const HeldContent held = HoldContent();
  ContentOperationPtr download = held.Get() ? held.Get()->DownloadDependencies({label}) : nullptr;
  while (download && !download->IsDone() && held.Get()) {
    if (onProgress) onProgress(download->PercentComplete());
    co_await NextFrame();
  }
  if (onProgress) onProgress(1);
  if (download && download->Succeeded()) {
    Log::Info("[LoadManager] '" + label + "' 资源下载完成。");
  } else {
    Log::Error("[LoadManager] '" + label + "' 资源下载失败。");
    // The reason, which the fixed line above leaves out.
    Log::Error("[LoadManager] Cause: " + DownloadCause(download, held));
  }
  if (ContentService* content = held.Get(); content && download) content->Release(download);
  StartRoutine(CheckAndUpdateAssets("2"));
}

Routine LoadManager::CheckAndUpdateAssets(std::string label) {
  Log::Info("[LoadManager] 检查并更新 label 为 '" + label + "' 的资源。");
  const HeldContent held = HoldContent();
  ContentOperationPtr download = held.Get() ? held.Get()->DownloadDependencies({label}) : nullptr;
  if (download)
    co_await WaitUntil([&download, &held] { return download->IsDone() || !held.Get(); });
  if (download && download->Succeeded()) {
    Log::Info("[LoadManager] '" + label + "' 资源更新完成。");
  } else {
    Log::Error("[LoadManager] '" + label + "' 资源更新失败。");
    Log::Error("[LoadManager] Cause: " + DownloadCause(download, held));
  }
  if (ContentService* content = held.Get(); content && download) content->Release(download);
}

int LoadManager::ProgressPercent(float progress) {
  // std::nearbyint rounds halves to even in the default rounding mode.
  const float percent = progress * 100.0f;
  return static_cast<int>(std::nearbyint(percent));
}

void LoadManager::OnDownloadProgress(float progress) {
  preDownloadProgress_ = progress;
  if (progressBar) progressBar->SetFillAmount(progress);
  const int percent = ProgressPercent(progress);
  if (progressText) progressText->SetText(std::to_string(percent) + "%");
  if (percent >= 95) {
    if (progressUI) progressUI->SetActive(false);
    if (dailyRewardPanel) dailyRewardPanel->SetActive(true);
    isprogressBarable = true;
  }
}

}  // namespace tintaro
