#include "app.h"

#include <malloc.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app_settings.h"
#include "coloring/game_catalogue.h"
#include "coloring/load_manager.h"
#include "game_automation.h"
#include "main_scene.h"
#include "platform/analytics.h"
#include "platform/backend.h"
#include "platform/content/addressable_content_service.h"
#include "platform/content/content_catalog.h"
#include "platform/content/overlay_content_service.h"
#include "platform/files.h"
#include "platform/folder_watcher.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/native_login.h"
#include "platform/native_share.h"
#include "platform/network.h"
#include "platform/prefs.h"
#include "platform/progress_sync.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/secure_store.h"
#include "platform/services.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "platform/url_opener.h"
#include "screens/player_pictures.h"
#include "screens/splash.h"
#include "scripted_native_login.h"
#include "social/progress_sync_controller.h"
#include "ui_kit.h"

namespace tintaro::app {
namespace {

// Allocations at least this large get a mapping of their own: atlases and level files are larger,
// while the frame's scratch buffers stay below it and are not mapped and faulted in every frame.
constexpr int kOwnMappingBytes = 4 * 1024 * 1024;
// How long the releaser stays quiet after freeing a level before the freed memory goes back.
constexpr auto kQuietBeforeTrim = std::chrono::seconds(1);

// Build and source locations, used when the program runs from its build folder.
#ifndef TINTARO_BUILD_ROOT
#define TINTARO_BUILD_ROOT ""
#endif
#ifndef TINTARO_SOURCE_ROOT
#define TINTARO_SOURCE_ROOT ""
#endif

std::filesystem::path ProgramFolder() {
  std::array<char, 4096> buffer{};
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::filesystem::current_path();
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)))
      .parent_path();
}

std::filesystem::path FirstFolder(std::initializer_list<std::filesystem::path> candidates) {
  std::error_code ec;
  for (const auto& candidate : candidates)
    if (!candidate.empty() && std::filesystem::is_directory(candidate, ec)) return candidate;
  return {};
}

std::filesystem::path FirstFile(std::initializer_list<std::filesystem::path> candidates) {
  std::error_code ec;
  for (const auto& candidate : candidates)
    if (!candidate.empty() && std::filesystem::is_regular_file(candidate, ec)) return candidate;
  return {};
}

bool IsUrl(const std::string& text) {
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0 ||
         text.rfind("file://", 0) == 0;
}

bool IsHttpUrl(const std::string& text) {
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// Creates the folder when missing and writes and removes a file in it.
bool CanWriteFolder(const std::filesystem::path& folder, std::string& reason) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    reason = ec ? ec.message() : "it is not a folder";
    return false;
  }
  const std::filesystem::path probe = folder / ".write-check";
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    out << "ok";
    out.flush();
    if (!out) {
      reason = "nothing can be written there";
      return false;
    }
  }
  std::filesystem::remove(probe, ec);
  return true;
}

// The port of an http(s) address: the one it names, else the scheme's.
int UrlPort(const std::string& url) {
  const std::string host = UrlHost(url);
  const std::size_t at = url.find(host, url.find("://") + 3);
  if (!host.empty() && at != std::string::npos && at + host.size() < url.size() &&
      url[at + host.size()] == ':') {
    const int port = std::atoi(url.c_str() + at + host.size() + 1);
    if (port > 0 && port < 65536) return port;
  }
  return url.rfind("https://", 0) == 0 ? 443 : 80;
}

}  // namespace

bool CheckStartupInputs(const Options& options, std::string* error) {
  auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (!options.content.empty() && !IsHttpUrl(options.content)) {
    std::string folder = options.content;
    if (folder.rfind("file://", 0) == 0) folder = folder.substr(7);
    std::error_code ec;
    const std::filesystem::path catalogue = std::filesystem::path(folder) / "catalog.json";
    if (!std::filesystem::is_directory(folder, ec) ||
        !std::filesystem::is_regular_file(catalogue, ec) || !std::ifstream(catalogue).good())
      return fail("--content " + options.content +
                  " is neither a folder with its content catalogue (catalog.json) nor an "
                  "http(s) address");
  }
  const std::filesystem::path data = files::DataFolder();
  std::string reason;
  if (!CanWriteFolder(data, reason))
    return fail("the data folder " + data.string() + " cannot be used (" + reason +
                "); progress could not be saved. Choose another with --data-dir");
  return true;
}

AppPaths FindAppPaths(const Options& options) {
  std::filesystem::path program = ProgramFolder();
  std::filesystem::path build = TINTARO_BUILD_ROOT, source = TINTARO_SOURCE_ROOT;
  AppPaths paths;
  // Installed: <prefix>/bin/tintaro with <prefix>/share/tintaro/{assets,content}; built: the
  // program in <build>/app with the content build's output in <build>/content.
  paths.assets = FirstFolder({program / "assets", program / ".." / "share" / "tintaro" / "assets",
                              source.empty() ? source : source / "app" / "assets"});
  if (!options.content.empty()) {
    paths.content = options.content;
  } else {
    paths.content =
        FirstFolder({program / ".." / "content", program / ".." / "share" / "tintaro" / "content",
                     build.empty() ? build : build / "content"})
            .string();
  }
  // The game catalogue sits in the content folder or beside it (the content build writes it next
  // to the folder); a remote content host is paired with the catalogue found locally.
  std::filesystem::path local = (paths.content.empty() || IsUrl(paths.content))
                                    ? std::filesystem::path()
                                    : std::filesystem::path(paths.content);
  paths.catalogue =
      !options.catalogue.empty()
          ? std::filesystem::path(options.catalogue)
          : FirstFile({local.empty() ? local : local / "game_catalogue.json",
                       local.empty() ? local : local.parent_path() / "game_catalogue.json",
                       program / ".." / "share" / "tintaro" / "game_catalogue.json",
                       program / ".." / "game_catalogue.json",
                       build.empty() ? build : build / "game_catalogue.json"});
  paths.pictures = options.picturesDir;
  paths.backend = options.backend;
  paths.importFile = options.importFile;
  paths.nativeLogin = options.nativeLogin;
  paths.loadingSeconds = options.loadingSeconds;
  return paths;
}

DesktopEntry AppDesktopEntry(const AppPaths& paths) {
  DesktopEntry entry;
  entry.program = ProgramFolder() / "tintaro";
  entry.iconPng = paths.assets / "icon" / "tintaro-256.png";
  return entry;
}

std::string ResolveContentAddress(const std::string& setting, const std::string& content) {
  if (setting.empty() || IsHttpUrl(setting) || setting.front() == '/') return setting;
  std::string base = content.rfind("file://", 0) == 0 ? content.substr(7) : content;
  if (base.empty()) return {};
  if (base.back() != '/') base += '/';
  return base + setting;
}

App::App(Engine& engine, UISystem& ui, AppPaths paths, bool headless)
    : engine_(engine), ui_(ui), paths_(std::move(paths)), headless_(headless) {
  engine_.RegisterScene("splash", [this](Engine&) {
    automation_->SetScene(nullptr);
    splash_ = Ref<SplashCover>(
        &BuildSplashScene(Kit{engine_, look_, settings_.get()},
                          paths_.splashSeconds >= 0 ? paths_.splashSeconds : kSplashSeconds));
  });
  engine_.RegisterScene("main", [this](Engine&) { BuildMainScene(); });
  automation_ = std::make_unique<AppAutomation>(engine_);
}

App::~App() {
  // The scene's managers reach the app's settings and look while they shut down; the services
  // the app set stay with the engine until it ends.
  // The progress as the player leaves it, taken while the managers are still there; once they
  // are gone it goes up to the account once (for a few seconds at most).
  Services& services = engine_.Services();
  services.ProgressSync().LocalSaved();
  engine_.Shutdown();
  services.ProgressSync().Finish(std::chrono::seconds(3));
  if (syncHook_) services.RemoveFrameHook(syncHook_);
  if (trimHook_) services.RemoveFrameHook(trimHook_);
  services.progressSync.Reset();
  // Task entries and account details are written as they change; this catches anything left.
  if (Prefs* prefs = engine_.Services().prefs.get()) prefs->Save();
}

GameAutomation* App::Automation() {
  return automation_.get();
}

bool App::SplashShown() const {
  const SplashCover* splash = splash_.Get();
  return splash && !splash->Lifted();
}

void App::Start() {
  // Pictures, atlases and level files are large and short-lived: with a fixed threshold each is
  // mapped on its own and its memory goes back to the system when it is freed. (glibc otherwise
  // raises the threshold after the first such free and serves later ones from its heaps, which
  // keep what a released level used.)
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  // By itself glibc gives back only the top of a heap: what a released level freed between
  // chunks still in use stays resident (17 MB after the 10,000-region level, 34 MB after the
  // 50,000 one). Once the releaser has freed something and been quiet for a while (the leave's
  // fade and clean-up are over), the free pages go back: 2-4 ms, on the main thread, since on
  // the releaser's idle-priority thread malloc_trim would hold a heap's lock the frame may wait on.
  trimHook_ = engine_.Services().AddFrameHook([] {
    if (LoadManager::Exists() && LoadManager::Instance()->Releaser().QuietAfterRelease(
                                     std::chrono::steady_clock::now(), kQuietBeforeTrim))
      malloc_trim(0);
  });
  settings_ = std::make_unique<AppSettings>(AppSettings::Load(paths_.assets));
  // Without a default font yet, the look finds the regular one beside the bold one.
  look_ = Look::Make(ui_.DefaultFont());
  if (!ui_.DefaultFont()) ui_.SetDefaultFont(look_->regular);
  Services& services = engine_.Services();
  services.prefs.Set(std::make_unique<FilePrefs>(files::DataFolder() / FilePrefs::kFileName));
  // Scripted headless runs keep secrets in their own data folder, never in the desktop's keyring.
  services.secureStore.Set(headless_ ? CreateFileSecureStore(files::DataFolder() / "secrets")
                                     : CreateSystemSecureStore(files::DataFolder()));
  services.resources.Set(CreateFolderResources(paths_.assets));
  services.folderWatcher.Set(CreateInotifyFolderWatcher());
  // The one HTTP client everything that talks to a server shares (content host, backend).
  if (!services.http) services.http.Set(CreateCurlHttpClient());
  // The built-in content, with the player's own pictures from the data folder in front of it.
  playerPictures_ = std::make_unique<PlayerPictures>(files::DataFolder() / "MyPictures");
  std::unique_ptr<ContentService> builtIn;
  if (paths_.content.empty())
    Log::Warning("[App] No level content found; build it with the content target.");
  else
    builtIn =
        std::make_unique<AddressableContentService>(&engine_, ContentSettings{paths_.content, {}});
  services.content.Set(std::make_unique<OverlayContentService>(engine_, std::move(builtIn),
                                                               PlayerPictures::kAddressPrefix,
                                                               playerPictures_->LevelsFolder()));
  DesktopShareOptions share;
  share.picturesFolder = paths_.pictures;
  // Headless runs never start programs on the desktop.
  if (headless_) share.opener.clear();
  services.share.Set(CreateDesktopNativeShare(share));
  DesktopShareSheetOptions sheet;
  sheet.picturesFolder = paths_.pictures;
  sheet.opener = share.opener;
  services.shareSheet.Set(CreateDesktopShareSheet(sheet));
  services.shortcuts.Set(CreateDesktopLauncherShortcuts(AppDesktopEntry(paths_)));
  services.analytics.Set(std::make_unique<JsonLinesAnalyticsLogger>());
  if (!headless_) services.urlOpener = url::SystemOpen;
  // Reachability and pings for the connectivity monitors. Where ICMP ping sockets are refused a
  // ping is the time of a TCP connect, to the content host's port when the content host is the
  // pinged server.
  SystemNetworkSettings network;
  if (IsHttpUrl(paths_.content)) network.tcpPort = UrlPort(paths_.content);
  services.network.Set(CreateSystemNetwork(network));
  // The game backend's client on the shared HTTP client (made here when nobody has yet).
  if (!services.http) services.http.Set(CreateCurlHttpClient());
  BackendSettings backend;
  backend.serverUrl = paths_.backend.empty() ? settings_->backendUrl : paths_.backend;
  services.backend.Set(std::make_unique<BackendClient>(*services.http, backend));
  // Progress kept on the player's account while they are signed in.
  progressSource_ = std::make_unique<GameProgressSource>();
  ProgressSyncController& sync = services.progressSync.Emplace<ProgressSyncController>(
      *services.backend, *services.http, *progressSource_);
  syncHook_ = services.AddFrameHook([&sync] { sync.Tick(); });
  // This desktop has no native login library: social sign-ins answer "Platform not supported."
  // unless a scripted run stands one in.
  if (headless_ && !paths_.nativeLogin.empty())
    services.nativeLogin.Set(CreateScriptedNativeLogin(services, paths_.nativeLogin));
  engine_.LoadScene("splash");
}

void App::BuildMainScene() {
  MainSceneInputs inputs;
  inputs.settings = settings_.get();
  inputs.look = look_;
  inputs.assets = paths_.assets;
  inputs.account = {settings_->backendTitleId, settings_->anonymousLogin};
  // The content host is the default probe site (its catalogue answers every client) and the
  // default pinged server; local content leaves the connection unwatched unless set.
  const bool remoteContent = IsHttpUrl(paths_.content);
  std::string contentBase = paths_.content;
  while (!contentBase.empty() && contentBase.back() == '/')
    contentBase.pop_back();
  inputs.connectivity.probeUrl = !settings_->networkProbeUrl.empty() ? settings_->networkProbeUrl
                                 : remoteContent
                                     ? contentBase + "/" + std::string(content::kCatalogFileName)
                                     : std::string();
  inputs.connectivity.latencyHost = !settings_->networkLatencyHost.empty()
                                        ? settings_->networkLatencyHost
                                    : remoteContent ? UrlHost(paths_.content)
                                                    : std::string();
  inputs.connectivity.pauseBetweenChecks = settings_->networkPauseBetweenChecks;
  inputs.share = {settings_->storeHost, settings_->packageId,
                  ResolveContentAddress(settings_->promoImage, paths_.content),
                  settings_->facebookUrl};
  inputs.loadingSeconds =
      paths_.loadingSeconds >= 0 ? paths_.loadingSeconds : settings_->loadingSeconds;
  // Replays go where the gallery saves go.
  inputs.galleryFolder =
      (paths_.pictures.empty() ? UserPicturesFolder() : std::filesystem::path(paths_.pictures)) /
      DesktopShareOptions().appFolderName;
  if (paths_.catalogue.empty()) {
    Log::Warning("[App] No game catalogue found; the library is empty.");
  } else {
    std::string error;
    auto categories = GameCatalogue::Load(paths_.catalogue, &error);
    if (categories)
      inputs.categories = std::move(*categories);
    else
      Log::Error("[App] The game catalogue " + paths_.catalogue.string() +
                 " cannot be read: " + error);
  }
  // The player's own pictures, read again with each main scene, after the built-in categories.
  playerPictures_->Load();
  inputs.categories.push_back(playerPictures_->Category(settings_->Text("myPictures")));
  inputs.playerPictures = playerPictures_.get();
  inputs.picturesFolder =
      ((paths_.pictures.empty() ? UserPicturesFolder() : std::filesystem::path(paths_.pictures)) /
       "")
          .string();
  inputs.importFile = std::move(paths_.importFile);
  paths_.importFile.clear();
  SplashCover* splash = splash_.Get();
  inputs.underSplash = splash && !splash->Lifted();
  parts_ = std::make_unique<MainSceneParts>(tintaro::app::BuildMainScene(engine_, inputs));
  if (inputs.underSplash) {
    // The overlay's bar starts when the player first sees it.
    Ref<SceneObject> overlay(parts_->shell.root);
    splash->onLifted = [overlay] {
      if (SceneObject* root = overlay.Get()) root->SetActive(true);
    };
  }
  automation_->SetScene(parts_.get());
}

}  // namespace tintaro::app
