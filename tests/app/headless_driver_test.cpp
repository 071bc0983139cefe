/*
 * Runs short text scripts against an engine with no window and checks what they do to the scene,
 * the error text and the files they write. The fixture builds a one-button scene and counts
 * clicks, and its helper parses a script and runs it to the end on the fixture's engine. Since a
 * finished script leaves that engine stopped, each test runs one script, and the failure cases
 * build an engine of their own per script.
 */
#include "headless_driver.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "support/scene_fixture.h"

namespace tintaro::app {
namespace {

// A canvas with one full-screen button, driven by scripts.
class HeadlessDriverTest : public testing::SceneTest {
 protected:
  HeadlessDriverTest() {
    std::string error;
    runner = HeadlessRunner::Create(engine, {RenderBackend::HeadlessExact, 108, 192}, &error);
    EXPECT_TRUE(runner) << error;
    SceneObject& root = Create("canvas");
    root.AddComponent<Canvas>().referenceResolution = {108, 192};
    SceneObject& play = Create("play", &root);
    play.GetOrAddComponent<RectTransform>().StretchToParent();
    play.AddComponent<Image>();
    button = &play.AddComponent<Button>();
    button->onClick += [this] { ++clicks; };
  }

  // Returns false with the reason in `error` if the text does not parse or a command fails.
  // `state` changes only once the script has parsed, and is then filled even when the run fails.
  bool Play(const std::string& text, std::string& error) {
    auto script = ParseScript(text, &error);
    if (!script) return false;
    HeadlessDriver driver(engine, *runner, ui, nullptr);
    bool ok = driver.Run(*script, error);
    state = driver.State();
    return ok;
  }

  // Default member initializers run before the constructor body, so the UI system is in place
  // before the runner and the canvas are created.
  UISystem& ui = engine.Services().ui.Emplace(engine);
  std::unique_ptr<HeadlessRunner> runner;
  Button* button = nullptr;
  int clicks = 0;
  JsonValue state;
};

TEST_F(HeadlessDriverTest, TapsAndClicksReachTheButton) {
  std::string error;
  // One click from each command: the tap at 50,50 falls inside the 108 x 192 button, then the
  // button is found by its name and by its path.
  ASSERT_TRUE(Play("frames 2\ntap 50 50\nclick play\nclick canvas/play\n", error)) << error;
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(engine.QuitRequested());  // the script's end stops the app in order
}

TEST_F(HeadlessDriverTest, FailingCommandsNameTheirLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"frames 1\nclick nothing", "line 2: no active button \"nothing\""},
      {"key shift", "line 1: unknown key \"shift\" (back, enter, space, a letter or a digit)"},
      {"level 0 0", "line 1: \"level\" needs the game, which this build does not have"},
      {"wait-loaded 5", "line 1: \"wait-loaded\" needs the game, which this build does not have"},
  };
  for (const Case& c : cases) {
    // A fresh engine each: a script ends with the app stopped, and a stopped app runs no more.
    Engine fresh;
    UISystem freshUi(fresh);
    std::string error;
    std::unique_ptr<HeadlessRunner> freshRunner =
        HeadlessRunner::Create(fresh, {RenderBackend::HeadlessExact, 108, 192}, &error);
    ASSERT_TRUE(freshRunner) << error;
    std::optional<Script> script = ParseScript(c.script, &error);
    ASSERT_TRUE(script) << error;
    HeadlessDriver driver(fresh, *freshRunner, freshUi, nullptr);
    EXPECT_FALSE(driver.Run(*script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(HeadlessDriverTest, AQuitDuringAWaitEndsTheScriptAtOnce) {
  std::string error;
  engine.AddHook(FrameStage::Input, [this] {
    if (engine.Time().frameCount == 10) engine.Quit();
  });
  // An hour of frames would take minutes; the quit after ten ends it.
  ASSERT_TRUE(Play("wait 3600\nclick play\n", error)) << error;
  // Play succeeded although the click after the wait never reached the button: quitting early is
  // not an error.
  EXPECT_EQ(clicks, 0);
  EXPECT_LT(engine.Time().frameCount, 20);
}

TEST_F(HeadlessDriverTest, DumpAndScreenshotWriteFiles) {
  auto dump = dataFolder.Path() / "state.json";
  auto shot = dataFolder.Path() / "frame.png";
  std::string error;
  ASSERT_TRUE(Play("frames 3\ndump " + dump.string() + "\nscreenshot " + shot.string(), error))
      << error;
  auto text = files::ReadFile(dump);
  ASSERT_TRUE(text);
  auto json = JsonValue::Parse(*text);
  ASSERT_TRUE(json);
  // The dump is taken right after "frames 3", before another frame runs.
  EXPECT_EQ((*json)["frame"].AsInt(), 3);
  EXPECT_TRUE((*json)["log"].IsArray());
  EXPECT_TRUE(std::filesystem::file_size(shot) > 0);
}

}  // namespace
}  // namespace tintaro::app
