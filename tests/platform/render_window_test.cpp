// The program loop: the desktop window on SDL's dummy video driver (events into the UI's input,
// pause on minimise and focus loss, orderly quit) and the headless runner's frames and PNGs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/codec.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

// The fixture owns these counts, not the probe, so they can still be read after the probe has been
// destroyed, as the quit test does.
struct Record {
  int clicks = 0, pauses = 0, resumes = 0, quits = 0, destroys = 0, backKeys = 0;
  std::string text;
  Vec2 lastClick;
};

// A full-screen target that counts what reaches it.
class Probe : public UIBehaviour, public IPointerHandler {
 public:
  explicit Probe(Record& record) : record_(record) {}
  bool OnPointerClick(PointerEventData& e) override {
    ++record_.clicks;
    record_.lastClick = e.position;
    return true;
  }

 protected:
  void Update() override {
    // Keys and text are polled here, so they are noted only when a frame runs, and a key-down that
    // stayed set for two frames would be counted twice.
    InputSystem& input = UI()->Input();
    if (input.GetKeyDown(kBackKey)) ++record_.backKeys;
    record_.text += input.InputString();
  }
  // The conditional picks one of two counters and yields the counter itself, so the increment
  // lands in the record and not in a copy.
  void OnApplicationPause(bool paused) override { ++(paused ? record_.pauses : record_.resumes); }
  void OnApplicationQuit() override { ++record_.quits; }
  void OnDestroy() override { ++record_.destroys; }

 private:
  Record& record_;
};

// The event is a union, so it is cleared whole: fields the caller does not set then read as zero
// instead of stack garbage.
SDL_Event WindowEvent(SDL_WindowEventID id) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  return e;
}

// Device 0 marks a real mouse; SDL gives clicks it makes up from touches the id SDL_TOUCH_MOUSEID
// instead.
SDL_Event MouseButton(Uint32 type, int x, int y) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.which = 0;
  return e;
}

class WindowTest : public testing::SceneTest {
 protected:
  void SetUp() override {
    std::string error;
    window = DesktopWindow::Open(engine, {}, &error);
    ASSERT_TRUE(window) << error;
    SceneObject& root = Create("canvas");
    root.AddComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    SceneObject& target = Create("target", &root);
    target.AddComponent<Image>().RectT().StretchToParent();
    target.AddComponent<Probe>(record);
  }
  void TearDown() override {
    // Components are torn down while the window still exists, and while the record they write to
    // is alive. After the quit test the engine is already empty here.
    engine.Shutdown();
    window.reset();
  }

  // Set up as a member, so the UI system is in place before SetUp opens the window on the same
  // engine.
  UISystem& ui = engine.Services().ui.Emplace(engine);
  std::unique_ptr<DesktopWindow> window;
  Record record;
};

TEST_F(WindowTest, OpensPortraitAndTurnsMouseKeysAndTextIntoInput) {
  EXPECT_EQ(window->PixelWidth(), 540);
  EXPECT_EQ(window->PixelHeight(), 960);
  EXPECT_EQ(ui.ScreenSize(), (Vec2{540, 960}));
  ASSERT_TRUE(window->RunOnce());
  // These events go straight to the handler, past SDL's queue. Press and release both arrive
  // before the next frame and must still come out as one click.
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200));
  window->HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 100, 200));
  SDL_Event key;
  std::memset(&key, 0, sizeof key);
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  window->HandleEvent(key);
  SDL_Event text;
  std::memset(&text, 0, sizeof text);
  text.type = SDL_TEXTINPUT;
  // The two escaped bytes are one UTF-8 character, so the text checks that multi-byte input
  // arrives whole.
  std::strcpy(text.text.text, "h\xc3\xa9");
  window->HandleEvent(text);
  // Two turns run, yet the key and the text must each be noted once: input that lingered into the
  // second frame would double them.
  ASSERT_TRUE(window->RunOnce());
  ASSERT_TRUE(window->RunOnce());
  EXPECT_EQ(record.clicks, 1);
  // Window pixels have their origin at the top-left; the UI's at the bottom-left.
  EXPECT_EQ(record.lastClick, (Vec2{100, 760}));
  EXPECT_EQ(record.backKeys, 1);
  EXPECT_EQ(record.text, "h\xc3\xa9");
}

TEST_F(WindowTest, EventsArrivingWhileTheLoopWaitsOutAFrameAreHandledInThatTurn) {
  ASSERT_TRUE(window->RunOnce());
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e = MouseButton(type, 30, 40);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Here the events wait in SDL's queue. Two turns must give exactly two frames, so fetching the
  // events costs no frame of its own.
  const std::int64_t frames = engine.Time().frameCount;
  ASSERT_TRUE(window->RunOnce());
  ASSERT_TRUE(window->RunOnce());
  EXPECT_EQ(engine.Time().frameCount, frames + 2);
  EXPECT_EQ(record.clicks, 1);
  // The window is 960 pixels high, so 40 from the top is 960 - 40 = 920 from the bottom.
  EXPECT_EQ(record.lastClick, (Vec2{30, 920}));
}

TEST_F(WindowTest, PausesWhileMinimisedOrUnfocusedAndRunsNoFrames) {
  ASSERT_TRUE(window->RunOnce());
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(window->Paused());
  EXPECT_TRUE(engine.Paused());
  // A second reason to pause while already paused must not notify the components again, hence one
  // pause below.
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_EQ(record.pauses, 1);
  std::int64_t frames = engine.Time().frameCount;
  // A paused turn still returns true, since the program goes on, but the frame count stands still.
  ASSERT_TRUE(window->RunOnce());
  EXPECT_EQ(engine.Time().frameCount, frames);
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(window->Paused());  // still minimised
  window->HandleEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(window->Paused());
  // Two reasons came and went, but components hear of one resume, when the last reason is gone.
  EXPECT_EQ(record.resumes, 1);
  ASSERT_TRUE(window->RunOnce());
  EXPECT_EQ(engine.Time().frameCount, frames + 1);
}

TEST_F(WindowTest, QuitRunsApplicationQuitThenDestroysEverything) {
  ASSERT_TRUE(window->RunOnce());
  SDL_Event quit;
  std::memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // The turn that meets the quit event returns false, and by then the engine has already told the
  // components and destroyed them: the test itself never calls Shutdown.
  EXPECT_FALSE(window->RunOnce());
  EXPECT_EQ(record.quits, 1);
  EXPECT_EQ(record.destroys, 1);
  EXPECT_EQ(engine.RootCount(), 0u);
}

TEST_F(WindowTest, GpuResetsPostedBySdlReachTheDeviceBeforeTheNextFrame) {
  ASSERT_TRUE(window->RunOnce());
  RenderDevice& device = window->GetRenderer().Device();
  const PixelBuffer before = window->GetRenderer().ReadScreen();
  for (RenderLoss loss : {RenderLoss::Targets, RenderLoss::Device}) {
    // Read afresh in each round, because the loss before it has already changed the number.
    const std::uint64_t generation = device.TargetsGeneration();
    device.SpoilForTests(loss);
    ASSERT_TRUE(window->RunOnce());
    EXPECT_NE(device.TargetsGeneration(), generation);
    // Nothing in the scene moves between frames, so the whole screen can be compared byte for
    // byte.
    EXPECT_EQ(window->GetRenderer().ReadScreen().rgba, before.rgba);
  }
}

TEST(HeadlessRunner, StepsFixedFramesAndWritesThemAsPng) {
  testing::TempFolder folder;
  Engine engine;
  UISystem& ui = engine.Services().ui.Emplace(engine);
  auto runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 30, 20});
  ASSERT_TRUE(runner);
  SceneObject& root = engine.CreateObject("canvas");
  root.AddComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  SceneObject& child = engine.CreateObject("box", &root);
  Image& box = child.AddComponent<Image>();
  box.SetColor({1, 0, 0, 1});
  box.RectT().SetSizeDelta({10, 10});
  runner->Step(3);
  EXPECT_EQ(engine.Time().frameCount, 3);
  // Each step lasts 1/60 s whatever the wall clock says, so three steps give 3/60 = 0.05 s.
  EXPECT_DOUBLE_EQ(engine.Time().time, 3.0 / 60.0);
  EXPECT_EQ(ui.ScreenSize(), (Vec2{30, 20}));
  PixelBuffer frame = runner->Capture();
  // (15, 10) is the middle of the 30 by 20 frame and lies in the box; (2, 2) is near a corner and
  // shows the background.
  EXPECT_EQ(frame.At(15, 10), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(frame.At(2, 2), (Rgba8{0, 0, 0, 255}));
  std::string error;
  ASSERT_TRUE(runner->WriteFrame(folder.Path() / "frame.png", &error)) << error;
  // PNG is lossless, so the decoded file must equal the captured pixels exactly.
  EXPECT_EQ(codec::DecodeFile(folder.Path() / "frame.png")->rgba, frame.rgba);
  runner->Resize(40, 60);
  // The new size shows after a frame has run; the box is then found at the new middle, (20, 30) of
  // 40 by 60.
  runner->Step();
  EXPECT_EQ(ui.ScreenSize(), (Vec2{40, 60}));
  EXPECT_EQ(runner->Capture().At(20, 30), (Rgba8{255, 0, 0, 255}));
  // Destroys the scene while the runner is still alive; left to scope exit, the runner would go
  // before the engine.
  engine.Shutdown();
}

}  // namespace
}  // namespace tintaro
