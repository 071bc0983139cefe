/*
 * Reads the result of the previous ping once per interval and then sends the next. Start leaves
 * `network_` null when there is nothing to measure, which turns Update off; otherwise Update times
 * the intervals and starts Check.
 */
#include "content/network_latency_checker.h"

#include "platform/log.h"
#include "platform/services.h"

namespace tintaro {

void NetworkLatencyChecker::Start() {
  network_ = GetEngine().Services().network.get();
  if (!network_ || targetIP.empty()) {
    Log::Info(std::string("[NetworkLatencyChecker] ") +
              (network_ ? "No server to ping is set" : "No network service") +
              "; the latency is not measured.");
    network_ = nullptr;
    return;
  }
  method_ = network_->PingMethod();
  Log::Info("[NetworkLatencyChecker] Measuring the latency to " + targetIP + " by " + method_ +
            ".");
  ping = network_->StartPing(targetIP);
  lastTime = Now();
}

void NetworkLatencyChecker::Update() {
  if (!network_ || Now() - lastTime <= updateInterval) return;
  // Set before the check runs, so the following frames do not start another one.
  lastTime = Now();
  StartRoutine(Check());
}

Routine NetworkLatencyChecker::Check() {
  co_await EndOfFrame();
  // A ping that ended without an answer is reported like one still waiting.
  if (ping && ping->IsDone() && ping->Time() >= 0) {
    lastLatency_ = ping->Time();
    Log::Info("网络延时：" + std::to_string(lastLatency_) + "ms");
  } else {
    lastLatency_ = -1;
    Log::Warning("无法连接到服务器");
  }
  // The interval is also the time allowed for an answer: at 1 second, a reply taking 1200 ms is
  // normally logged as none.
  ping = network_->StartPing(targetIP);
}

double NetworkLatencyChecker::Now() const {
  return GetEngine().Time().unscaledTime;
}

}  // namespace tintaro
