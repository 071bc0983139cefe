// Backend-free parts of the renderer: pixel buffers, texture helpers, the region material and draw
// lists with the highlight geometry.
#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/sdl_render_device.h"

namespace tintaro {

namespace sdl {
// Turns premultiplied colour back into straight colour, four bytes at a time. Adding a / 2 rounds
// to nearest: a channel of 64 under alpha 128 gives (16320 + 64) / 128 = 128. A channel larger
// than its alpha would pass 255, hence the cap.
void UnpremultiplyInPlace(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    unsigned a = rgba[i + 3];
    // Alpha 0 would divide by zero, and alpha 255 leaves the channels as they are.
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
  }
}
}  // namespace sdl

// Pixels.

PixelBuffer::PixelBuffer(int w, int h, Rgba8 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  // The cast comes first so that the product is computed in size_t; width * height in int could
  // overflow.
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = fill.r;
    rgba[i + 1] = fill.g;
    rgba[i + 2] = fill.b;
    rgba[i + 3] = fill.a;
  }
}

Rgba8 PixelBuffer::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void PixelBuffer::Set(int x, int y, Rgba8 colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = colour.r;
  p[1] = colour.g;
  p[2] = colour.b;
  p[3] = colour.a;
}

PixelBuffer PixelBuffer::Crop(PixelRect rect) const {
  // Limiting the far edges to at least x0 and y0 keeps the size from going negative. On a buffer
  // 10 wide, x = -2 with width 5 gives columns 0 to 3, so the result can be smaller than the
  // rectangle asked for.
  int x0 = std::clamp(rect.x, 0, width), y0 = std::clamp(rect.y, 0, height);
  int x1 = std::clamp(rect.x + rect.width, x0, width);
  int y1 = std::clamp(rect.y + rect.height, y0, height);
  PixelBuffer out(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y)
    std::memcpy(&out.rgba[static_cast<std::size_t>(y - y0) * out.width * 4],
                &rgba[(static_cast<std::size_t>(y) * width + x0) * 4],
                static_cast<std::size_t>(out.width) * 4);
  return out;
}

// A 64-bit FNV-1a hash over the size and then the pixel bytes.
std::uint64_t PixelBuffer::Hash() const {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::uint8_t byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  // The size goes in first, so 2 × 8 and 4 × 4 buffers with equal bytes feed different input.
  // Shifting out the low byte first makes the result independent of the machine's byte order.
  for (int shift = 0; shift < 32; shift += 8) {
    mix(static_cast<std::uint8_t>(width >> shift));
    mix(static_cast<std::uint8_t>(height >> shift));
  }
  for (std::uint8_t byte : rgba)
    mix(byte);
  return h;
}

// Textures and materials.

std::shared_ptr<Material> MakeRegionMaterial() {
  auto material = std::make_shared<Material>(Material::Kind::Region, "region");
  material->color = {kDefaultHighlightColor.r / 255.0f, kDefaultHighlightColor.g / 255.0f,
                     kDefaultHighlightColor.b / 255.0f, kDefaultHighlightColor.a / 255.0f};
  // For a region material the parameter is the stripe period in screen pixels, read back by
  // AddHighlight.
  material->parameter = kDefaultStripePeriod;
  return material;
}

// Draw lists.

namespace {

std::uint8_t ScaleAlpha(std::uint8_t a, float alpha) {
  return static_cast<std::uint8_t>(std::clamp(a * alpha + 0.5f, 0.0f, 255.0f));
}

Rgba8 ToRgba8(const Color& c) {
  auto channel = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// A corner at pattern coordinates (0, 0) looks the same as one without a highlight, so
// AddHighlight skips a triangle only when all three corners say no.
bool HasHighlight(const RenderVertex& v) {
  return v.u2 != 0 || v.v2 != 0;
}

// A polygon vertex of the highlight clip: position, texture coordinates and the stripe value.
struct StripePoint {
  float x, y, u, v, s;
};

StripePoint Lerp(const StripePoint& a, const StripePoint& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t,
          a.v + (b.v - a.v) * t, a.s + (b.s - a.s) * t};
}

// Keeps the part of a convex polygon where sign * (s - limit) >= 0.
int ClipPolygon(const StripePoint* in, int count, float limit, float sign, StripePoint* out) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const StripePoint& a = in[i];
    const StripePoint& b = in[(i + 1) % count];
    float da = sign * (a.s - limit), db = sign * (b.s - limit);
    // A corner exactly on the limit is kept.
    if (da >= 0) out[n++] = a;
    // The ends lie on different sides, so da - db is never zero: da = 1 and db = -3 cross at t =
    // 0.25.
    if ((da >= 0) != (db >= 0)) out[n++] = Lerp(a, b, da / (da - db));
  }
  return n;
}

}  // namespace

void DrawList::AppendCommand(const TexturePtr& texture, const std::optional<PixelRect>& clip,
                             std::uint32_t firstIndex, std::uint32_t count) {
  if (count == 0) return;
  if (!commands_.empty()) {
    DrawCommand& last = commands_.back();
    // Merging needs the same texture and clip and an index range that starts where the last one
    // ends; draw order is then unchanged.
    if (last.texture == texture && last.clip == clip &&
        last.firstIndex + last.indexCount == firstIndex) {
      last.indexCount += count;
      return;
    }
  }
  commands_.push_back({texture, clip, firstIndex, count});
}

void DrawList::Add(std::span<const RenderVertex> vertices, std::span<const std::uint32_t> indices,
                   const TexturePtr& texture, const Material* material,
                   std::optional<PixelRect> clip, float alpha) {
  if (alpha <= 0 || vertices.empty() || indices.size() < 3) return;
  if (clip && (clip->width <= 0 || clip->height <= 0)) return;
  alpha = std::min(alpha, 1.0f);
  // Both sizes are taken before anything is appended: base shifts the item's own indices into the
  // shared vertex list, and both are the marks to roll back to.
  const std::uint32_t base = static_cast<std::uint32_t>(vertices_.size());
  const std::uint32_t first = static_cast<std::uint32_t>(indices_.size());
  for (RenderVertex v : vertices) {
    if (alpha < 1) v.color.a = ScaleAlpha(v.color.a, alpha);
    // SDL refuses a whole call for one coordinate outside 0..1 (or NaN).
    v.u = v.u >= 0 ? std::min(v.u, 1.0f) : 0;
    v.v = v.v >= 0 ? std::min(v.v, 1.0f) : 0;
    vertices_.push_back(v);
  }
  // Leftover indices that make no full triangle are ignored: 8 become 6.
  std::size_t whole = indices.size() - indices.size() % 3;
  for (std::size_t i = 0; i < whole; ++i) {
    if (indices[i] >= vertices.size()) {
      // A bad index would read outside the mesh: drop the whole item rather than draw garbage.
      vertices_.resize(base);
      // No command has been appended yet, so cutting both lists back leaves no trace of the item.
      indices_.resize(first);
      return;
    }
    indices_.push_back(static_cast<int>(base + indices[i]));
  }
  // The item's command goes in before the highlight, so the stripes draw over it. Their indices
  // follow directly with the same texture and clip, so they merge into this command.
  AppendCommand(texture, clip, first, static_cast<std::uint32_t>(whole));
  if (material && material->GetKind() == Material::Kind::Region)
    AddHighlight(vertices, indices.first(whole), texture, *material, clip, alpha);
}

// Cuts every highlighted triangle into the diagonal stripes of the pattern and adds the dark
// stripes with the same texture, so the texture's alpha keeps them inside the region's shape.
// The stripe value s is affine over a triangle, so clipping interpolates every attribute exactly.
void DrawList::AddHighlight(std::span<const RenderVertex> vertices,
                            std::span<const std::uint32_t> indices, const TexturePtr& texture,
                            const Material& material, const std::optional<PixelRect>& clip,
                            float alpha) {
  // Half of each period is a dark stripe.
  const float duty = 0.5f;
  Rgba8 stripe = kDefaultHighlightColor;
  // Exact white selects the default highlight colour.
  if (!(material.color == Color::White())) stripe = ToRgba8(material.color);
  const float periodPixels = material.parameter > 0 ? material.parameter : kDefaultStripePeriod;
  const std::uint32_t first = static_cast<std::uint32_t>(indices_.size());
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const RenderVertex* tri[3] = {&vertices[indices[t]], &vertices[indices[t + 1]],
                                  &vertices[indices[t + 2]]};
    if (!HasHighlight(*tri[0]) && !HasHighlight(*tri[1]) && !HasHighlight(*tri[2])) continue;
    // Screen pixels per unit of the pattern coordinates, from the areas of the triangle in both.
    float areaScreen = (tri[1]->x - tri[0]->x) * (tri[2]->y - tri[0]->y) -
                       (tri[2]->x - tri[0]->x) * (tri[1]->y - tri[0]->y);
    float areaPattern = (tri[1]->u2 - tri[0]->u2) * (tri[2]->v2 - tri[0]->v2) -
                        (tri[2]->u2 - tri[0]->u2) * (tri[1]->v2 - tri[0]->v2);
    // Triangles with almost no area in either space are skipped, as the ratio below would divide
    // by zero or lose its meaning.
    if (std::fabs(areaPattern) < 1e-12f || std::fabs(areaScreen) < 1e-6f) continue;
    float pixelsPerUnit = std::sqrt(std::fabs(areaScreen / areaPattern));
    float wanted = std::max(periodPixels, 2.0f) / pixelsPerUnit;
    // The period snaps to the nearest power of two in pattern units. At 100 pixels per unit, a
    // wanted 16 pixels is 0.16 units and becomes 0.125, or 12.5 pixels.
    float period = std::exp2(std::round(std::log2(wanted)));

    StripePoint points[3];
    float sMin = 1e30f, sMax = -1e30f;
    for (int i = 0; i < 3; ++i) {
      // One step of s is one stripe period, and lines of equal u2 + v2 run diagonally through the
      // pattern.
      float s = (tri[i]->u2 + tri[i]->v2) / period;
      points[i] = {tri[i]->x, tri[i]->y, tri[i]->u, tri[i]->v, s};
      sMin = std::min(sMin, s);
      sMax = std::max(sMax, s);
    }
    Rgba8 colour = stripe;
    // These are the caller's vertices, not the faded copies made in Add, so alpha is applied here
    // once. The first corner's alpha stands for the whole triangle.
    colour.a = ScaleAlpha(colour.a, alpha * tri[0]->color.a / 255.0f);
    // Each k starts one period: s from 0.3 to 2.2 visits k = 0, 1 and 2, with dark bands from k to
    // k + 0.5.
    for (float k = std::floor(sMin); k < sMax; k += 1) {
      StripePoint a[8], b[8];
      // Each clip adds at most one corner to a convex polygon, so a triangle grows to five at most
      // and fits the arrays.
      int n = ClipPolygon(points, 3, k, 1, a);
      if (n < 3) continue;
      n = ClipPolygon(a, n, k + duty, -1, b);
      if (n < 3) continue;
      const int base = static_cast<int>(vertices_.size());
      for (int i = 0; i < n; ++i)
        vertices_.push_back({b[i].x, b[i].y, colour, b[i].u, b[i].v, 0, 0});
      // The convex polygon becomes a fan around its first corner: five corners give (0, 1, 2), (0,
      // 2, 3) and (0, 3, 4).
      for (int i = 1; i + 1 < n; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + i);
        indices_.push_back(base + i + 1);
      }
    }
  }
  // When no stripe was produced the count is zero and AppendCommand adds nothing.
  AppendCommand(texture, clip, first, static_cast<std::uint32_t>(indices_.size() - first));
}

// The lists are emptied together because commands refer to index ranges and indices to vertices.
void DrawList::Clear() {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
}

// Backends.

const char* RenderBackendName(RenderBackend backend) {
  switch (backend) {
    case RenderBackend::Window:
      return "window";
    case RenderBackend::HeadlessExact:
      return "headless-exact";
    case RenderBackend::HeadlessAccelerated:
      return "headless-accelerated";
  }
  // Reached only by a value outside the cases above.
  return "unknown";
}

}  // namespace tintaro
