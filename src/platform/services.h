// The services context: the one object that owns the services of an engine (UI system, renderer,
// audio device, content service, HTTP client, network, share bridge, analytics logger and the
// storage kinds). Every Engine owns one, empty when the engine is made; the app and each test
// fixture fill it with the real backends or their null and in-memory twins. Code reaches it through
// the engine it runs in: `engine.Services()`, or `GetEngine().Services()` from a component. There
// is no other way in: no global, no "newest instance". Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tintaro {

class AnalyticsLogger;
class AudioDevice;
class BackendClient;
class ContentService;
class Engine;
class FolderWatcher;
class HttpClient;
class NativeLoginBridge;
class LauncherShortcuts;
class NativeShareBridge;
class Network;
class Prefs;
class ProgressSyncService;
class Renderer;
class Resources;
class SecureStore;
class ShareSheet;
class UISystem;

// One owned service: empty until set; setting or resetting destroys the one held before. The
// deleter is taken where the service is made (its type is complete there), so the context links
// none of the kinds' libraries.
template <typename T>
class ServiceSlot {
 public:
  T* get() const { return service_.get(); }
  T* operator->() const { return service_.get(); }
  T& operator*() const { return *service_; }
  explicit operator bool() const { return service_ != nullptr; }

  // Takes `service` (null empties the slot) and returns it.
  template <typename U>
  U* Set(std::unique_ptr<U> service) {
    U* raw = service.get();
    std::shared_ptr<T> next(std::move(service));
    service_.swap(next);
    return raw;  // `next` (the previous service) is destroyed here, after the new one is in place
  }
  // Makes a U (T or a kind of T) from `args` and holds it.
  template <typename U = T, typename... Args>
  U& Emplace(Args&&... args) {
    return *Set(std::make_unique<U>(std::forward<Args>(args)...));
  }
  void Reset() { service_.reset(); }
  // Empty once the service held now is replaced or reset: for work that waits across frames and
  // must not touch a service that has gone meanwhile.
  std::weak_ptr<T> Weak() const { return service_; }

 private:
  std::shared_ptr<T> service_;
};

class Services {
 public:
  using HookHandle = std::uint64_t;
  // Hands an http or https address to the system (browser, store); false when refused.
  using UrlOpener = std::function<bool(const std::string& address)>;

  explicit Services(Engine& engine);
  // Destroys the services in the reverse order of the slots below.
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Engine& GetEngine() const { return engine_; }

  // The slots, in the order they are made and the reverse of the order they are destroyed: a
  // service may use those above it while it shuts down (the content service its HTTP client).
  // Each is null until the app or a test fixture sets it; code that uses one checks for null,
  // except the kinds every scene may touch, which answer with a twin when empty (Audio(),
  // Analytics(), OpenUrl()).

  // Empty: Analytics() drops every event.
  ServiceSlot<AnalyticsLogger> analytics;
  // Empty: OpenUrl() refuses every address.
  UrlOpener urlOpener;
  // Storage kinds.
  ServiceSlot<Prefs> prefs;
  ServiceSlot<SecureStore> secureStore;
  ServiceSlot<Resources> resources;
  // Polled by RunFrameHooks() once per frame (events delivered on the main thread).
  ServiceSlot<FolderWatcher> folderWatcher;
  // The one HTTP client of the app, shared by every kind that talks to a server; polled by
  // RunFrameHooks() once per frame, so its callbacks arrive at the start of a frame.
  ServiceSlot<HttpClient> http;
  // The device's reachability and pings (the connectivity monitors); MemoryNetwork in tests.
  ServiceSlot<Network> network;
  // The game backend client (accounts, statistics).
  ServiceSlot<BackendClient> backend;
  // Progress kept on the player's backend account (uses backend). Empty: ProgressSync() keeps
  // nothing.
  ServiceSlot<ProgressSyncService> progressSync;
  // Empty: Audio() is a silent device (loads no files; a playback lasts its clip's length).
  ServiceSlot<AudioDevice> audio;
  ServiceSlot<UISystem> ui;
  // Set by the window or the headless runner for their life.
  ServiceSlot<Renderer> renderer;
  ServiceSlot<ContentService> content;
  ServiceSlot<NativeShareBridge> share;
  // The native login library's wrapper; empty on a platform without one (this desktop), where
  // every social sign-in answers "Platform not supported.".
  ServiceSlot<NativeLoginBridge> nativeLogin;
  // Shares text, links and files to an app or the system's chooser (sharing the app, invites).
  ServiceSlot<ShareSheet> shareSheet;
  // Adds the app's entry to the launcher; empty: no launcher shortcuts on this platform.
  ServiceSlot<LauncherShortcuts> shortcuts;

  // Twins.
  AudioDevice& Audio();
  AnalyticsLogger& Analytics();
  ProgressSyncService& ProgressSync();
  // Checks the scheme (http or https only) and hands the address to urlOpener.
  bool OpenUrl(const std::string& address);

  // Frame hooks: each runs once per frame, first thing in the frame (before input), in the order
  // added, after the HTTP client and the folder watcher were polled. For services that poll.
  HookHandle AddFrameHook(std::function<void()> hook);
  void RemoveFrameHook(HookHandle handle);
  // Polls http and folderWatcher, then runs every frame hook; the engine calls it at the start of
  // each frame.
  void RunFrameHooks();

 private:
  struct FrameHook {
    HookHandle handle;
    std::function<void()> function;
  };

  Engine& engine_;
  std::vector<FrameHook> frameHooks_;
  HookHandle nextHook_ = 1;
  std::unique_ptr<AudioDevice> silentAudio_;
  std::unique_ptr<AnalyticsLogger> nullAnalytics_;
  std::unique_ptr<ProgressSyncService> nullProgressSync_;
};

}  // namespace tintaro
