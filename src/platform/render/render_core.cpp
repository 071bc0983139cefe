// Backend-free parts of the renderer: the region material and draw lists with the highlight
// geometry.
#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tintaro {

// Textures and materials.

std::shared_ptr<Material> MakeRegionMaterial() {
  auto material = std::make_shared<Material>(Material::Kind::Region, "region");
  material->color = {kDefaultHighlightColor.r / 255.0f, kDefaultHighlightColor.g / 255.0f,
                     kDefaultHighlightColor.b / 255.0f, kDefaultHighlightColor.a / 255.0f};
  material->parameter = kDefaultStripePeriod;
  return material;
}

bool IsPlainWhite(const Texture* texture) {
  if (!texture) return true;
  const std::uint8_t* p = texture->Pixels();
  return texture->Width() == 1 && texture->Height() == 1 && p && p[0] == 255 && p[1] == 255 &&
         p[2] == 255 && p[3] == 255;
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

bool HasHighlight(const RenderVertex& v) {
  return v.u2 != 0 || v.v2 != 0;
}

// The area where geometry can show, in target pixels, widened by a pixel so that culling never
// touches a pixel that a triangle reaches.
struct VisibleArea {
  double x0, y0, x1, y1;
};

std::optional<VisibleArea> AreaOf(const std::optional<PixelRect>& viewport,
                                  const std::optional<PixelRect>& clip) {
  std::optional<PixelRect> r = viewport ? viewport : clip;
  if (!r) return std::nullopt;
  if (viewport && clip) {
    const int x0 = std::max(viewport->x, clip->x), y0 = std::max(viewport->y, clip->y);
    const int x1 = std::min(viewport->x + viewport->width, clip->x + clip->width);
    const int y1 = std::min(viewport->y + viewport->height, clip->y + clip->height);
    r = PixelRect{x0, y0, x1 - x0, y1 - y0};
  }
  if (r->width <= 0 || r->height <= 0) return VisibleArea{0, 0, -1, -1};
  return VisibleArea{r->x - 1.0, r->y - 1.0, r->x + r->width + 1.0, r->y + r->height + 1.0};
}

bool Empty(const VisibleArea& area) {
  return !(area.x0 < area.x1 && area.y0 < area.y1);
}

// Whether a triangle lies wholly outside the area (or has a corner that is not a number).
bool Outside(const VisibleArea& area, const RenderVertex& a, const RenderVertex& b,
             const RenderVertex& c) {
  const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
  const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
  if (!(x0 <= x1 && y0 <= y1)) return true;  // NaN
  return x1 < area.x0 || x0 > area.x1 || y1 < area.y0 || y0 > area.y1;
}

// Pixel rectangles of the occlusion test.
PixelRect PixelBox(float x0, float y0, float x1, float y1) {
  auto clampInt = [](float f) { return static_cast<int>(std::clamp(f, -1e9f, 1e9f)); };
  const int left = clampInt(std::floor(x0)), top = clampInt(std::floor(y0));
  return {left, top, clampInt(std::ceil(x1)) - left, clampInt(std::ceil(y1)) - top};
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width),
            y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<PixelRect> Intersect(const std::optional<PixelRect>& a,
                                   const std::optional<PixelRect>& b) {
  if (a && b) return CommonPart(*a, *b);
  return a ? a : b;
}

// Whether every pixel of `a` is in `b` (an empty or unknown `a` is not).
bool Inside(const PixelRect& a, const PixelRect& b) {
  return a.width > 0 && a.height > 0 && a.x >= b.x && a.y >= b.y &&
         a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

std::int64_t Area(const PixelRect& r) {
  return static_cast<std::int64_t>(std::max(r.width, 0)) * std::max(r.height, 0);
}

bool Overlaps(const PixelRect& a, const PixelRect& b) {
  return a.width > 0 && a.height > 0 && CommonPart(a, b).width > 0 && CommonPart(a, b).height > 0;
}

// An axis-aligned rectangle of one colour made of two triangles.
struct SolidQuad {
  float x0, y0, x1, y1;
  Rgba8 colour;
};

// The six corners given as a solid quad, or none.
std::optional<SolidQuad> AsSolidQuad(const RenderVertex* const corners[6]) {
  SolidQuad q{1e30f, 1e30f, -1e30f, -1e30f, corners[0]->color};
  for (int i = 0; i < 6; ++i) {
    const RenderVertex& v = *corners[i];
    if (!(v.color == q.colour)) return std::nullopt;
    q.x0 = std::min(q.x0, v.x);
    q.y0 = std::min(q.y0, v.y);
    q.x1 = std::max(q.x1, v.x);
    q.y1 = std::max(q.y1, v.y);
  }
  if (!(q.x0 < q.x1 && q.y0 < q.y1)) return std::nullopt;
  // Both triangles must be the rectangle's halves: their areas add up to the rectangle's.
  double area = 0;
  for (int t = 0; t < 2; ++t) {
    const RenderVertex &a = *corners[3 * t], &b = *corners[3 * t + 1], &c = *corners[3 * t + 2];
    for (const RenderVertex* p : {&a, &b, &c})
      if ((p->x != q.x0 && p->x != q.x1) || (p->y != q.y0 && p->y != q.y1)) return std::nullopt;
    area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
  }
  const double rect = double(q.x1 - q.x0) * (q.y1 - q.y0);
  if (!(std::fabs(area - rect) <= 1e-3 * rect)) return std::nullopt;
  return q;
}

// Whether texels never change what a solid quad shows: no texture, or one texel.
bool FlatTexture(const Texture* texture) {
  return !texture || (texture->Width() == 1 && texture->Height() == 1);
}

// The parts of `quad` inside `visible` but outside `cover` (its whole pixels there), as up to four
// rectangles of `model`'s colour in `vertices` (4 each) and `indices` (6 each); their count. They
// keep the quad's own edges, so they draw exactly the pixels the quad draws outside `cover`.
int EdgesBeyond(const SolidQuad& quad, const PixelRect& cover, const PixelRect& visible,
                const RenderVertex& model, RenderVertex* vertices, std::uint32_t* indices) {
  const float x0 = std::max(quad.x0, static_cast<float>(visible.x));
  const float x1 = std::min(quad.x1, static_cast<float>(visible.x + visible.width));
  const float y0 = std::max(quad.y0, static_cast<float>(visible.y));
  const float y1 = std::min(quad.y1, static_cast<float>(visible.y + visible.height));
  const float cx0 = static_cast<float>(cover.x), cx1 = static_cast<float>(cover.x + cover.width);
  const float cy0 = static_cast<float>(cover.y), cy1 = static_cast<float>(cover.y + cover.height);
  const float bands[4][4] = {
      {x0, y0, x1, cy0}, {x0, cy1, x1, y1}, {x0, cy0, cx0, cy1}, {cx1, cy0, x1, cy1}};
  int count = 0;
  for (const auto& b : bands) {
    if (!(b[0] < b[2] && b[1] < b[3])) continue;
    RenderVertex* v = vertices + 4 * count;
    const std::pair<float, float> corners[4] = {
        {b[0], b[3]}, {b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}};
    for (int k = 0; k < 4; ++k) {
      v[k] = model;
      v[k].x = corners[k].first;
      v[k].y = corners[k].second;
    }
    const std::uint32_t base = static_cast<std::uint32_t>(4 * count);
    const std::uint32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k)
      indices[6 * count + k] = base + order[k];
    ++count;
  }
  return count;
}

// Covers smaller than this many pixels are not worth the search for what they hide.
constexpr std::int64_t kMinCoverPixels = 128 * 128;

// The pixels an item certainly paints over completely, when it is two triangles of one opaque
// axis-aligned rectangle (opaque colour, no texture or a small one without transparent texels):
// the whole pixels inside the rectangle, within `visible`; otherwise none.
// A quad that paints every pixel it reaches opaquely (one colour or an opaque texture, unfaded),
// or none.
std::optional<SolidQuad> OpaqueQuad(std::span<const RenderVertex> vertices,
                                    std::span<const std::uint32_t> indices, const Texture* texture,
                                    float alpha) {
  if (indices.size() != 6 || alpha < 1) return std::nullopt;
  const RenderVertex* corners[6];
  for (int i = 0; i < 6; ++i)
    corners[i] = &vertices[indices[static_cast<std::size_t>(i)]];
  std::optional<SolidQuad> quad = AsSolidQuad(corners);
  if (!quad || quad->colour.a != 255) return std::nullopt;
  if (texture && !texture->Opaque()) {
    const std::uint8_t* pixels = texture->Pixels();
    const int count = texture->Width() * texture->Height();
    if (!pixels || count <= 0 || count > 64) return std::nullopt;
    for (int i = 0; i < count; ++i)
      if (pixels[4 * i + 3] != 255) return std::nullopt;
  }
  return quad;
}

std::optional<PixelRect> OpaqueCover(std::span<const RenderVertex> vertices,
                                     std::span<const std::uint32_t> indices, const Texture* texture,
                                     float alpha, const PixelRect& visible) {
  if (visible.width <= 0 || visible.height <= 0) return std::nullopt;
  const std::optional<SolidQuad> quad = OpaqueQuad(vertices, indices, texture, alpha);
  if (!quad) return std::nullopt;
  auto whole = [](float f, bool up) {
    return static_cast<int>(std::clamp(up ? std::ceil(f) : std::floor(f), -1e9f, 1e9f));
  };
  const int x0 = whole(quad->x0, true), y0 = whole(quad->y0, true);
  const PixelRect inner{x0, y0, whole(quad->x1, false) - x0, whole(quad->y1, false) - y0};
  const PixelRect cover = CommonPart(inner, visible);
  if (Area(cover) < kMinCoverPixels) return std::nullopt;
  return cover;
}

// A polygon vertex of the highlight: position, texture coordinates and the stripe value, in double
// so that far-off corners of a huge region still cut to well under a pixel.
struct StripePoint {
  double x, y, u, v, s;
};

// Keeps the part of a convex polygon where sign * (p.*field - limit) >= 0. At most count + 1
// points come out.
int ClipPolygon(const StripePoint* in, int count, double StripePoint::*field, double limit,
                double sign, StripePoint* out) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const StripePoint& a = in[i];
    const StripePoint& b = in[(i + 1) % count];
    const double da = sign * (a.*field - limit), db = sign * (b.*field - limit);
    if (da >= 0) out[n++] = a;
    if ((da >= 0) != (db >= 0)) {
      const double t = da / (da - db);
      out[n++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t,
                  a.v + (b.v - a.v) * t, a.s + (b.s - a.s) * t};
    }
  }
  return n;
}

// Stripes one triangle may get at most. Cut to the visible area a triangle has a few hundred at
// the finest period; the cap bounds the work when nothing limits the area.
constexpr std::int64_t kMaxStripesPerTriangle = 4096;

}  // namespace

DrawCommand& DrawList::OpenCommand(const TexturePtr& texture,
                                   const std::optional<PixelRect>& clip) {
  if (!commands_.empty()) {
    DrawCommand& last = commands_.back();
    if (last.texture == texture && last.clip == clip && !last.hidden &&
        last.firstIndex + last.indexCount == indices_.size() &&
        last.firstVertex + last.vertexCount == vertices_.size())
      return last;
  }
  DrawCommand command;
  command.texture = texture;
  command.textureVersion = texture ? texture->PixelsVersion() : 0;
  command.clip = clip;
  command.firstIndex = static_cast<std::uint32_t>(indices_.size());
  command.firstVertex = static_cast<std::uint32_t>(vertices_.size());
  commands_.push_back(std::move(command));
  return commands_.back();
}

// Ends adding to the last command, whose new triangles lie inside the box (x0, y0)-(x1, y1).
void DrawList::CloseCommand(float x0, float y0, float x1, float y1) {
  DrawCommand& last = commands_.back();
  last.indexCount = static_cast<std::uint32_t>(indices_.size()) - last.firstIndex;
  last.vertexCount = static_cast<std::uint32_t>(vertices_.size()) - last.firstVertex;
  if (last.indexCount == 0) {
    vertices_.resize(last.firstVertex);
    commands_.pop_back();
    return;
  }
  if (!(x0 <= x1 && y0 <= y1)) return;
  PixelRect box = PixelBox(x0, y0, x1, y1);
  if (std::optional<PixelRect> limit = Intersect(viewport_, last.clip))
    box = CommonPart(box, *limit);
  last.bounds = last.bounds.width > 0 && last.bounds.height > 0 ? Union(last.bounds, box) : box;
}

bool DrawList::Occlude(const PixelRect& covered) {
  bool complete = true;
  std::size_t kept = 0;
  for (std::size_t c = 0; c < commands_.size(); ++c) {
    DrawCommand& command = commands_[c];
    const bool last = c + 1 == commands_.size();
    if (!Inside(command.bounds, covered)) {
      const bool overlaps = Overlaps(command.bounds, covered);
      // Only the open command is looked at triangle by triangle: that is where the hidden items
      // sit when the cover shares their texture (a frame drawn under the same white).
      if (last && overlaps && !TrimOpenCommand(covered)) complete = false;
      // An earlier command that reaches past the cover keeps its triangles but not the covered
      // pixels (a screen's background under a picture). Only small commands: a backend may draw
      // such a command in several calls.
      constexpr std::uint32_t kMaxHiddenIndices = 64 * 3;
      if (!last && overlaps && command.indexCount <= kMaxHiddenIndices &&
          (!command.hidden || Area(*command.hidden) < Area(covered)))
        command.hidden = covered;
      if (!last && overlaps && !(command.hidden && Inside(covered, *command.hidden)))
        complete = false;
      // Bounds unknown: it may draw anywhere.
      if (command.indexCount > 0 && (command.bounds.width <= 0 || command.bounds.height <= 0))
        complete = false;
      if (command.indexCount > 0) commands_[kept++] = std::move(command);
      continue;
    }
    if (last) {
      indices_.resize(command.firstIndex);
      vertices_.resize(command.firstVertex);
    }
  }
  commands_.resize(kept);
  return complete;
}

// Drops the open command's triangles that lie inside `covered`, and cuts each solid quad that
// reaches past it down to the parts outside (up to four bands), which draw the same pixels there.
// True when none of the triangles left touches `covered`.
bool DrawList::TrimOpenCommand(const PixelRect& covered) {
  bool clear = true;
  DrawCommand& command = commands_.back();
  const bool flat = FlatTexture(command.texture.get());
  const std::optional<PixelRect> limit = Intersect(viewport_, command.clip);
  auto boxOf = [&](const RenderVertex& a, const RenderVertex& b, const RenderVertex& d) {
    PixelRect box = PixelBox(std::min({a.x, b.x, d.x}), std::min({a.y, b.y, d.y}),
                             std::max({a.x, b.x, d.x}), std::max({a.y, b.y, d.y}));
    return limit ? CommonPart(box, *limit) : box;
  };
  std::vector<int> rebuilt;
  rebuilt.reserve(command.indexCount);
  const std::uint32_t end = command.firstIndex + command.indexCount;
  for (std::uint32_t t = command.firstIndex; t + 3 <= end; t += 3) {
    const RenderVertex* v = &vertices_[command.firstVertex];
    const RenderVertex &a = v[indices_[t]], &b = v[indices_[t + 1]], &d = v[indices_[t + 2]];
    if (Inside(boxOf(a, b, d), covered)) continue;
    if (flat && t + 6 <= end) {
      const RenderVertex* corners[6];
      for (int k = 0; k < 6; ++k)
        corners[k] = &v[indices_[t + static_cast<std::uint32_t>(k)]];
      if (std::optional<SolidQuad> q = AsSolidQuad(corners)) {
        const RenderVertex model = *corners[0];
        const float cx0 = static_cast<float>(covered.x), cy0 = static_cast<float>(covered.y);
        const float cx1 = cx0 + covered.width, cy1 = cy0 + covered.height;
        if (q->x1 > cx0 && q->x0 < cx1 && q->y1 > cy0 && q->y0 < cy1) {
          const float my0 = std::max(q->y0, cy0), my1 = std::min(q->y1, cy1);
          const float bands[4][4] = {{q->x0, q->y0, q->x1, cy0},
                                     {q->x0, cy1, q->x1, q->y1},
                                     {q->x0, my0, cx0, my1},
                                     {cx1, my0, q->x1, my1}};
          for (const auto& r : bands) {
            const float rx0 = std::max(r[0], q->x0), rx1 = std::min(r[2], q->x1);
            const float ry0 = std::max(r[1], q->y0), ry1 = std::min(r[3], q->y1);
            if (!(rx0 < rx1 && ry0 < ry1)) continue;
            const int base = static_cast<int>(vertices_.size() - command.firstVertex);
            for (const auto& [x, y] : {std::pair{rx0, ry1}, std::pair{rx0, ry0},
                                       std::pair{rx1, ry0}, std::pair{rx1, ry1}}) {
              RenderVertex corner = model;
              corner.x = x;
              corner.y = y;
              vertices_.push_back(corner);
            }
            for (int k : {0, 1, 2, 2, 3, 0})
              rebuilt.push_back(base + k);
          }
          t += 3;  // both halves of the quad are done
          continue;
        }
      }
    }
    if (Overlaps(boxOf(a, b, d), covered)) clear = false;
    for (std::uint32_t k = 0; k < 3; ++k)
      rebuilt.push_back(indices_[t + k]);
  }
  indices_.resize(command.firstIndex);
  indices_.insert(indices_.end(), rebuilt.begin(), rebuilt.end());
  command.indexCount = static_cast<std::uint32_t>(rebuilt.size());
  command.vertexCount = static_cast<std::uint32_t>(vertices_.size()) - command.firstVertex;
  return clear;
}

void DrawList::Add(std::span<const RenderVertex> vertices, std::span<const std::uint32_t> indices,
                   const TexturePtr& texture, const Material* material,
                   std::optional<PixelRect> clip, float alpha) {
  if (alpha <= 0 || vertices.empty() || indices.size() < 3) return;
  if (clip && (clip->width <= 0 || clip->height <= 0)) return;
  alpha = std::min(alpha, 1.0f);
  std::size_t whole = indices.size() - indices.size() % 3;
  // A bad index would read outside the mesh: drop the whole item rather than draw garbage.
  for (std::size_t i = 0; i < whole; ++i)
    if (indices[i] >= vertices.size()) return;
  const std::optional<VisibleArea> area = AreaOf(viewport_, clip);
  if (area && Empty(*area)) return;

  const bool plain = !material || material->GetKind() != Material::Kind::Region;
  // A cover in the background colour over nothing else: only its edges beyond its whole pixels.
  RenderVertex edges[16];
  std::uint32_t edgeIndices[24];
  lastCover_.reset();
  lastOpaque_.reset();
  if (plain)
    if (const std::optional<SolidQuad> quad =
            OpaqueQuad(vertices, indices.first(whole), texture.get(), alpha))
      lastOpaque_ = std::array<float, 4>{quad->x0, quad->y0, quad->x1, quad->y1};
  std::optional<PixelRect> visible = Intersect(viewport_, clip);
  if (visible && plain) {
    lastCover_ = OpaqueCover(vertices, indices.first(whole), texture.get(), alpha, *visible);
    if (lastCover_ && !Occlude(*lastCover_)) lastCover_.reset();
  }
  if (lastCover_ && background_ && IsPlainWhite(texture.get())) {
    const RenderVertex* corners[6];
    for (int i = 0; i < 6; ++i)
      corners[i] = &vertices[indices[static_cast<std::size_t>(i)]];
    const std::optional<SolidQuad> quad = AsSolidQuad(corners);
    if (quad && quad->colour == *background_) {
      const int count = EdgesBeyond(*quad, *lastCover_, *visible, *corners[0], edges, edgeIndices);
      vertices = std::span<const RenderVertex>(edges, static_cast<std::size_t>(count) * 4);
      indices = std::span<const std::uint32_t>(edgeIndices, static_cast<std::size_t>(count) * 6);
      if (count == 0) return;
      whole = indices.size();
    }
  }

  DrawCommand& command = OpenCommand(texture, clip);
  auto prepared = [alpha](RenderVertex v) {
    if (alpha < 1) v.color.a = ScaleAlpha(v.color.a, alpha);
    // SDL refuses a whole call for one coordinate outside 0..1 (or NaN).
    v.u = v.u >= 0 ? std::min(v.u, 1.0f) : 0;
    v.v = v.v >= 0 ? std::min(v.v, 1.0f) : 0;
    return v;
  };
  // The box of the triangles that show, and whether all do.
  float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
  bool all = true;
  for (std::size_t t = 0; t < whole; t += 3) {
    const RenderVertex &a = vertices[indices[t]], &b = vertices[indices[t + 1]],
                       &c = vertices[indices[t + 2]];
    if (area && Outside(*area, a, b, c)) {
      all = false;
      continue;
    }
    bx0 = std::min({bx0, a.x, b.x, c.x});
    by0 = std::min({by0, a.y, b.y, c.y});
    bx1 = std::max({bx1, a.x, b.x, c.x});
    by1 = std::max({by1, a.y, b.y, c.y});
  }
  const std::size_t first = vertices_.size(), at = indices_.size();
  if (all) {
    // Everything shows (a mesh cut to its triangles in view, or one wholly on the target): the
    // vertices are taken in one piece, without looking up where each went.
    const auto base = static_cast<int>(first - command.firstVertex);
    vertices_.resize(first + vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
      vertices_[first + i] = prepared(vertices[i]);
    indices_.resize(at + whole);
    for (std::size_t k = 0; k < whole; ++k)
      indices_[at + k] = base + static_cast<int>(indices[k]);
  } else {
    remap_.assign(vertices.size(), -1);
    for (std::size_t t = 0; t < whole; t += 3) {
      if (area &&
          Outside(*area, vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]))
        continue;
      for (std::size_t k = t; k < t + 3; ++k) {
        int& slot = remap_[indices[k]];
        if (slot < 0) {
          slot = static_cast<int>(vertices_.size() - command.firstVertex);
          vertices_.push_back(prepared(vertices[indices[k]]));
        }
        indices_.push_back(slot);
      }
    }
  }
  CloseCommand(bx0, by0, bx1, by1);
  if (material && material->GetKind() == Material::Kind::Region)
    AddHighlight(vertices, indices.first(whole), texture, *material, clip, alpha);
}

// Cuts every highlighted triangle, first to the visible area, then into the diagonal stripes of
// the pattern, and adds the dark stripes with the same texture, so the texture's alpha keeps them
// inside the region's shape. The stripe value s is affine over a triangle, so clipping
// interpolates every attribute exactly. The stripes are counted with an integer, so a triangle
// costs no more than the stripes that show of it (and never more than the cap).
void DrawList::AddHighlight(std::span<const RenderVertex> vertices,
                            std::span<const std::uint32_t> indices, const TexturePtr& texture,
                            const Material& material, const std::optional<PixelRect>& clip,
                            float alpha) {
  // Half of each period is a dark stripe.
  const double duty = 0.5;
  Rgba8 stripe = kDefaultHighlightColor;
  if (!(material.color == Color::White())) stripe = ToRgba8(material.color);
  const double periodPixels = material.parameter > 0 ? material.parameter : kDefaultStripePeriod;
  const std::optional<VisibleArea> area = AreaOf(viewport_, clip);
  DrawCommand& command = OpenCommand(texture, clip);
  float bx0 = 1e30f, by0 = 1e30f, bx1 = -1e30f, by1 = -1e30f;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    const RenderVertex* tri[3] = {&vertices[indices[t]], &vertices[indices[t + 1]],
                                  &vertices[indices[t + 2]]};
    if (!HasHighlight(*tri[0]) && !HasHighlight(*tri[1]) && !HasHighlight(*tri[2])) continue;
    if (area && Outside(*area, *tri[0], *tri[1], *tri[2])) continue;
    // Screen pixels per unit of the pattern coordinates, from the areas of the triangle in both.
    const double areaScreen = double(tri[1]->x - tri[0]->x) * (tri[2]->y - tri[0]->y) -
                              double(tri[2]->x - tri[0]->x) * (tri[1]->y - tri[0]->y);
    const double areaPattern = double(tri[1]->u2 - tri[0]->u2) * (tri[2]->v2 - tri[0]->v2) -
                               double(tri[2]->u2 - tri[0]->u2) * (tri[1]->v2 - tri[0]->v2);
    if (!(std::fabs(areaPattern) >= 1e-12) || !(std::fabs(areaScreen) >= 1e-6)) continue;
    const double pixelsPerUnit = std::sqrt(std::fabs(areaScreen / areaPattern));
    const double wanted = std::max(periodPixels, 2.0) / pixelsPerUnit;
    const double period = std::exp2(std::round(std::log2(wanted)));
    if (!std::isfinite(period) || period <= 0) continue;

    StripePoint poly[16], scratch[16];
    for (int i = 0; i < 3; ++i)
      poly[i] = {tri[i]->x, tri[i]->y, tri[i]->u, tri[i]->v, (tri[i]->u2 + tri[i]->v2) / period};
    int n = 3;
    if (area) {
      n = ClipPolygon(poly, n, &StripePoint::x, area->x0, 1, scratch);
      n = ClipPolygon(scratch, n, &StripePoint::x, area->x1, -1, poly);
      n = ClipPolygon(poly, n, &StripePoint::y, area->y0, 1, scratch);
      n = ClipPolygon(scratch, n, &StripePoint::y, area->y1, -1, poly);
      if (n < 3) continue;
    }
    double sMin = poly[0].s, sMax = poly[0].s;
    for (int i = 1; i < n; ++i) {
      sMin = std::min(sMin, poly[i].s);
      sMax = std::max(sMax, poly[i].s);
    }
    if (!std::isfinite(sMin) || !std::isfinite(sMax) || sMax - sMin > 1e15) continue;
    for (int i = 0; i < n; ++i) {
      bx0 = std::min(bx0, static_cast<float>(poly[i].x));
      by0 = std::min(by0, static_cast<float>(poly[i].y));
      bx1 = std::max(bx1, static_cast<float>(poly[i].x));
      by1 = std::max(by1, static_cast<float>(poly[i].y));
    }
    Rgba8 colour = stripe;
    colour.a = ScaleAlpha(colour.a, alpha * tri[0]->color.a / 255.0f);
    const double first = std::floor(sMin);
    const std::int64_t count = std::min<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(sMax - first)), kMaxStripesPerTriangle);
    for (std::int64_t k = 0; k < count; ++k) {
      const double lower = first + static_cast<double>(k);
      StripePoint a[16], b[16];
      int m = ClipPolygon(poly, n, &StripePoint::s, lower, 1, a);
      if (m < 3) continue;
      m = ClipPolygon(a, m, &StripePoint::s, lower + duty, -1, b);
      if (m < 3) continue;
      const int base = static_cast<int>(vertices_.size() - command.firstVertex);
      for (int i = 0; i < m; ++i)
        vertices_.push_back({static_cast<float>(b[i].x), static_cast<float>(b[i].y), colour,
                             static_cast<float>(std::clamp(b[i].u, 0.0, 1.0)),
                             static_cast<float>(std::clamp(b[i].v, 0.0, 1.0)), 0, 0});
      for (int i = 1; i + 1 < m; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + i);
        indices_.push_back(base + i + 1);
      }
    }
  }
  CloseCommand(bx0, by0, bx1, by1);
}

void DrawList::Clear() {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  lastCover_.reset();
  lastOpaque_.reset();
}

std::size_t DrawList::CapacityBytes() const {
  return vertices_.capacity() * sizeof(RenderVertex) + indices_.capacity() * sizeof(int) +
         commands_.capacity() * sizeof(DrawCommand) + remap_.capacity() * sizeof(int);
}

std::size_t DrawList::UsedBytes() const {
  return vertices_.size() * sizeof(RenderVertex) + indices_.size() * sizeof(int) +
         commands_.size() * sizeof(DrawCommand);
}

void DrawList::ShrinkToFit() {
  vertices_.shrink_to_fit();
  indices_.shrink_to_fit();
  commands_.shrink_to_fit();
  std::vector<int>().swap(remap_);
}

void DrawList::Append(const DrawList& other) {
  lastCover_.reset();
  const auto vertexBase = static_cast<std::uint32_t>(vertices_.size());
  const auto indexBase = static_cast<std::uint32_t>(indices_.size());
  vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
  indices_.insert(indices_.end(), other.indices_.begin(), other.indices_.end());
  for (DrawCommand command : other.commands_) {
    command.firstIndex += indexBase;
    command.firstVertex += vertexBase;
    commands_.push_back(std::move(command));
  }
}

void DrawList::Translate(int dx, int dy) {
  const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
  for (RenderVertex& v : vertices_) {
    v.x += fx;
    v.y += fy;
  }
  auto move = [dx, dy](PixelRect& r) {
    r.x += dx;
    r.y += dy;
  };
  for (DrawCommand& command : commands_) {
    if (command.clip) move(*command.clip);
    if (command.hidden) move(*command.hidden);
    if (command.bounds.width > 0 && command.bounds.height > 0) move(command.bounds);
  }
  if (viewport_) move(*viewport_);
  lastCover_.reset();
  lastOpaque_.reset();
}

bool DrawList::LastPaintsOpaquely(const PixelRect& area) const {
  if (!lastOpaque_) return false;
  // A pixel is drawn when its centre lies inside; a centre on an edge may go either way.
  constexpr float kMargin = 1.0f / 64;
  const auto& [x0, y0, x1, y1] = *lastOpaque_;
  return x0 < static_cast<float>(area.x) + 0.5f - kMargin &&
         y0 < static_cast<float>(area.y) + 0.5f - kMargin &&
         x1 > static_cast<float>(area.x + area.width) - 0.5f + kMargin &&
         y1 > static_cast<float>(area.y + area.height) - 0.5f + kMargin;
}

std::size_t DrawList::CommandTriangles(std::size_t end) const {
  std::size_t count = 0;
  for (std::size_t c = 0; c < std::min(end, commands_.size()); ++c)
    count += commands_[c].indexCount / 3;
  return count;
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
  return "unknown";
}

}  // namespace tintaro
