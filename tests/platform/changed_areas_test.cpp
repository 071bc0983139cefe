// Frames that redraw only what changed: the areas found between two draw lists, and a kept screen
// redrawn there showing exactly what a whole redraw shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

constexpr int kWidth = 256, kHeight = 192;
constexpr Rgba8 kClear{10, 20, 30, 255};

struct Quad {
  float x0, y0, x1, y1;
  Rgba8 colour;
  TexturePtr texture;
  std::optional<PixelRect> clip;
  bool highlighted = false;
};

// The scene as a list of quads, drawn in order onto a viewport of the screen's size.
struct Scene {
  std::vector<Quad> quads;
  std::shared_ptr<Material> region = MakeRegionMaterial();

  DrawList List() const {
    DrawList list;
    list.SetViewport(PixelRect{0, 0, kWidth, kHeight});
    for (const Quad& q : quads) {
      RenderVertex v[4];
      const float xs[4] = {q.x0, q.x0, q.x1, q.x1}, ys[4] = {q.y1, q.y0, q.y0, q.y1};
      const float us[4] = {0, 0, 1, 1}, vs[4] = {1, 0, 0, 1};
      for (int i = 0; i < 4; ++i) {
        v[i] = {xs[i], ys[i], q.colour, us[i], vs[i], 0, 0};
        if (q.highlighted) {
          v[i].u2 = xs[i] / kWidth;
          v[i].v2 = ys[i] / kWidth;
        }
      }
      const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
      list.Add(v, indices, q.texture, q.highlighted ? region.get() : nullptr, q.clip);
    }
    return list;
  }
};

std::shared_ptr<PixelTexture> Checker() {
  auto texture = std::make_shared<PixelTexture>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      texture->SetPixel(x, y,
                        (x + y) % 2 ? Color32{255, 255, 255, 255} : Color32{90, 40, 200, 128});
  return texture;
}

// A background, overlapping translucent quads (their order shows), a textured quad, a clipped
// one and a highlighted one.
Scene BaseScene(const std::shared_ptr<PixelTexture>& texture) {
  Scene s;
  s.quads = {
      {0, 0, 256, 192, {0, 120, 0, 255}, nullptr, std::nullopt},
      {20, 20, 80, 70, {255, 0, 0, 160}, nullptr, std::nullopt},
      {50, 40, 110, 90, {0, 0, 255, 160}, nullptr, std::nullopt},
      {40.5f, 30.25f, 95.75f, 60.5f, {255, 255, 0, 120}, nullptr, std::nullopt},
      {150, 20, 230, 100, {255, 255, 255, 255}, texture, std::nullopt},
      {120, 110, 250, 180, {200, 100, 0, 255}, nullptr, PixelRect{130, 120, 60, 40}},
      {10, 110, 100, 180, {255, 255, 255, 255}, nullptr, std::nullopt, true},
  };
  return s;
}

bool Inside(const PixelRect& inner, const std::vector<PixelRect>& areas) {
  // Every pixel of `inner` lies in one of the areas.
  for (int y = inner.y; y < inner.y + inner.height; ++y)
    for (int x = inner.x; x < inner.x + inner.width; ++x) {
      bool found = false;
      for (const PixelRect& a : areas)
        found = found || (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height);
      if (!found) return false;
    }
  return true;
}

std::int64_t PixelCount(const std::vector<PixelRect>& areas) {
  std::int64_t n = 0;
  for (const PixelRect& a : areas)
    n += std::int64_t{a.width} * a.height;
  return n;
}

struct Change {
  std::string name;
  std::function<void(Scene&, PixelTexture&)> apply;
  PixelRect changed;  // pixels that must be redrawn
  bool wholeFrame = false;
};

// The changes of a frame: each is applied on top of the ones before.
std::vector<Change> Changes() {
  return {
      {"a quad's colour",
       [](Scene& s, PixelTexture&) {
         s.quads[2].colour = {0, 255, 255, 160};
       },
       {50, 40, 60, 50}},
      {"a quad left out between others",
       [](Scene& s, PixelTexture&) { s.quads.erase(s.quads.begin() + 1); },
       {20, 20, 60, 50}},
      {"a quad put in between others",
       [](Scene& s, PixelTexture&) {
         s.quads.insert(s.quads.begin() + 2, {60, 10, 70, 100, {0, 0, 0, 200}, nullptr, {}});
       },
       {60, 10, 10, 90}},
      {"the texels of a texture",
       [](Scene&, PixelTexture& t) {
         t.SetPixel(1, 1, {0, 0, 0, 255});
         t.MarkChanged();
       },
       {150, 20, 80, 80}},
      {"a clip",
       [](Scene& s, PixelTexture&) {
         s.quads[5].clip = PixelRect{140, 110, 90, 60};
       },
       {130, 110, 100, 70}},
      {"a highlight taken away",
       [](Scene& s, PixelTexture&) { s.quads[6].highlighted = false; },
       {10, 110, 90, 70}},
      {"nothing", [](Scene&, PixelTexture&) {}, {0, 0, 0, 0}},
      {"everything moved",
       [](Scene& s, PixelTexture&) {
         for (Quad& q : s.quads)
           q.x0 += 3, q.x1 += 3;
       },
       {0, 0, kWidth, kHeight},
       true},
  };
}

using Areas = std::optional<std::vector<PixelRect>>;

// Plays the changes frame after frame from the base scene: `start` gets the first frame's list,
// `frame` each change with its list and the areas found against the frame before.
void PlayChanges(const std::function<void(const DrawList&)>& start,
                 const std::function<void(const Change&, const DrawList&, const Areas&)>& frame) {
  auto texture = Checker();
  Scene scene = BaseScene(texture);
  DrawList before = scene.List();
  start(before);
  for (const Change& change : Changes()) {
    SCOPED_TRACE(change.name);
    change.apply(scene, *texture);
    DrawList after = scene.List();
    frame(change, after, ChangedAreas(before, after, {0, 0, kWidth, kHeight}));
    before = std::move(after);
  }
}

TEST(ChangedAreas, CoverWhatChangedAndLittleMore) {
  PlayChanges([](const DrawList&) {},
              [](const Change& change, const DrawList&, const Areas& areas) {
                if (change.wholeFrame) {
                  EXPECT_FALSE(areas);
                  return;
                }
                ASSERT_TRUE(areas);
                EXPECT_TRUE(Inside(change.changed, *areas));
                // Whole tiles of 32 pixels around the change, no more.
                const std::int64_t slack =
                    (change.changed.width + 64) * std::int64_t{change.changed.height + 64};
                EXPECT_LE(PixelCount(*areas), change.changed.width == 0 ? 0 : slack);
                for (std::size_t i = 0; i < areas->size(); ++i)
                  for (std::size_t j = i + 1; j < areas->size(); ++j) {
                    const PixelRect &p = (*areas)[i], &q = (*areas)[j];
                    EXPECT_TRUE(p.x + p.width <= q.x || q.x + q.width <= p.x ||
                                p.y + p.height <= q.y || q.y + q.height <= p.y)
                        << "areas overlap";
                  }
              });
}

// The same changes drawn frame after frame on a screen that keeps its pixels: redrawn only in the
// changed areas, each frame equals the frame drawn whole.
TEST(ChangedAreas, AKeptScreenRedrawnWhereItChangedEqualsAWholeRedrawAccelerated) {
  std::string error;
  auto kept = CreateHeadlessDevice(RenderBackend::HeadlessAccelerated, {kWidth, kHeight}, &error);
  auto whole = CreateHeadlessDevice(RenderBackend::HeadlessAccelerated, {kWidth, kHeight}, &error);
  ASSERT_TRUE(kept && whole) << error;
  ASSERT_TRUE(kept->CanKeepScreen());
  const PixelRect screen{0, 0, kWidth, kHeight};
  PlayChanges(
      [&](const DrawList& first) {
        kept->Clear(kClear);
        kept->Draw(first);
      },
      [&](const Change&, const DrawList& after, const Areas& areas) {
        kept->Redraw(after, areas ? *areas : std::vector<PixelRect>{screen}, kClear);
        whole->Clear(kClear);
        whole->Draw(after);
        EXPECT_EQ(kept->ReadPixels(screen).Hash(), whole->ReadPixels(screen).Hash());
        if (areas && areas->empty()) {
          EXPECT_EQ(kept->DrawCalls(), 0);
        }
      });
}

// The renderer over frames of a UI: a still frame draws nothing, a change draws its own pixels,
// and anything else drawn on the screen makes the next frame whole again.
class KeptScreenTest : public testing::SceneTest {
 protected:
  // A screen-filling box under two translucent ones, the first of which is returned.
  Image& BuildBoxes() {
    engine.Services().ui.Emplace(engine);
    std::string error;
    runner = HeadlessRunner::Create(
        engine, {RenderBackend::HeadlessAccelerated, kWidth, kHeight, 1.0 / 60.0, kClear}, &error);
    if (!runner) return *static_cast<Image*>(nullptr);
    SceneObject& root = Create("canvas");
    root.AddComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    auto box = [&](float x, float y, float w, float h, Color color) -> Image& {
      SceneObject& o = Create("box", &root);
      Image& image = o.AddComponent<Image>();
      RectTransform& r = o.GetOrAddComponent<RectTransform>();
      r.SetAnchors({0, 0}, {0, 0});
      r.SetPivot({0, 0});
      r.SetAnchoredPosition({x, y});
      r.SetSizeDelta({w, h});
      image.SetColor(color);
      return image;
    };
    background = &box(0, 0, kWidth, kHeight, {0.2f, 0.3f, 0.4f, 1});
    Image& changing = box(20, 20, 30, 30, {1, 0, 0, 0.6f});
    box(30, 30, 100, 40, {0, 0, 1, 0.5f});
    return changing;
  }

  // The screen as a frame drawn whole and directly shows it, the renderer's state left as it was
  // (the frame after it is drawn whole again).
  std::uint64_t WholeFrameHash() {
    Renderer& renderer = runner->GetRenderer();
    renderer.DrawWholeFrames(true);
    runner->Step(1);
    renderer.DrawWholeFrames(false);
    return runner->Capture().Hash();
  }

  // A frame that changed all over, so it is drawn directly.
  void DirectFrame() {
    const Color before = background->GetColor();
    background->SetColor({before.r < 0.5f ? 0.8f : 0.2f, before.g, before.b, 1});
    runner->Step(1);
  }

  std::unique_ptr<HeadlessRunner> runner;
  Image* background = nullptr;
  const std::int64_t screen = std::int64_t{kWidth} * kHeight;
};

TEST_F(KeptScreenTest, StillFramesDrawNothingAndAChangeOnlyItsAreaAccelerated) {
  Image& changing = BuildBoxes();
  if (!runner) GTEST_SKIP() << "no accelerated backend";
  Renderer& renderer = runner->GetRenderer();

  // The first frame is drawn directly. The still frames after it bring the kept screen up to it
  // a band at a time, unseen (the screen keeps showing the first frame); from then on a still
  // frame draws nothing and a change only its area.
  runner->Step(1);
  EXPECT_EQ(renderer.LastDrawnPixels(), screen);
  const std::uint64_t still = runner->Capture().Hash();
  std::int64_t unseen = 0;
  for (int frame = 0; frame < 8 && unseen < screen; ++frame) {
    runner->Step(1);
    EXPECT_GT(renderer.LastDrawnPixels(), 0);
    EXPECT_LE(renderer.LastDrawnPixels(), screen / 2);
    unseen += renderer.LastDrawnPixels();
    EXPECT_EQ(runner->Capture().Hash(), still);
  }
  EXPECT_EQ(unseen, screen);
  runner->Step(1);
  EXPECT_EQ(renderer.LastDrawnPixels(), 0);
  EXPECT_EQ(renderer.Device().DrawCalls(), 0);
  EXPECT_EQ(runner->Capture().Hash(), still);

  changing.SetColor({0, 1, 0, 0.6f});
  runner->Step(1);
  EXPECT_GT(renderer.LastDrawnPixels(), 0);
  EXPECT_LE(renderer.LastDrawnPixels(), 64 * 64 * 2);
  const std::uint64_t partial = runner->Capture().Hash();

  // Drawn on by someone else: the next frame is whole, and shows the same.
  renderer.Device().Clear({255, 255, 255, 255});
  runner->Step(1);
  EXPECT_EQ(renderer.LastDrawnPixels(), screen);
  EXPECT_EQ(runner->Capture().Hash(), partial);
}

// A change while the kept screen is still being brought up to a frame drawn directly: the
// change and the bands left are drawn on it together, and the screen then equals a whole frame,
// whichever band the change falls in (its box moves from the top band to the bottom one).
TEST_F(KeptScreenTest, AChangeWhileTheKeptScreenCatchesUpShowsTheWholeFrameAccelerated) {
  Image& changing = BuildBoxes();
  if (!runner) GTEST_SKIP() << "no accelerated backend";
  Renderer& renderer = runner->GetRenderer();
  for (int stillFrames = 0; stillFrames < 4; ++stillFrames) {
    SCOPED_TRACE(stillFrames);
    DirectFrame();
    EXPECT_EQ(renderer.LastDrawnPixels(), screen);
    for (int i = 0; i < stillFrames; ++i)
      runner->Step(1);
    RectTransform& box = *changing.Object().GetComponent<RectTransform>();
    box.SetAnchoredPosition({20, stillFrames % 2 ? 20.0f : kHeight - 50.0f});
    changing.SetColor({0.1f * stillFrames, 1, 0, 0.6f});
    runner->Step(1);
    // With no band drawn yet everything is left to draw.
    if (stillFrames == 0)
      EXPECT_EQ(renderer.LastDrawnPixels(), screen);
    else
      EXPECT_LT(renderer.LastDrawnPixels(), screen);
    const std::uint64_t shown = runner->Capture().Hash();
    runner->Step(1);
    EXPECT_EQ(renderer.LastDrawnPixels(), 0);
    EXPECT_EQ(runner->Capture().Hash(), shown);
    EXPECT_EQ(WholeFrameHash(), shown);
  }
}

}  // namespace
}  // namespace tintaro
