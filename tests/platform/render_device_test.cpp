// The render devices and draw lists: triangles, clipping, fade alpha, render targets and read-back,
// the region highlight, and the repeatability of the pixel-exact backend.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "support/log_capture.h"

namespace tintaro {
namespace {

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};

// Two triangles covering (x0, y0)-(x1, y1) in screen pixels.
void AddRect(DrawList& list, float x0, float y0, float x1, float y1, Rgba8 colour,
             const Material* material = nullptr, std::optional<PixelRect> clip = std::nullopt,
             float alpha = 1, float u2Scale = 0) {
  RenderVertex v[4];
  float xs[4] = {x0, x0, x1, x1}, ys[4] = {y1, y0, y0, y1};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].color = colour;
    v[i].u2 = xs[i] * u2Scale;
    v[i].v2 = (100 - ys[i]) * u2Scale;
  }
  const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
  list.Add(v, indices, nullptr, material, clip, alpha);
}

// 8 x 8 pixels: the top four rows red, the bottom four white (which rows went up shows).
PixelBuffer RedOverWhite() {
  PixelBuffer pixels(8, 8, kRed);
  for (int y = 4; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      pixels.Set(x, y, kWhite);
  return pixels;
}

// Both halves of a drawn RedOverWhite, read back from an 8 x 8 screen.
void ExpectRedOverWhite(const PixelBuffer& frame) {
  EXPECT_EQ(frame.At(3, 1), kRed);
  EXPECT_EQ(frame.At(3, 6), kWhite);
}

std::unique_ptr<RenderDevice> Exact(int w, int h) {
  std::string error;
  auto device = CreateHeadlessDevice(RenderBackend::HeadlessExact, {w, h}, &error);
  EXPECT_TRUE(device) << error;
  return device;
}

// A RedOverWhite preloaded at four rows a frame, one frame drawn: its top half is up.
std::shared_ptr<PixelTexture> PreloadHalf(Renderer& renderer, Engine& engine) {
  std::shared_ptr<PixelTexture> texture = MakeTexture(RedOverWhite());
  renderer.Device().SetUploadBytesPerFrame(4 * 8 * 4);
  renderer.Preload(texture);
  renderer.RenderFrame(engine);
  return texture;
}

TEST(RenderDevice, ExactBackendDrawsVertexColouredTrianglesWhereAsked) {
  auto device = Exact(40, 30);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->Backend(), RenderBackend::HeadlessExact);
  EXPECT_EQ(device->DriverName(), "software");
  DrawList list;
  AddRect(list, 10, 5, 20, 15, kRed);
  device->Clear(kBlack);
  device->Draw(list);
  PixelBuffer frame = device->ReadPixels({0, 0, 40, 30});
  ASSERT_EQ(frame.width, 40);
  ASSERT_EQ(frame.height, 30);
  EXPECT_EQ(frame.At(15, 10), kRed);
  EXPECT_EQ(frame.At(10, 5), kRed);     // top-left pixel is covered
  EXPECT_EQ(frame.At(20, 10), kBlack);  // the right edge is exclusive
  EXPECT_EQ(frame.At(5, 10), kBlack);
  EXPECT_EQ(device->DrawCalls(), 1);
}

// A textured 8 × 8 quad at (0, 0).
void AddTextured(DrawList& list, const std::shared_ptr<Texture>& texture) {
  RenderVertex v[4];
  const float xs[4] = {0, 0, 8, 8}, ys[4] = {8, 0, 0, 8}, us[4] = {0, 0, 1, 1},
              vs[4] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].u = us[i];
    v[i].v = vs[i];
  }
  const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
  list.Add(v, indices, texture);
}

// Draws `texture` as that quad on a black screen of at least 8 x 8: the colour at its centre.
Rgba8 DrawTextured(RenderDevice& device, const std::shared_ptr<Texture>& texture) {
  DrawList list;
  AddTextured(list, texture);
  device.Clear(kBlack);
  device.Draw(list);
  return device.ReadPixels({0, 0, 8, 8}).At(4, 4);
}

TEST(RenderDevice, ATextureReleasedAfterItsUploadDrawsFromTheBackendUntilItIsWrittenAgain) {
  auto device = Exact(8, 8);
  ASSERT_TRUE(device);
  auto texture = std::make_shared<PixelTexture>(2, 2);
  texture->releaseAfterUpload = true;
  for (int i = 0; i < 4; ++i)
    texture->SetPixel(i % 2, i / 2, {255, 0, 0, 255});
  texture->MarkChanged();
  auto draw = [&] { return DrawTextured(*device, texture); };
  EXPECT_EQ(draw(), kRed);
  EXPECT_TRUE(texture->PixelsReleased());
  EXPECT_EQ(texture->Pixels(), nullptr);
  EXPECT_EQ(texture->Width(), 2);
  // Drawn again from the backend's copy.
  EXPECT_EQ(draw(), kRed);
  // Written again: transparent pixels to start from, uploaded at the next draw, then let go.
  std::uint8_t* pixels = texture->MutablePixels();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[3], 0);
  for (int i = 0; i < 4; ++i) {
    pixels[i * 4 + 1] = 255;
    pixels[i * 4 + 3] = 255;
  }
  texture->MarkChanged();
  EXPECT_EQ(draw(), (Rgba8{0, 255, 0, 255}));
  EXPECT_TRUE(texture->PixelsReleased());
  // Without the flag the pixels stay.
  auto kept = std::make_shared<PixelTexture>(2, 2);
  texture = kept;
  draw();
  EXPECT_NE(kept->Pixels(), nullptr);
}

constexpr Rgba8 kGreen{0, 255, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};

void Fill(PixelTexture& texture, Rgba8 c) {
  for (int y = 0; y < texture.Height(); ++y)
    for (int x = 0; x < texture.Width(); ++x)
      texture.SetPixel(x, y, {c.r, c.g, c.b, c.a});
  texture.MarkChanged();
}

TEST(RenderDevice, AReleasedTextureLostWithTheDeviceIsNotDrawnUntilItsOwnerWritesItAgain) {
  auto device = Exact(8, 8);
  ASSERT_TRUE(device);
  auto released = std::make_shared<PixelTexture>(2, 2);
  released->releaseAfterUpload = true;
  Fill(*released, kRed);
  auto plain = std::make_shared<PixelTexture>(2, 2);
  Fill(*plain, kGreen);
  auto draw = [&](const TexturePtr& texture) { return DrawTextured(*device, texture); };
  EXPECT_EQ(draw(released), kRed);
  EXPECT_EQ(draw(plain), kGreen);
  ASSERT_TRUE(released->PixelsReleased());
  EXPECT_FALSE(released->PixelsLost());

  device->SpoilForTests(RenderLoss::Device);
  // Told at once without SDL's event queue (as the exact backend runs), else through it.
  SDL_Event posted;
  while (SDL_PeepEvents(&posted, 1, SDL_GETEVENT, SDL_RENDER_DEVICE_RESET,
                        SDL_RENDER_DEVICE_RESET) > 0)
    device->Lost(RenderLoss::Device);
  // Told at once, before any draw, so that its owner can write it in time for the next frame.
  EXPECT_TRUE(released->PixelsLost());
  EXPECT_FALSE(plain->PixelsLost());
  // Not a flat rectangle in the vertex colour: nothing.
  EXPECT_EQ(draw(released), kBlack);
  // Uploaded again from its pixels.
  EXPECT_EQ(draw(plain), kGreen);
  Fill(*released, kBlue);
  EXPECT_FALSE(released->PixelsLost());
  EXPECT_EQ(draw(released), kBlue);

  // Uploads outliving their device are told too: a new device has no copy of them.
  device.reset();
  EXPECT_TRUE(released->PixelsLost());
  EXPECT_FALSE(plain->PixelsLost());
}

TEST(RenderDevice, ConsecutiveItemsWithOneTextureAndClipShareADrawCall) {
  DrawList list;
  AddRect(list, 0, 0, 4, 4, kRed);
  AddRect(list, 4, 0, 8, 4, kWhite);
  EXPECT_EQ(list.Commands().size(), 1u);
  AddRect(list, 0, 0, 4, 4, kRed, nullptr, PixelRect{0, 0, 2, 2});
  EXPECT_EQ(list.Commands().size(), 2u);
  // Fully transparent, empty-clipped or malformed items add nothing.
  AddRect(list, 0, 0, 4, 4, kRed, nullptr, std::nullopt, 0);
  AddRect(list, 0, 0, 4, 4, kRed, nullptr, PixelRect{0, 0, 0, 5});
  RenderVertex v[3];
  const std::uint32_t bad[3] = {0, 1, 7};
  list.Add(v, bad, nullptr);
  EXPECT_EQ(list.Commands().size(), 2u);
  EXPECT_EQ(list.TriangleCount(), 6u);
}

TEST(RenderDevice, ClipRectangleAndFadeAlphaApply) {
  auto device = Exact(20, 20);
  ASSERT_TRUE(device);
  DrawList list;
  AddRect(list, 0, 0, 20, 20, kWhite, nullptr, PixelRect{5, 5, 5, 5}, 1);
  AddRect(list, 0, 15, 20, 20, kWhite, nullptr, std::nullopt, 0.5f);
  device->Clear(kBlack);
  device->Draw(list);
  PixelBuffer frame = device->ReadPixels({0, 0, 20, 20});
  EXPECT_EQ(frame.At(7, 7), kWhite);
  EXPECT_EQ(frame.At(4, 7), kBlack);
  EXPECT_EQ(frame.At(10, 7), kBlack);
  Rgba8 half = frame.At(10, 17);
  EXPECT_NEAR(half.r, 128, 2);
  EXPECT_EQ(half.r, half.g);
}

TEST(RenderDevice, RenderTargetIsDrawnApartAndReadBackByRectangle) {
  auto device = Exact(16, 16);
  ASSERT_TRUE(device);
  device->Clear(kBlack);
  std::unique_ptr<RenderTarget> target = device->CreateTarget(50, 30);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Width(), 50);
  {
    RenderTargetScope scope(*device, target.get());
    EXPECT_EQ(device->Target(), target.get());
    // A new target is transparent.
    EXPECT_EQ(device->ReadPixels({0, 0, 1, 1}).At(0, 0), (Rgba8{0, 0, 0, 0}));
    device->Clear(kWhite);
    DrawList list;
    AddRect(list, 30, 10, 40, 20, kRed);
    device->Draw(list);
    PixelBuffer part = device->ReadPixels({28, 8, 14, 14});
    ASSERT_EQ(part.width, 14);
    EXPECT_EQ(part.At(0, 0), kWhite);
    EXPECT_EQ(part.At(2, 2), kRed);
    EXPECT_EQ(part.At(11, 11), kRed);
    EXPECT_EQ(part.At(12, 12), kWhite);
    // A rectangle reaching past the target is clamped.
    EXPECT_EQ(device->ReadPixels({45, 25, 20, 20}).width, 5);
  }
  EXPECT_EQ(device->Target(), nullptr);
  EXPECT_EQ(device->ReadPixels({0, 0, 16, 16}).At(8, 8), kBlack);
}

TEST(RenderDevice, ExactBackendIsBitIdenticalAcrossDevices) {
  auto draw = [] {
    auto device = Exact(64, 64);
    DrawList list;
    auto region = MakeRegionMaterial();
    for (int i = 0; i < 8; ++i)
      AddRect(list, i * 7.5f, i * 3.25f, i * 7.5f + 20.3f, i * 3.25f + 30.7f,
              Rgba8{static_cast<std::uint8_t>(30 * i), 200, static_cast<std::uint8_t>(255 - 30 * i),
                    200},
              i % 2 ? region.get() : nullptr, std::nullopt, 0.8f, 1 / 64.0f);
    device->Clear({10, 20, 30, 255});
    device->Draw(list);
    return device->ReadPixels({0, 0, 64, 64}).Hash();
  };
  EXPECT_EQ(draw(), draw());
}

TEST(RenderDevice, RegionMaterialStripesOnlyQuadsWithSecondCoordinates) {
  auto device = Exact(100, 100);
  ASSERT_TRUE(device);
  auto region = MakeRegionMaterial();
  DrawList list;
  AddRect(list, 0, 0, 50, 100, kWhite, region.get(), std::nullopt, 1, 0);  // not highlighted
  AddRect(list, 50, 0, 100, 100, kWhite, region.get(), std::nullopt, 1, 1 / 100.0f);  // highlighted
  device->Clear(kBlack);
  device->Draw(list);
  PixelBuffer frame = device->ReadPixels({0, 0, 100, 100});
  int whiteLeft = 0, whiteRight = 0, darkRight = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      Rgba8 p = frame.At(x, y);
      if (x < 50) whiteLeft += p == kWhite;
      if (x >= 50) {
        whiteRight += p == kWhite;
        darkRight += p.r < 200;
      }
    }
  EXPECT_EQ(whiteLeft, 50 * 100);
  // Half of the highlighted quad is striped, half stays white: a pattern, not a tint.
  EXPECT_NEAR(darkRight, 2500, 250);
  EXPECT_NEAR(whiteRight, 2500, 250);
  // Walking along a row crosses several stripes of about the asked period (16 px).
  int changes = 0;
  for (int x = 51; x < 100; ++x)
    changes += (frame.At(x, 50).r < 200) != (frame.At(x - 1, 50).r < 200);
  EXPECT_GE(changes, 4);
  EXPECT_LE(changes, 8);
}

TEST(RenderDevice, TexturesUploadAgainWhenTheirPixelsChangeAndOutliveDevices) {
  std::shared_ptr<PixelTexture> texture = MakeTexture(PixelBuffer(8, 8, kRed));
  DrawList list;
  AddTextured(list, texture);
  auto centre = [&](RenderDevice& device) {
    device.Clear(kBlack);
    device.Draw(list);
    return device.ReadPixels({4, 4, 1, 1}).At(0, 0);
  };
  auto first = Exact(8, 8);
  EXPECT_EQ(centre(*first), kRed);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      texture->SetPixel(x, y, {0, 0, 255, 255});
  texture->MarkChanged();
  EXPECT_EQ(centre(*first), (Rgba8{0, 0, 255, 255}));
  // Another device uploads its own copy; the first one still draws after that.
  auto second = Exact(8, 8);
  EXPECT_EQ(centre(*second), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(centre(*first), (Rgba8{0, 0, 255, 255}));
  // The texture outlives both devices without touching their freed renderers.
  first.reset();
  second.reset();
  texture.reset();
}

// Atlas-sized textures: 16 MiB each, so one frame's upload budget takes one and defers the next.
TEST(RenderDevice, PreloadsGoUpInBandsOfRowsWithinEachFramesBudgetAndSkipThoseLetGo) {
  Engine engine;  // no UI: the frames draw nothing but still run the preloads
  auto device = Exact(8, 8);
  ASSERT_TRUE(device);
  Renderer renderer(std::move(device));
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  renderer.Device().SetUploadBytesPerFrame(12 * kMiB);
  auto big = [] { return std::make_shared<PixelTexture>(2048, 2048); };  // 16 MiB each
  std::shared_ptr<PixelTexture> a = big(), b = big(), c = big(), dropped = big();
  std::weak_ptr<PixelTexture> droppedWatch = dropped;
  for (const auto& texture : {a, dropped, b, c})
    renderer.Preload(texture);
  dropped.reset();
  EXPECT_TRUE(droppedWatch.expired()) << "the queue must not keep a texture alive";

  // Bytes left of a, b and c after each frame: 12 MiB a frame, in the order asked.
  const std::vector<std::vector<std::int64_t>> left = {
      {4, 16, 16}, {0, 8, 16}, {0, 0, 12}, {0, 0, 0}};
  for (std::size_t frame = 0; frame < left.size(); ++frame) {
    renderer.RenderFrame(engine);
    std::vector<std::int64_t> now;
    for (const auto& texture : {a, b, c})
      now.push_back(renderer.Device().BytesToUpload(*texture) / kMiB);
    EXPECT_EQ(now, left[frame]) << "after frame " << frame + 1;
  }
  EXPECT_FALSE(renderer.Preloading(*c));

  // Drawn now, all three are already up: nothing waits for a later frame.
  DrawList list;
  for (const auto& texture : {a, b, c})
    AddTextured(list, texture);
  renderer.Device().Clear(kBlack);
  renderer.Device().Draw(list);
  EXPECT_FALSE(renderer.Device().UploadsPending());
}

TEST(RenderDevice, ADrawOfATexturePartWayUpSendsTheRestOfItsRows) {
  Engine engine;
  auto device = Exact(8, 8);
  ASSERT_TRUE(device);
  Renderer renderer(std::move(device));
  std::shared_ptr<PixelTexture> texture = PreloadHalf(renderer, engine);
  EXPECT_EQ(renderer.Device().BytesToUpload(*texture), 4 * 8 * 4);
  DrawList list;
  AddTextured(list, texture);
  renderer.Device().Clear(kBlack);
  renderer.Device().Draw(list);
  ExpectRedOverWhite(renderer.Device().ReadPixels({0, 0, 8, 8}));
  EXPECT_EQ(renderer.Device().BytesToUpload(*texture), 0);
}

TEST(RenderDevice, APreloadedTextureIsNotPutOffBehindTheFramesOtherUploads) {
  Engine engine;
  auto device = Exact(8, 8);
  ASSERT_TRUE(device);
  Renderer renderer(std::move(device));
  std::shared_ptr<PixelTexture> promised = PreloadHalf(renderer, engine);
  ASSERT_EQ(renderer.Device().BytesToUpload(*promised), 4 * 8 * 4);

  // The frame it shows in also draws two new textures first: the first of them takes the frame's
  // budget, the second waits for a later frame, the preloaded one is drawn whole.
  std::shared_ptr<PixelTexture> first = MakeTexture(PixelBuffer(8, 8, kBlack));
  std::shared_ptr<PixelTexture> second = MakeTexture(PixelBuffer(8, 8, kBlack));
  DrawList list;
  for (const auto& texture : {first, second, promised})
    AddTextured(list, texture);
  renderer.Device().Clear(kBlack);
  renderer.Device().Draw(list);
  ExpectRedOverWhite(renderer.Device().ReadPixels({0, 0, 8, 8}));
  EXPECT_EQ(renderer.Device().BytesToUpload(*promised), 0);
  EXPECT_EQ(renderer.Device().BytesToUpload(*first), 0);
  EXPECT_GT(renderer.Device().BytesToUpload(*second), 0);
  EXPECT_TRUE(renderer.Device().UploadsPending());
}

TEST(RenderDevice, PremultipliedTexturesBlendLikeStraightOnes) {
  class PremultipliedTexture : public PixelTexture {
   public:
    PremultipliedTexture() : PixelTexture(8, 8) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          SetPixel(x, y, {100, 0, 0, 128});  // straight: (199, 0, 0, 128)
    }
    bool Premultiplied() const override { return true; }
  };
  auto texture = std::make_shared<PremultipliedTexture>();
  EXPECT_EQ(PixelsOf(*texture).At(0, 0), (Rgba8{199, 0, 0, 128}));
  auto device = Exact(8, 8);
  DrawList list;
  AddTextured(list, texture);
  device->Clear(kBlack);
  device->Draw(list);
  Rgba8 p = device->ReadPixels({4, 4, 1, 1}).At(0, 0);
  EXPECT_NEAR(p.r, 100, 2);
  EXPECT_EQ(p.g, 0);
}

TEST(RenderDevice, AcceleratedHeadlessBackendRendersAndReadsBack) {
  std::string error;
  auto device = CreateHeadlessDevice(RenderBackend::HeadlessAccelerated, {32, 32}, &error);
  if (!device) GTEST_SKIP() << "no offscreen GL here: " << error;
  EXPECT_EQ(device->Backend(), RenderBackend::HeadlessAccelerated);
  DrawList list;
  AddRect(list, 8, 8, 24, 24, kRed);
  device->Clear(kBlack);
  device->Draw(list);
  PixelBuffer frame = device->ReadPixels({0, 0, 32, 32});
  EXPECT_EQ(frame.At(16, 16), kRed);
  EXPECT_EQ(frame.At(2, 2), kBlack);
  std::unique_ptr<RenderTarget> target = device->CreateTarget(10, 10);
  ASSERT_TRUE(target);
  RenderTargetScope scope(*device, target.get());
  device->Clear(kWhite);
  EXPECT_EQ(device->ReadPixels({3, 3, 2, 2}).At(1, 1), kWhite);
}

TEST(RenderDevice, AcceleratedBackendSaysOnceThatATextureIsTooLargeAndTriesAgainOnlyWhenItChanges) {
  std::string error;
  auto device = CreateHeadlessDevice(RenderBackend::HeadlessAccelerated, {8, 8}, &error);
  if (!device) GTEST_SKIP() << "no offscreen GL here: " << error;
  testing::LogCapture log;
  // Wider than any GPU takes.
  auto wide = std::make_shared<PixelTexture>(1 << 17, 1);
  Fill(*wide, kRed);
  auto draw = [&] { return DrawTextured(*device, wide); };
  auto refusals = [&] {
    return log.CountContaining(LogLevel::Error, "[Renderer] Cannot upload a texture of 131072 x 1");
  };
  // Drawn without it (its quad in the vertex colour), as before.
  EXPECT_EQ(draw(), kWhite);
  draw();
  EXPECT_TRUE(device->Preload(*wide));
  EXPECT_EQ(device->BytesToUpload(*wide), 0);
  EXPECT_EQ(refusals(), 1);
  wide->MarkChanged();
  draw();
  draw();
  EXPECT_EQ(refusals(), 2);
  EXPECT_NE(wide->Pixels(), nullptr);
}

// A picture zoomed far in: one region quad of an atlas thousands of pixels larger than the
// target. Every pixel must show the atlas texel under it (the software filler once overflowed
// here and drew streaks of wrong texels, or nothing).
TEST(RenderDevice, QuadsFarLargerThanTheTargetShowTheTexelsUnderThem) {
  // The target holds the quad's diagonal and crosses x = 256 and y = 256, where cut pieces meet.
  constexpr int kW = 320, kH = 288, kAtlas = 1024;
  // Red follows the atlas column, green its row, in steps of 4 texels.
  PixelBuffer atlas(kAtlas, kAtlas);
  for (int y = 0; y < kAtlas; ++y)
    for (int x = 0; x < kAtlas; ++x)
      atlas.Set(x, y, {static_cast<std::uint8_t>(x / 4), static_cast<std::uint8_t>(y / 4), 0, 255});
  std::shared_ptr<PixelTexture> texture = MakeTexture(atlas);
  struct Case {
    const char* name;
    float size;
    bool clipped;  // inside a mask, as the picture view is
    float skew;    // pixels: off the axes, so never a blit
    float alpha;   // below 1: a seam drawn twice would show
  };
  const Case cases[] = {
      {"plain", 6000, false, 0, 1},           {"masked", 6000, true, 0, 1},
      {"skewed", 6000, false, 0.75f, 1},      {"translucent", 6000, true, 0.75f, 0.5f},
      {"huge", 70000, false, 0, 1},           {"huge masked", 70000, true, 0, 1},
      {"huge skewed", 70000, true, 0.75f, 1},
  };
  auto device = Exact(kW, kH);
  ASSERT_TRUE(device);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The atlas cell u, v in 0.25..0.75 over a square centred at (200, 150).
    const float x0 = 200 - c.size / 2, y0 = 150 - c.size / 2;
    const float x1 = x0 + c.size, y1 = y0 + c.size;
    RenderVertex v[4];
    const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y1, y0, y0, y1};
    const float us[4] = {0.25f, 0.25f, 0.75f, 0.75f}, vs[4] = {0.75f, 0.25f, 0.25f, 0.75f};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i] + (i == 2 ? c.skew : 0);
      v[i].y = ys[i];
      v[i].u = us[i];
      v[i].v = vs[i];
    }
    const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    DrawList list;
    std::optional<PixelRect> clip;
    if (c.clipped) clip = PixelRect{4, 4, kW - 8, kH - 8};
    list.Add(v, indices, texture, nullptr, clip, c.alpha);
    device->Clear(kBlack);
    device->Draw(list);
    PixelBuffer frame = device->ReadPixels({0, 0, kW, kH});
    int wrong = 0;
    for (int y = 4; y < kH - 4; ++y)
      for (int x = 4; x < kW - 4; ++x) {
        const float texelX = (0.25f + 0.5f * (x + 0.5f - x0) / c.size) * kAtlas;
        const float texelY = (0.25f + 0.5f * (y + 0.5f - y0) / c.size) * kAtlas;
        const Rgba8 p = frame.At(x, y);
        wrong += std::abs(p.r - static_cast<int>(texelX / 4) * c.alpha) > 1.5f ||
                 std::abs(p.g - static_cast<int>(texelY / 4) * c.alpha) > 1.5f || p.b != 0;
      }
    EXPECT_EQ(wrong, 0);
    if (c.clipped) {
      EXPECT_EQ(frame.At(2, 2), kBlack);
      EXPECT_EQ(frame.At(kW - 3, kH - 3), kBlack);
    }
  }
}

}  // namespace
}  // namespace tintaro
