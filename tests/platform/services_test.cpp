// The services context: every kind held by the engine's services, destroyed in any order while
// components still use them; twins for empty slots; frame hooks; engines that know nothing of
// each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/folder_watcher.h"
#include "platform/http.h"
#include "platform/memory_content_service.h"
#include "platform/native_login.h"
#include "platform/native_share.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/secure_store.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

class CountingAnalytics : public AnalyticsLogger {
 public:
  void LogEvent(const std::string&, const std::vector<AnalyticsParameter>&) override { ++events; }
  int events = 0;
};

// Counts its polls; never has a transfer.
class PollCountingHttp : public HttpClient {
 public:
  RequestId Send(HttpRequest, Done, Progress) override { return 0; }
  void Cancel(RequestId) override {}
  void Poll() override { ++polls; }
  std::size_t ActiveCount() const override { return 0; }
  int polls = 0;
};

// A scene that touches each kind every frame: a canvas with an image (UI, renderer), a looping
// sound (audio), a content load kept open (content), an event and a share question each frame.
class ServiceUser : public Component {
 protected:
  void Update() override {
    Services& services = GetEngine().Services();
    services.Analytics().LogEvent("frame", {});
    if (services.share) services.share->HasClass(kNativeShareClass);
    if (services.content && !operation) operation = services.content->LoadBytes("a");
    if (services.prefs) services.prefs->SetInt("frames", GetEngine().Time().frameCount);
  }
  void OnDestroy() override {
    // Shutting down reaches the services that are left, not the ones that are gone.
    Services& services = GetEngine().Services();
    services.Analytics().LogEvent("bye", {});
    if (services.content && operation) services.content->Release(operation);
  }

 public:
  ContentOperationPtr operation;
};

enum Kind { kUi, kRenderer, kAudio, kContent, kShare, kAnalytics, kKinds };

void Fill(Engine& engine) {
  Services& s = engine.Services();
  UISystem& ui = s.ui.Emplace(engine);
  ui.SetScreenSize(64, 64);
  std::string error;
  if (auto device = CreateHeadlessDevice(RenderBackend::HeadlessExact, {64, 64}, &error))
    s.renderer.Emplace(std::move(device));
  s.audio.Set(CreateSilentAudioDevice([&engine] { return engine.Time().unscaledTime; }));
  s.content.Emplace<MemoryContentService>().files["a"] = std::make_shared<const std::string>("x");
  s.share.Emplace<RecordingNativeShare>();
  s.analytics.Emplace<CountingAnalytics>();
  s.prefs.Emplace<MemoryPrefs>();
  s.secureStore.Emplace<MemorySecureStore>();
  s.resources.Emplace<MemoryResources>();
  s.folderWatcher.Emplace<ManualFolderWatcher>();
  s.http.Set(CreateNullHttpClient());
  engine.AddHook(FrameStage::Render, [&s, &engine] {
    if (s.renderer) s.renderer->RenderFrame(engine);
  });

  SceneObject& canvas = engine.CreateObject("canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& box = engine.CreateObject("box", &canvas);
  box.AddComponent<Image>().SetColor({1, 0, 0, 1});
  AudioPlayer& music = engine.CreateObject("music").AddComponent<AudioPlayer>();
  music.clip = MakeSilentClip("theme", 10);
  music.loop = true;
  music.Play();
  engine.CreateObject("user").AddComponent<ServiceUser>();
}

void Reset(Services& s, Kind kind) {
  switch (kind) {
    case kUi:
      s.ui.Reset();
      break;
    case kRenderer:
      s.renderer.Reset();
      break;
    case kAudio:
      s.audio.Reset();
      break;
    case kContent:
      s.content.Reset();
      break;
    case kShare:
      s.share.Reset();
      break;
    case kAnalytics:
      s.analytics.Reset();
      break;
    case kKinds:
      break;
  }
}

class ServicesTest : public testing::SceneTest {};

// Under ASan this is the test of the old chains' fault: a service gone from the middle left the
// others pointing at freed memory.
TEST(Services, EveryOrderOfTakingServicesAwayLeavesTheSceneRunning) {
  testing::TempFolder data;
  std::array<Kind, kKinds> order{kUi, kRenderer, kAudio, kContent, kShare, kAnalytics};
  int orders = 0;
  do {
    Engine engine;
    Fill(engine);
    engine.StepFrames(2);
    for (Kind kind : order) {
      Reset(engine.Services(), kind);
      engine.Step(1.0 / 60);  // every component runs against what is left
    }
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 720);
}

TEST(Services, EnginesShareNothingWhicheverIsDestroyedFirst) {
  testing::TempFolder data;
  for (bool olderFirst : {true, false}) {
    auto older = std::make_unique<Engine>();
    auto newer = std::make_unique<Engine>();
    Fill(*older);
    Fill(*newer);
    older->StepFrames(1);
    newer->StepFrames(1);
    EXPECT_NE(older->Services().ui.get(), newer->Services().ui.get());
    EXPECT_NE(&older->Services().Audio(), &newer->Services().Audio());
    if (olderFirst)
      older.reset();
    else
      newer.reset();
    Engine& left = older ? *older : *newer;
    left.StepFrames(2);
    EXPECT_EQ(&left.Services().GetEngine(), &left);
    EXPECT_TRUE(left.Services().ui);
  }
}

// A service that polls through a frame hook removes it in its destructor (the scripted login of
// headless runs does); the hooks must still be there when the last slot goes. Under ASan this
// catches a slot left out of the teardown.
TEST(Services, ServicesInTheLastSlotsRemoveTheirFrameHooksAtTeardown) {
  class HookedLogin : public NativeLoginBridge {
   public:
    explicit HookedLogin(Services& services)
        : services_(services), hook_(services.AddFrameHook([] {})) {}
    ~HookedLogin() override { services_.RemoveFrameHook(hook_); }
    void SetupSDK() override {}
    void Login(const std::string&, int) override {}
    void Logout() override {}
    void OpenCustomTabView(const std::string&) override {}

   private:
    Services& services_;
    Services::HookHandle hook_;
  };
  auto engine = std::make_unique<Engine>();
  engine->Services().nativeLogin.Emplace<HookedLogin>(engine->Services());
  engine->StepFrames(1);
  engine.reset();
  SUCCEED();
}

TEST_F(ServicesTest, EmptySlotsAreNullAndTheSharedKindsAnswerWithTwins) {
  Services& s = engine.Services();
  EXPECT_FALSE(s.ui);
  EXPECT_FALSE(s.renderer);
  EXPECT_FALSE(s.content);
  EXPECT_FALSE(s.http);
  EXPECT_FALSE(s.prefs);
  EXPECT_FALSE(s.backend);
  // The silent twin keeps a playback going for its clip's length in frame time.
  AudioDevice& audio = s.Audio();
  EXPECT_EQ(audio.Name(), "silent");
  EXPECT_EQ(&s.Audio(), &audio);
  AudioDevice::Voice voice = audio.Play(*MakeSilentClip("click", 0.25), false, 1);
  StepSeconds(0.2);
  EXPECT_TRUE(audio.IsPlaying(voice));
  StepSeconds(0.1);
  EXPECT_FALSE(audio.IsPlaying(voice));
  std::string error;
  EXPECT_FALSE(audio.Load("sound.wav", &error));
  EXPECT_NE(error.find("no audio decoder"), std::string::npos) << error;
  s.Analytics().LogEvent("dropped", {});  // no logger: goes nowhere, no crash

  // Set kinds answer instead of the twins.
  CountingAnalytics& analytics = s.analytics.Emplace<CountingAnalytics>();
  s.Analytics().LogEvent("kept", {});
  EXPECT_EQ(analytics.events, 1);
  AudioDevice* set = s.audio.Set(CreateSilentAudioDevice([] { return 0.0; }));
  EXPECT_EQ(&s.Audio(), set);
}

TEST_F(ServicesTest, UrlsOpenOnlyWithHttpSchemesAndAnOpener) {
  Services& s = engine.Services();
  EXPECT_FALSE(s.OpenUrl("https://example.com/"));  // no opener set
  std::vector<std::string> opened;
  s.urlOpener = [&](const std::string& address) {
    opened.push_back(address);
    return true;
  };
  struct Case {
    std::string address;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{"https://example.com/a", true},
                                         {"http://example.com/b", true},
                                         {"file:///etc/passwd", false},
                                         {"javascript:alert(1)", false},
                                         {"xdg-open; rm -rf ~", false},
                                         {"", false}})
    EXPECT_EQ(s.OpenUrl(c.address), c.opens) << c.address;
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a", "http://example.com/b"}));
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "[Url] Refused"), 4);
}

TEST_F(ServicesTest, HttpIsPolledOncePerFrameBeforeTheFrameHooksAndInput) {
  Services& s = engine.Services();
  PollCountingHttp& http = s.http.Emplace<PollCountingHttp>();
  std::vector<std::string> order;
  Services::HookHandle hook = s.AddFrameHook(
      [&] { order.push_back("hook after " + std::to_string(http.polls) + " polls"); });
  engine.AddHook(FrameStage::Input, [&] { order.push_back("input"); });
  Step(2);
  EXPECT_EQ(http.polls, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"hook after 1 polls", "input", "hook after 2 polls",
                                             "input"}));
  // A hook may remove itself (and others) while the hooks run.
  s.RemoveFrameHook(hook);
  Services::HookHandle self = 0;
  int runs = 0;
  self = s.AddFrameHook([&] {
    ++runs;
    s.RemoveFrameHook(self);
  });
  Step(3);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(http.polls, 5);
}

TEST_F(ServicesTest, ReplacingAServiceDestroysTheOldOneAfterTheNewOneIsIn) {
  struct Probe : AnalyticsLogger {
    Probe(std::vector<std::string>& log, std::string name, Services& services)
        : log_(log), name_(std::move(name)), services_(services) {}
    ~Probe() override {
      // While going, the slot already holds its successor (or nothing).
      log_.push_back(name_ + " gone, slot " + (services_.analytics.get() == this ? "me" : "other"));
    }
    void LogEvent(const std::string&, const std::vector<AnalyticsParameter>&) override {}
    std::vector<std::string>& log_;
    std::string name_;
    Services& services_;
  };
  std::vector<std::string> events;
  Services& s = engine.Services();
  s.analytics.Emplace<Probe>(events, "first", s);
  s.analytics.Emplace<Probe>(events, "second", s);
  s.analytics.Reset();
  EXPECT_EQ(events,
            (std::vector<std::string>{"first gone, slot other", "second gone, slot other"}));
}

}  // namespace
}  // namespace tintaro
