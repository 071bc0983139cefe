#include "platform/services.h"

#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/folder_watcher.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/progress_sync.h"
#include "platform/scene.h"

namespace tintaro {

namespace {

class NullAnalyticsLogger : public AnalyticsLogger {
 public:
  void LogEvent(const std::string&, const std::vector<AnalyticsParameter>&) override {}
};

class NullProgressSync : public ProgressSyncService {
 public:
  void LocalSaved() override {}
  void Retry() override {}
  void Finish(std::chrono::milliseconds) override {}
  ProgressSyncStatus Status() const override { return {}; }
};

}  // namespace

Services::Services(Engine& engine) : engine_(engine) {}

Services::~Services() {
  // Members go in reverse order of declaration; the twins and hooks last, so a service that
  // removes its frame hook or plays a last sound while it shuts down still finds them. A new slot
  // is added here too, or it outlives the hooks.
  shortcuts.Reset();
  shareSheet.Reset();
  nativeLogin.Reset();
  share.Reset();
  content.Reset();
  renderer.Reset();
  ui.Reset();
  audio.Reset();
  progressSync.Reset();
  backend.Reset();
  network.Reset();
  http.Reset();
  folderWatcher.Reset();
  resources.Reset();
  secureStore.Reset();
  prefs.Reset();
  urlOpener = nullptr;
  analytics.Reset();
}

// Twins.

AudioDevice& Services::Audio() {
  if (audio) return *audio;
  if (!silentAudio_)
    silentAudio_ = CreateSilentAudioDevice(
        [engine = &engine_] { return engine->Time().realtimeSinceStartup; });
  return *silentAudio_;
}

AnalyticsLogger& Services::Analytics() {
  if (analytics) return *analytics;
  if (!nullAnalytics_) nullAnalytics_ = std::make_unique<NullAnalyticsLogger>();
  return *nullAnalytics_;
}

ProgressSyncService& Services::ProgressSync() {
  if (progressSync) return *progressSync;
  if (!nullProgressSync_) nullProgressSync_ = std::make_unique<NullProgressSync>();
  return *nullProgressSync_;
}

bool Services::OpenUrl(const std::string& address) {
  if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) {
    Log::Error("[Url] Refused to open an address that is not http(s): " + address);
    return false;
  }
  if (!urlOpener) {
    Log::Warning("[Url] No opener for \"" + address + "\".");
    return false;
  }
  return urlOpener(address);
}

// Frame hooks.

Services::HookHandle Services::AddFrameHook(std::function<void()> hook) {
  HookHandle handle = nextHook_++;
  frameHooks_.push_back({handle, std::move(hook)});
  return handle;
}

void Services::RemoveFrameHook(HookHandle handle) {
  std::erase_if(frameHooks_, [handle](const FrameHook& h) { return h.handle == handle; });
}

void Services::RunFrameHooks() {
  // The shared kinds that deliver from the main thread are polled here, so no owner has to.
  if (http) http->Poll();
  if (folderWatcher) folderWatcher->Deliver();
  // A copy: a hook may add or remove hooks.
  std::vector<FrameHook> run = frameHooks_;
  for (const FrameHook& h : run)
    h.function();
}

}  // namespace tintaro
