/*
 * Runs one connectivity check at a time, with a pause between checks, and shows or hides the
 * indicator by the outcome. Start launches the first check and Update the later ones.
 * CheckConnectivity passes its result to Finish on each of its exits, and Finish clears
 * `isCheckingConnectivity`; without that, Update would start no further check.
 */
#include "content/network_signal_monitor.h"

#include <chrono>
#include <memory>
#include <optional>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/services.h"

namespace tintaro {

void NetworkSignalMonitor::Start() {
  if (probeUrl.empty()) {
    Log::Info("[NetworkSignalMonitor] No probe site is set; the connection is not watched.");
    return;
  }
  StartRoutine(CheckConnectivity());
}

void NetworkSignalMonitor::Update() {
  if (isCheckingConnectivity || probeUrl.empty()) return;
  // Counted from the end of the last check: one that ended at 20.0 with a pause of 2 is followed
  // from 22.0 on, however long it took.
  if (GetEngine().Time().realtimeSinceStartup - lastCheckEnd_ < pauseBetweenChecks) return;
  StartRoutine(CheckConnectivity());
}

void NetworkSignalMonitor::OnDestroy() {
  // The id returns to 0 once the answer is in, so 0 means there is nothing to cancel.
  if (request_ != 0)
    if (HttpClient* http = GetEngine().Services().http.get()) http->Cancel(request_);
  request_ = 0;
}

Routine NetworkSignalMonitor::CheckConnectivity() {
  isCheckingConnectivity = true;
  Services& services = GetEngine().Services();
  // A probe site on this machine needs no network; without a network service the probe decides.
  const bool local = IsLoopbackHost(UrlHost(probeUrl));
  if (!local && services.network &&
      services.network->Reachability() == NetworkReachability::NotReachable) {
    Finish(false, "the device has no network");
    co_return;
  }
  HttpClient* http = services.http.get();
  if (!http) {
    Finish(false, "no HTTP client");
    co_return;
  }
  HttpRequest request;
  request.method = HttpMethod::Head;
  request.url = probeUrl;
  // Seconds to whole milliseconds: 10 becomes 10000. The total timeout bounds the wait below even
  // when the connection opens and data keeps trickling in.
  const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(probeTimeout * 1000));
  request.connectTimeout = timeout;
  request.stallTimeout = timeout;
  request.totalTimeout = timeout;
  request.minBytesPerSecond = 0;
  request.maxBodyBytes = 64 * 1024;
  // Shared with the callback, which may come after this routine ended with its component.
  auto answer = std::make_shared<std::optional<std::string>>();
  request_ = http->Send(std::move(request),
                        [answer](HttpResponse& response) { *answer = response.Reason(); });
  co_await WaitUntil([&answer] { return answer->has_value(); });
  request_ = 0;
  // A filled optional with an empty reason means connected; an unfilled one meant no answer yet.
  Finish(answer->value().empty(), answer->value());
}

void NetworkSignalMonitor::Finish(bool connected, std::string failure) {
  ++checksDone_;
  // Compares with the previous outcome, so it must precede the assignment to `noConnection_`. An
  // outage lasting 30 checks logs one warning, not 30.
  if (connected && noConnection_)
    Log::Info("[NetworkSignalMonitor] The connection is back.");
  else if (!connected && !noConnection_)
    Log::Warning("[NetworkSignalMonitor] No connection to " + probeUrl + ": " + failure);
  noConnection_ = !connected;
  lastFailure_ = connected ? std::string() : std::move(failure);
  ShowNoConnection(noConnection_);
  lastCheckEnd_ = GetEngine().Time().realtimeSinceStartup;
  isCheckingConnectivity = false;
}

void NetworkSignalMonitor::ShowNoConnection(bool show) {
  if (noConnectionObject) noConnectionObject->SetActive(show);
}

}  // namespace tintaro
