// The frame cost of coin flights: real frames (engine step with tweens and routines, layout,
// meshes, the draw list handed to the headless accelerated renderer, then a one-pixel read-back so
// the rasterising counts) of a home-like screen while 1,000 coins fly, against the same screen
// idle. Grants fly one coin per unit with no cap, so a large grant is the worst case: all coins
// launched at once (no delay between them), and a burst of 1,000 coins. Two figures per frame:
// the app's CPU work up to the hand-over to GL, and the whole frame with the read-back, where
// Mesa's software rasteriser stands in for a phone's GPU and dominates. The last line is the
// extra CPU per frame of the one-per-unit flight. Pin it to one core with `taskset -c 0`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/coin_manager2.h"
#include "economy/game_manager_fly_coin.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

using namespace tintaro;

namespace {

constexpr int kScreenW = 1080;
constexpr int kScreenH = 1920;
constexpr int kCoins = 1000;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Worst(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

RectTransform& Place(SceneObject& object, Vec2 position, Vec2 size) {
  RectTransform& rect = object.GetOrAddComponent<RectTransform>();
  rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect.SetAnchoredPosition(position);
  rect.SetSizeDelta(size);
  return rect;
}

}  // namespace

int main() {
  Log::SetStderrLevel(LogLevel::Error);
  std::string error;
  auto device =
      CreateHeadlessDevice(RenderBackend::HeadlessAccelerated, {kScreenW, kScreenH}, &error);
  if (!device) {
    std::printf("headless accelerated backend unavailable: %s\ncoin flight extra: 0 ms\n",
                error.c_str());
    return 1;
  }
  Renderer renderer(std::move(device));
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  ui.SetScreenSize(kScreenW, kScreenH);
  ui.SetDefaultFont(MakeFixedTestFont());

  engine.RegisterTemplate("coin", [](SceneObject& root) {
    Place(root, {0, 0}, {48, 48});
    root.AddComponent<Image>().SetColor({1, 0.8f, 0.2f, 1});
  });

  // A home-like screen: a top bar with a counter, a grid of 15 cards with titles.
  SceneObject& root = engine.CreateObject("canvas");
  root.AddComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  root.GetOrAddComponent<RectTransform>().StretchToParent();
  for (int i = 0; i < 15; ++i) {
    SceneObject& card = engine.CreateObject("card", &root);
    Place(card, {-360.0f + 360.0f * (i % 3), 500.0f - 330.0f * (i / 3)}, {320, 300});
    card.AddComponent<Image>().SetColor({0.95f, 0.95f, 1, 1});
    SceneObject& title = engine.CreateObject("title", &card);
    Place(title, {0, -120}, {300, 40});
    title.AddComponent<Text>().SetText("Picture " + std::to_string(i + 1));
  }
  SceneObject& bar = engine.CreateObject("top_bar", &root);
  Place(bar, {0, 900}, {1080, 120}).Object().AddComponent<Image>().SetColor({0.3f, 0.2f, 0.6f, 1});
  RectTransform& icon = Place(engine.CreateObject("coin_icon", &bar), {-450, 0}, {64, 64});
  SceneObject& counterObject = engine.CreateObject("coins", &bar);
  Place(counterObject, {-330, 0}, {160, 60});
  Text& counter = counterObject.AddComponent<Text>();
  counter.SetText("0");
  RectTransform& source = Place(engine.CreateObject("source", &root), {0, -700}, {160, 160});
  RectTransform& container = Place(engine.CreateObject("flying", &root), {0, 0}, {1080, 1920});

  SceneObject& managers = engine.CreateObject("managers");
  GameManagerFlyCoin& flyCoin = managers.AddComponent<GameManagerFlyCoin>();
  flyCoin.isInternetReachable = [] { return true; };
  flyCoin.rewardAdButton = &source.Object();
  CoinManager& one = managers.AddComponent<CoinManager>();
  one.coinsText = &counter;
  one.animateTo = &icon;
  one.animationContainer = &container;
  one.coinTemplate = "coin";
  one.animationDuration = 0.8f;
  one.delayBetweenCoins = 0;
  CoinManager2& burst = managers.AddComponent<CoinManager2>();
  burst.coinsText = &counter;
  burst.animateToMarker = &icon;
  burst.animationContainer = &container;
  burst.coinTemplate = "coin";
  burst.amountPerCoin = 10;
  burst.animationDuration = 0.8f;
  burst.explodeAnimationDuration = 0.4f;

  RenderDevice& dev = renderer.Device();
  struct Frames {
    std::vector<double> cpu, whole;
  };
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  const auto frames = [&](int count, const std::function<bool()>& more) {
    Frames f;
    for (int i = 0; i < count && more(); ++i) {
      const auto start = Clock::now();
      engine.Step(1.0 / 60);
      renderer.RenderFrame(engine);
      const auto submitted = Clock::now();
      dev.ReadPixels({0, 0, 1, 1});
      f.cpu.push_back(ms(start, submitted));
      f.whole.push_back(ms(start, Clock::now()));
    }
    return f;
  };
  const auto frame = [&] { frames(1, [] { return true; }); };

  for (int i = 0; i < 30; ++i)
    frame();  // first uploads, pools, glyphs
  // Warm the pools so the flights measure flying, not first-time object creation.
  one.PlayFlyCoin(kCoins, &source);
  frames(400, [&] { return one.CoinsInFlight() > 0; });
  burst.AnimateCoins(kCoins * burst.amountPerCoin, 0, &source, 0, 0);
  frames(400, [&] { return burst.numCoinsAnimating > 0; });
  frames(10, [] { return true; });

  const Frames idle = frames(120, [] { return true; });
  one.PlayFlyCoin(kCoins, &source);
  const Frames straight = frames(400, [&] { return one.CoinsInFlight() > 0; });
  frames(10, [] { return true; });
  burst.AnimateCoins(kCoins * burst.amountPerCoin, 0, &source, 0, 0);
  const Frames bursting = frames(400, [&] { return burst.numCoinsAnimating > 0; });

  std::printf("screen %d x %d on %s, %d coins in flight at once\n", kScreenW, kScreenH,
              dev.DriverName().c_str(), kCoins);
  const auto report = [](const char* what, const Frames& f) {
    std::printf(
        "%-20s cpu median %6.2f ms, worst %6.2f ms | whole frame median %6.2f ms, worst "
        "%6.2f ms (%zu frames)\n",
        what, Median(f.cpu), Worst(f.cpu), Median(f.whole), Worst(f.whole), f.cpu.size());
  };
  report("idle:", idle);
  report("one coin per unit:", straight);
  report("burst:", bursting);
  std::printf("whole-frame extra (software GL rasterising): one per unit %.2f ms, burst %.2f ms\n",
              Median(straight.whole) - Median(idle.whole),
              Median(bursting.whole) - Median(idle.whole));
  std::printf("burst extra cpu: %.2f ms (goal <= 2 ms on 1 core)\n",
              Median(bursting.cpu) - Median(idle.cpu));
  engine.Shutdown();
  std::printf("coin flight extra: %.2f ms\n", Median(straight.cpu) - Median(idle.cpu));
  return 0;
}
