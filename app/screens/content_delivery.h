// The content delivery parts of the main scene: the pre-download's progress bar and the update
// check's status with its retry button (a strip above the home screen's navigation), and the
// remote screen loader that puts the Discover screen served by the content host into the home
// screen. Built with the main scene; its parts live as long as the scene.
#pragma once

#include "ui_kit.h"

namespace tintaro {
class CheckUpdateAndDownload;
class LoadManager;
class MainScreen;
class RemoteScreenLoader;
}  // namespace tintaro

namespace tintaro::app {

// Content addresses of the remote templates (served by the content host, see content/screens).
inline constexpr const char* kDiscoverScreenAddress = "screens/discover.json";
inline constexpr const char* kRemoteTemplateAddress = "screens/remote_template.json";

struct ContentDelivery {
  LoadManager* loadManager = nullptr;
  CheckUpdateAndDownload* update = nullptr;
  RemoteScreenLoader* remoteScreens = nullptr;
  SceneObject* progress = nullptr;  // the pre-download's bar and percentage
  SceneObject* updateRetry = nullptr;
  SceneObject* discoverRetry = nullptr;
};

// `managers` holds the load manager; `home` is the main screen whose "sub_screens" receive the
// Discover screen; the strip goes on `panels`.
ContentDelivery BuildContentDelivery(const Kit& kit, SceneObject& managers, MainScreen& home,
                                     SceneObject& panels);

}  // namespace tintaro::app
