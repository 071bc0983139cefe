// GPU resets on the accelerated backend: the events SDL posts reach the device through the loop,
// and the next frame shows what the frame before the loss showed, textures uploaded again from
// their pixels and textures released after upload written again by their owner.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/window.h"

namespace tintaro {
namespace {

// Writes the whole texture in two colours, split by a diagonal.
void Paint(PixelTexture& texture, Rgba8 a, Rgba8 b) {
  std::uint8_t* p = texture.MutablePixels();
  for (int y = 0; y < texture.Height(); ++y)
    for (int x = 0; x < texture.Width(); ++x) {
      const Rgba8 c = x > y ? a : b;
      std::uint8_t* px = p + (static_cast<std::size_t>(y) * texture.Width() + x) * 4;
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
      px[3] = c.a;
    }
  texture.MarkChanged();
}

// Owns a picture kept on the GPU only, as the library's cells do: writes it again when lost.
class Repainter : public UIBehaviour {
 public:
  std::shared_ptr<PixelTexture> texture = std::make_shared<PixelTexture>(8, 8);
  int repaints = 0;

 protected:
  void LateUpdate() override {
    if (!texture->PixelsLost()) return;
    Paint(*texture, {0, 0, 255, 255}, {255, 255, 0, 255});
    ++repaints;
  }
};

RawImage& AddPicture(Engine& engine, SceneObject& parent, Vec2 position,
                     std::shared_ptr<Texture> texture) {
  SceneObject& object = engine.CreateObject("picture", &parent);
  RawImage& image = object.AddComponent<RawImage>();
  image.SetTexture(std::move(texture));
  image.RectT().SetSizeDelta({20, 20});
  image.RectT().SetAnchoredPosition(position);
  return image;
}

struct LossCase {
  RenderLoss loss;
  const char* name;
};

class RenderLossAcceleratedTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(RenderLossAcceleratedTest, TheFrameAfterAResetShowsWhatTheFrameBeforeItShowed) {
  Engine engine;
  engine.Services().ui.Emplace(engine);
  std::string error;
  auto runner =
      HeadlessRunner::Create(engine, {RenderBackend::HeadlessAccelerated, 64, 48}, &error);
  if (!runner) GTEST_SKIP() << "no offscreen GL here: " << error;
  RenderDevice& device = runner->GetRenderer().Device();
  SceneObject& root = engine.CreateObject("canvas");
  root.AddComponent<Canvas>().scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  auto kept = std::make_shared<PixelTexture>(8, 8);
  Paint(*kept, {255, 0, 0, 255}, {0, 255, 0, 255});
  AddPicture(engine, root, {-16, 0}, kept);
  Repainter& owner = root.AddComponent<Repainter>();
  owner.texture->releaseAfterUpload = true;
  Paint(*owner.texture, {0, 0, 255, 255}, {255, 255, 0, 255});
  AddPicture(engine, root, {16, 0}, owner.texture);
  std::unique_ptr<RenderTarget> target = device.CreateTarget(16, 16);
  ASSERT_TRUE(target);
  // Still frames: the kept screen redraws nothing of them.
  runner->Step(4);
  ASSERT_TRUE(owner.texture->PixelsReleased());
  const PixelBuffer before = runner->Capture();
  ASSERT_EQ(before.At(23, 16), (Rgba8{255, 0, 0, 255}));
  ASSERT_EQ(before.At(55, 16), (Rgba8{0, 0, 255, 255}));
  const std::uint64_t generation = device.TargetsGeneration();

  device.SpoilForTests(GetParam().loss);
  // The spoiled pixels show until the loop hears of the loss.
  EXPECT_NE(runner->Capture().rgba, before.rgba);
  runner->Step(1);
  EXPECT_EQ(runner->Capture().rgba, before.rgba);
  EXPECT_NE(device.TargetsGeneration(), generation);
  EXPECT_EQ(owner.repaints, GetParam().loss == RenderLoss::Device ? 1 : 0);
  // The target is usable again (made again after a device loss).
  {
    RenderTargetScope scope(device, target.get());
    device.Clear({10, 20, 30, 255});
    EXPECT_EQ(device.ReadPixels({0, 0, 16, 16}).At(8, 8), (Rgba8{10, 20, 30, 255}));
  }
  runner->Step(2);
  EXPECT_EQ(runner->Capture().rgba, before.rgba);
  EXPECT_EQ(owner.repaints, GetParam().loss == RenderLoss::Device ? 1 : 0);
  engine.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Losses, RenderLossAcceleratedTest,
                         ::testing::Values(LossCase{RenderLoss::Targets, "Targets"},
                                           LossCase{RenderLoss::Device, "Device"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tintaro
