// Keeps checking whether the internet can really be reached, and shows an authored no-connection
// indicator while it cannot: the device's reachability first, then a headers-only request to a
// probe site (the content host's catalogue by default). Reaches the network and the HTTP client
// through the engine's services. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class NetworkSignalMonitor : public Component {
 public:
  // Authored.
  SceneObject* noConnectionObject = nullptr;
  // The page asked for its headers; empty: nothing is probed and the indicator stays hidden.
  std::string probeUrl;
  // Real seconds from the end of one check to the start of the next. The checks would follow one
  // another without a pause at 0, which would send every player's HEAD requests to the probe site
  // back to back, dozens a second; a short pause keeps the indicator about as current.
  double pauseBetweenChecks = 2;
  // The longest a probe may take before it counts as failed.
  double probeTimeout = 10;

  // State.
  bool isCheckingConnectivity = false;

  // Whether the last finished check found no connection (the indicator is shown then).
  bool NoConnection() const { return noConnection_; }
  // Why the last failed check failed ("the device has no network", the HTTP reason), else empty.
  const std::string& LastFailure() const { return lastFailure_; }
  int ChecksDone() const { return checksDone_; }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine CheckConnectivity();
  void Finish(bool connected, std::string failure);
  void ShowNoConnection(bool show);

  bool noConnection_ = false;
  std::string lastFailure_;
  int checksDone_ = 0;
  double lastCheckEnd_ = -1e9;
  std::uint64_t request_ = 0;  // the probe in flight, to cancel with the component
};

}  // namespace tintaro
