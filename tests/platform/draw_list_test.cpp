// The draw list's own economy: each command's own vertex range, culling to the viewport and clips,
// highlight stripes bounded by what shows, and opaque covers that drop what they hide, all without
// changing a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render.h"

namespace tintaro {
namespace {

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 200, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 160};
constexpr Rgba8 kBlack{0, 0, 0, 255};

// Two triangles over (x0, y0)-(x1, y1); highlighted (second coordinates = position / `u2Width`)
// when `u2Width` is not 0.
void AddRect(DrawList& list, double x0, double y0, double x1, double y1, Rgba8 colour,
             const Material* material = nullptr, std::optional<PixelRect> clip = std::nullopt,
             double u2Width = 0) {
  RenderVertex v[4];
  const double xs[4] = {x0, x0, x1, x1}, ys[4] = {y1, y0, y0, y1};
  for (int i = 0; i < 4; ++i) {
    v[i].x = static_cast<float>(xs[i]);
    v[i].y = static_cast<float>(ys[i]);
    v[i].color = colour;
    if (u2Width != 0) {
      v[i].u2 = static_cast<float>(xs[i] / u2Width);
      v[i].v2 = static_cast<float>(ys[i] / u2Width);
    }
  }
  const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
  list.Add(v, indices, nullptr, material, clip);
}

// A scene with something for every rule: items off the target, a clipped panel, a background
// under an opaque cover, a highlighted region, a translucent item over the cover, and a frame
// under a smaller opaque picture (the cover takes only its inner whole pixels, the frame's quads
// are cut to the bands around it). `snap`: whole pixels only, as the canvas walk gives the exact
// backend.
void BuildScene(DrawList& list, const Material& region, bool snap) {
  auto rect = [&](double x0, double y0, double x1, double y1, Rgba8 colour,
                  std::optional<PixelRect> clip = std::nullopt, const Material* material = nullptr,
                  double u2Width = 0) {
    if (snap) {
      x0 = std::round(x0), y0 = std::round(y0), x1 = std::round(x1), y1 = std::round(y1);
    }
    AddRect(list, x0, y0, x1, y1, colour, material, clip, u2Width);
  };
  const PixelRect panel{32, 32, 160, 120};
  rect(0, 0, 256, 192, kGreen);
  rect(-200, -200, -40, -40, kRed);
  rect(280, 40, 360, 80, kRed);
  rect(40, 40, 120, 120, kRed, panel);
  rect(-400, -400, 800, 800, kBlack, panel);
  rect(48, 48, 120, 120, kBlue, panel, &region, 256);
  rect(120, 80, 240, 176, kBlue);
  rect(10.5, 10.5, 245.5, 181.5, kBlue);
  rect(14.5, 6.5, 249.5, 185.5, kBlue);
  rect(17.25, 15.75, 242.75, 178.5, kBlack);
  rect(80, 40, 96, 160, kRed);
}

// The screen area the list's triangles cover, counted with overlaps: the fill it costs.
double FillArea(const DrawList& list) {
  double area = 0;
  for (const DrawCommand& command : list.Commands())
    for (std::uint32_t t = 0; t + 3 <= command.indexCount; t += 3) {
      const RenderVertex* v = &list.Vertices()[command.firstVertex];
      const int* i = &list.Indices()[command.firstIndex + t];
      const RenderVertex &a = v[i[0]], &b = v[i[1]], &c = v[i[2]];
      area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
    }
  return area;
}

constexpr Rgba8 kClear{10, 20, 30, 255};

PixelBuffer Draw(const DrawList& list, RenderBackend backend) {
  std::string error;
  auto device = CreateHeadlessDevice(backend, {256, 192}, &error);
  EXPECT_TRUE(device) << error;
  if (!device) return {};
  device->Clear(kClear);
  device->Draw(list);
  return device->ReadPixels({0, 0, 256, 192});
}

// Draws the scene with and without culling and covers: the pixels must not change.
void ExpectCullingKeepsEveryPixel(RenderBackend backend) {
  auto region = MakeRegionMaterial();
  const bool snap = backend == RenderBackend::HeadlessExact;
  DrawList everything, economical;
  BuildScene(everything, *region, snap);
  economical.SetViewport(PixelRect{0, 0, 256, 192});
  BuildScene(economical, *region, snap);
  EXPECT_LT(FillArea(economical), FillArea(everything) / 2);
  PixelBuffer a = Draw(everything, backend), b = Draw(economical, backend);
  ASSERT_FALSE(a.Empty());
  EXPECT_EQ(a.Hash(), b.Hash());
}

// One case per backend: the sanitizer run leaves out the GL ("Accelerated") cases, whose driver
// leaks inside itself.
TEST(DrawList, CullingAndCoversLeaveEveryPixelAsItWasExact) {
  ExpectCullingKeepsEveryPixel(RenderBackend::HeadlessExact);
}

TEST(DrawList, CullingAndCoversLeaveEveryPixelAsItWasAccelerated) {
  ExpectCullingKeepsEveryPixel(RenderBackend::HeadlessAccelerated);
}

TEST(DrawList, CommandsCountTheirIndicesFromTheirOwnVertices) {
  DrawList list;
  list.SetViewport(PixelRect{0, 0, 100, 100});
  AddRect(list, 0, 0, 10, 10, kRed);
  AddRect(list, 200, 0, 210, 10, kRed);  // culled: its vertices are not kept either
  AddRect(list, 20, 0, 30, 10, kRed, nullptr, PixelRect{0, 0, 50, 50});
  AddRect(list, 40, 0, 50, 10, kRed, nullptr, PixelRect{0, 0, 50, 50});
  ASSERT_EQ(list.Commands().size(), 2u);
  EXPECT_EQ(list.Vertices().size(), 12u);
  std::uint32_t nextVertex = 0;
  for (const DrawCommand& command : list.Commands()) {
    EXPECT_EQ(command.firstVertex, nextVertex);
    nextVertex += command.vertexCount;
    for (std::uint32_t i = 0; i < command.indexCount; ++i) {
      const int index = list.Indices()[command.firstIndex + i];
      EXPECT_GE(index, 0);
      EXPECT_LT(index, static_cast<int>(command.vertexCount));
    }
  }
  EXPECT_EQ(list.Commands()[0].vertexCount, 4u);
  EXPECT_EQ(list.Commands()[1].vertexCount, 8u);
}

// A region 3 pixels wide and a thousand million tall, highlighted: its stripes are made only where
// it shows on the target, and without a target the count per triangle stops at a cap.
TEST(DrawList, HighlightOfAHugeRegionCostsOnlyWhatShows) {
  auto region = MakeRegionMaterial();
  struct Case {
    const char* name;
    std::optional<PixelRect> viewport;
    std::size_t maxVertices;
  };
  const Case cases[] = {
      {"cut to a 100 x 100 target", PixelRect{0, 0, 100, 100}, 4 + 2 * 2 * 16 * 8},
      {"no target: capped", std::nullopt, 4 + 2 * 4096 * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list;
    list.SetViewport(c.viewport);
    AddRect(list, 10, -1e9 / 2, 13, 1e9 / 2, kRed, region.get(), std::nullopt, 3);
    EXPECT_GT(list.Vertices().size(), 4u);  // some stripes
    EXPECT_LE(list.Vertices().size(), c.maxVertices);
  }
}

TEST(DrawList, AnOpaqueCoverDropsWhatItHidesAndHidesWhatReachesPastIt) {
  DrawList list;
  list.SetViewport(PixelRect{0, 0, 400, 400});
  const PixelRect panel{40, 40, 200, 200};
  AddRect(list, 0, 0, 400, 400, kGreen);                // reaches past the cover
  AddRect(list, 20, 20, 30, 30, kRed, nullptr, panel);  // wholly under it
  AddRect(list, 80, 80, 120, 120, kRed, nullptr, PixelRect{40, 40, 160, 160});
  AddRect(list, -1000, -1000, 1000, 1000, kBlack, nullptr, panel);
  ASSERT_EQ(list.Commands().size(), 2u);
  EXPECT_EQ(list.Commands()[0].hidden, panel);
  EXPECT_EQ(list.Commands()[1].indexCount, 6u);  // the cover alone
  // A translucent or textured rectangle covers nothing.
  DrawList translucent;
  translucent.SetViewport(PixelRect{0, 0, 400, 400});
  AddRect(translucent, 80, 80, 120, 120, kRed, nullptr, panel);
  AddRect(translucent, -1000, -1000, 1000, 1000, kBlue, nullptr, panel);
  EXPECT_EQ(translucent.TriangleCount(), 4u);
}

// A cover in the colour the screen is cleared to, over nothing but what it hides, paints only what
// the cleared screen shows: it keeps just the edges where it reaches past its whole pixels. Any
// other cover, or one over something it cannot hide, draws as before. Pixels never change.
void ExpectCoversInTheClearColourDrawOnlyTheirEdges(RenderBackend backend) {
  const bool snap = backend == RenderBackend::HeadlessExact;
  auto at = [&](double v) { return snap ? std::round(v) : v; };
  struct Case {
    const char* name;
    double x0, y0, x1, y1;  // the cover
    Rgba8 colour;
    bool underSlantedItem;  // a lone triangle under the cover, in the same command
    std::size_t coverTriangles, coverTrianglesSnapped;  // what is left of the cover
  };
  const Case cases[] = {
      {"whole pixels", 20, 24, 200, 150, kClear, false, 0, 0},
      {"fractional edges", 20.25, 24.5, 200.75, 150.5, kClear, false, 8, 0},
      {"over the whole visible area", -500, -500, 900, 900, kClear, false, 0, 0},
      {"another colour", 20, 24, 200, 150, kBlack, false, 2, 2},
      {"over an item it cannot hide", 20, 24, 200, 150, kClear, true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto build = [&](DrawList& list) {
      list.SetViewport(PixelRect{0, 0, 256, 192});
      AddRect(list, 0, 0, 256, 192, kGreen);  // a screen's background: hidden under the cover
      AddRect(list, at(30), at(30), at(90), at(70), kRed);
      if (c.underSlantedItem) {
        RenderVertex v[3];
        v[0] = {10, 10, kBlue};
        v[1] = {120, 40, kBlue};
        v[2] = {60, 180, kBlue};
        const std::uint32_t indices[3] = {0, 1, 2};
        list.Add(v, indices, nullptr);
      }
      AddRect(list, at(c.x0), at(c.y0), at(c.x1), at(c.y1), c.colour);
      AddRect(list, at(100), at(60), at(140), at(90), kBlue);  // translucent, over the cover
      std::size_t cover = 0;                                   // triangles in the cover's colour
      for (const DrawCommand& command : list.Commands())
        for (std::uint32_t t = 0; t < command.indexCount; t += 3)
          cover +=
              list.Vertices()[command.firstVertex + list.Indices()[command.firstIndex + t]].color ==
              c.colour;
      return cover;
    };
    DrawList plain, economical;
    economical.SetBackground(kClear);
    const std::size_t kept = build(plain);
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(build(economical), snap ? c.coverTrianglesSnapped : c.coverTriangles);
    PixelBuffer a = Draw(plain, backend), b = Draw(economical, backend);
    ASSERT_FALSE(a.Empty());
    EXPECT_EQ(a.Hash(), b.Hash());
  }
}

TEST(DrawList, CoversInTheClearColourDrawOnlyTheirEdgesExact) {
  ExpectCoversInTheClearColourDrawOnlyTheirEdges(RenderBackend::HeadlessExact);
}

TEST(DrawList, CoversInTheClearColourDrawOnlyTheirEdgesAccelerated) {
  ExpectCoversInTheClearColourDrawOnlyTheirEdges(RenderBackend::HeadlessAccelerated);
}

}  // namespace
}  // namespace tintaro
