// The connectivity monitors of the main scene: the no-connection indicator in the top bar, shown
// while the probe site cannot be reached, and the latency log. Main thread only.
#pragma once

#include <string>

#include "ui_kit.h"

namespace tintaro {
class NetworkLatencyChecker;
class NetworkSignalMonitor;
}  // namespace tintaro

namespace tintaro::app {

struct TopBar;

struct ConnectivitySettings {
  // The page whose headers are asked for; empty: the connection is not watched.
  std::string probeUrl;
  double pauseBetweenChecks = 2;
  // The server pinged once a second; empty: the latency is not measured.
  std::string latencyHost;
};

struct Connectivity {
  NetworkSignalMonitor* monitor = nullptr;
  NetworkLatencyChecker* latency = nullptr;
  SceneObject* indicator = nullptr;  // over the title while there is no connection
};

// The indicator goes into `topBar`, the monitors onto `managers`.
Connectivity BuildConnectivity(const Kit& kit, const TopBar& topBar, SceneObject& managers,
                               const ConnectivitySettings& settings);

}  // namespace tintaro::app
