#include "screens/connectivity.h"

#include "content/network_latency_checker.h"
#include "content/network_signal_monitor.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/top_bar.h"

namespace tintaro::app {

namespace {

// A warm red that reads as a fault on the bar's white, with white ink on it.
constexpr Color kAlarm{0.851f, 0.263f, 0.255f, 1};

}  // namespace

Connectivity BuildConnectivity(const Kit& kit, const TopBar& topBar, SceneObject& managers,
                               const ConnectivitySettings& settings) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  Connectivity out;
  // It takes the title's place (from the back button to the hint counter), so it fits the
  // narrowest bar and hides the title rather than crowding it.
  SceneObject& cover = AddStretched(engine, *topBar.bar, "no_connection");
  cover.GetComponent<RectTransform>()->SetOffsetMin({190, 3});
  cover.GetComponent<RectTransform>()->SetOffsetMax({-640, 0});
  AddImage(cover, nullptr, theme::kCard).raycastTarget = false;
  SceneObject& pill = AddAt(engine, cover, "pill", {0, 0.5f}, {0, 0}, {240, 90});
  AddImage(pill, look.pill, kAlarm).raycastTarget = false;
  AddIcon(kit, pill, "icon", Icon::NoSignal, {0, 0.5f}, {22, 0}, 54);
  SceneObject& label = AddStretched(engine, pill, "text");
  label.GetComponent<RectTransform>()->SetOffsetMin({84, 0});
  label.GetComponent<RectTransform>()->SetOffsetMax({-18, 0});
  AddText(label, kit.Text("noConnection"), look.bold, theme::kCaption, Color::White(),
          TextAnchor::MiddleLeft)
      .raycastTarget = false;
  cover.SetActive(false);
  out.indicator = &cover;

  out.monitor = &managers.AddComponent<NetworkSignalMonitor>();
  out.monitor->noConnectionObject = &cover;
  out.monitor->probeUrl = settings.probeUrl;
  out.monitor->pauseBetweenChecks = settings.pauseBetweenChecks;
  out.latency = &managers.AddComponent<NetworkLatencyChecker>();
  out.latency->targetIP = settings.latencyHost;
  return out;
}

}  // namespace tintaro::app
