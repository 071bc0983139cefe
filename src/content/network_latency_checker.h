// Pings a server about once a second and logs the round trip ("网络延时：40ms"), or a warning when
// the ping of the last interval did not answer. The ping is an ICMP echo where the system allows
// it, else the time of a TCP connect (the log says which at start). Reaches the network through
// the engine's services. Main thread only.
#pragma once

#include <string>

#include "platform/network.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tintaro {

class NetworkLatencyChecker : public Component {
 public:
  // Authored.
  std::string targetIP;  // an address or a host name
  float updateInterval = 1;

  // State.
  PingPtr ping;
  double lastTime = 0;

  // The round trip the last check logged in milliseconds, or -1 (none yet, or no answer).
  int LastLatency() const { return lastLatency_; }
  // How the pings are measured ("ICMP echo", "TCP connect to port N ..."), once started.
  const std::string& Method() const { return method_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  Routine Check();
  // Unscaled, so a paused game still measures.
  double Now() const;

  Network* network_ = nullptr;
  int lastLatency_ = -1;
  std::string method_;
};

}  // namespace tintaro
