// The software renderer's drawing: SDL's software geometry and blits go wrong in ways the GL
// renderers do not, so geometry is cut and quads become exact blits before it is handed over.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/sdl/sdl_device.h"

namespace tintaro::sdl {
namespace {

// The grid cell side for triangles over `texture`: a power of two whose cell halves keep SDL's
// product (four times the doubled area times the largest texel coordinate, or 255 for colours)
// under 2^30, half the 32-bit range.
double CellSide(SDL_Texture* texture) {
  int w = 0, h = 0;
  if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  const double maxDoubledArea = double(1 << 30) / (4.0 * std::max({w, h, 256}));
  double side = 16;
  while (2 * (2 * side) * (2 * side) <= maxDoubledArea)
    side *= 2;
  return side;
}

// A corner of a polygon being cut, in double so that far-off corners still interpolate texture
// coordinates to well under a texel.
struct CutPoint {
  double x, y, u, v, r, g, b, a;
};

// Keeps the part of a convex polygon where sign * (coordinate - limit) >= 0, along x or y.
// A crossing is computed from the edge's ends in a fixed order and lands exactly on the line,
// so triangles sharing an edge get the same corners there (no cracks between them).
int CutPolygon(const CutPoint* in, int count, bool alongX, double limit, double sign,
               CutPoint* out) {
  auto along = [alongX](const CutPoint& p) { return alongX ? p.x : p.y; };
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const CutPoint &a = in[i], &b = in[(i + 1) % count];
    double da = sign * (along(a) - limit), db = sign * (along(b) - limit);
    if (da >= 0) out[n++] = a;
    if ((da >= 0) == (db >= 0)) continue;
    const bool swap = std::tie(b.x, b.y) < std::tie(a.x, a.y);
    const CutPoint &p = swap ? b : a, &q = swap ? a : b;
    const double t = (limit - along(p)) / (along(q) - along(p));
    auto mix = [t](double from, double to) { return from + (to - from) * t; };
    CutPoint m{mix(p.x, q.x), mix(p.y, q.y), mix(p.u, q.u), mix(p.v, q.v),
               mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b), mix(p.a, q.a)};
    (alongX ? m.x : m.y) = limit;
    out[n++] = m;
  }
  return n;
}

void AddCutVertex(const CutPoint& p, std::vector<RenderVertex>& vertices,
                  std::vector<int>& indices) {
  auto channel = [](double c) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 255.0)));
  };
  RenderVertex out;
  out.x = static_cast<float>(p.x);
  out.y = static_cast<float>(p.y);
  out.u = static_cast<float>(std::clamp(p.u, 0.0, 1.0));
  out.v = static_cast<float>(std::clamp(p.v, 0.0, 1.0));
  out.color = {channel(p.r), channel(p.g), channel(p.b), channel(p.a)};
  indices.push_back(static_cast<int>(vertices.size()));
  vertices.push_back(out);
}

}  // namespace

// SDL's software triangle filler goes wrong on large textured triangles: its texel
// interpolation overflows 32 bits once a corner's texel coordinate times the triangle's area (in
// its half-pixel fixed point) passes 2^31, a few hundred pixels across over a big atlas (a
// picture zoomed in). It then draws rows of wrong texels or reads outside the texture. Its fixed
// point and its scaled blit also fail on coordinates far outside the target. So the software
// renderer is handed geometry cut to the target widened by a margin (kept well off the target, so
// cut edges never show) and into the cells of a square grid small enough to stay in range.
// Geometry that needs neither is drawn exactly as given.
SdlDevice::Reach SdlDevice::SoftwareReach() const {
  constexpr float kMargin = 256;
  auto [w, h] = target_ ? std::pair<int, int>{target_->width_, target_->height_} : OutputSize();
  return {-kMargin, -kMargin, w + kMargin, h + kMargin};
}

// The software renderer's geometry call. When a triangle of the run reaches outside the reach or
// over more than one grid cell where it is too large, every triangle of the run is cut by the
// same grid, so neighbours keep matching corners along shared edges; a triangle within one cell
// of the reach is kept as it is. A run that needs no cut is handed over untouched.
void SdlDevice::CutGeometry(const CommandGeometry& g, std::uint32_t first, std::uint32_t count,
                            SDL_Texture* texture) {
  const Reach reach = SoftwareReach();
  const double side = CellSide(texture);
  const double maxDoubledArea = 2 * side * side;
  const std::uint32_t end = first + count;
  auto corner = [&g](std::uint32_t k, int c) -> const RenderVertex& { return g.Corner(k + c); };
  auto inside = [&](std::uint32_t k) {
    for (int c = 0; c < 3; ++c)
      if (!reach.Holds(corner(k, c).x, corner(k, c).y)) return false;
    return true;
  };
  auto fits = [&](std::uint32_t k) {
    const RenderVertex &a = corner(k, 0), &b = corner(k, 1), &c = corner(k, 2);
    double area = std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y));
    return inside(k) && area <= maxDoubledArea;
  };
  std::uint32_t k = first;
  while (k + 3 <= end && fits(k))
    k += 3;
  if (k + 3 > end) {
    Geometry(g, first, count, texture);
    return;
  }
  std::vector<RenderVertex> vertices;
  std::vector<int> cut;
  for (k = first; k + 3 <= end; k += 3) {
    double x0 = corner(k, 0).x, x1 = x0, y0 = corner(k, 0).y, y1 = y0;
    for (int c = 1; c < 3; ++c) {
      x0 = std::min<double>(x0, corner(k, c).x);
      x1 = std::max<double>(x1, corner(k, c).x);
      y0 = std::min<double>(y0, corner(k, c).y);
      y1 = std::max<double>(y1, corner(k, c).y);
    }
    if (!(x0 <= x1 && y0 <= y1)) continue;  // NaN
    const double cx0 = std::floor(x0 / side), cx1 = std::floor(x1 / side);
    const double cy0 = std::floor(y0 / side), cy1 = std::floor(y1 / side);
    if (inside(k) && cx0 == cx1 && cy0 == cy1) {
      for (int c = 0; c < 3; ++c) {
        cut.push_back(static_cast<int>(vertices.size()));
        vertices.push_back(corner(k, c));
      }
      continue;
    }
    CutPoint triangle[3];
    for (int c = 0; c < 3; ++c) {
      const RenderVertex& p = corner(k, c);
      triangle[c] = {p.x,
                     p.y,
                     p.u,
                     p.v,
                     double(p.color.r),
                     double(p.color.g),
                     double(p.color.b),
                     double(p.color.a)};
    }
    const double gx0 = std::max<double>(cx0 * side, reach.x0);
    const double gx1 = std::min<double>((cx1 + 1) * side, reach.x1);
    const double gy0 = std::max<double>(cy0 * side, reach.y0);
    const double gy1 = std::min<double>((cy1 + 1) * side, reach.y1);
    for (double left = gx0; left < gx1; left = std::floor(left / side) * side + side) {
      const double right = std::min(std::floor(left / side) * side + side, gx1);
      for (double top = gy0; top < gy1; top = std::floor(top / side) * side + side) {
        const double bottom = std::min(std::floor(top / side) * side + side, gy1);
        CutPoint a[8], b[8];
        int n = CutPolygon(triangle, 3, true, left, 1, a);
        n = CutPolygon(a, n, true, right, -1, b);
        n = CutPolygon(b, n, false, top, 1, a);
        n = CutPolygon(a, n, false, bottom, -1, b);
        for (int i = 1; i + 1 < n; ++i)
          for (const CutPoint* p : {&b[0], &b[i], &b[i + 1]})
            AddCutVertex(*p, vertices, cut);
      }
    }
  }
  Geometry(vertices, cut, texture);
}

// SDL's software triangle filler samples textures on a grid one texel short (a 1:1 quad repeats
// a texel column and row in its middle), which breaks up small text and sprites. Quads that are
// axis-aligned rectangles of one colour over a whole-texel source rectangle are drawn as blits
// instead, which copy exactly; everything else still goes through the geometry call, in order.
void SdlDevice::DrawSoftware(const CommandGeometry& g, SDL_Texture* texture) {
  const std::uint32_t end = g.indexCount;
  std::uint32_t pending = 0;
  for (std::uint32_t i = 0; i + 3 <= end;) {
    if (i + 6 <= end && Blit(g, i, texture)) {
      // The blit was drawn after triangles still pending: draw those first next time.
      i += 6;
      pending = i;
      continue;
    }
    // Not a blit: find the run of geometry up to the next blit and draw it before going on.
    std::uint32_t j = i + 3;
    while (j + 3 <= end && !(j + 6 <= end && IsBlit(g, j, texture)))
      j += 3;
    CutGeometry(g, pending, j - pending, texture);
    i = j;
    pending = j;
  }
}

bool SdlDevice::IsBlit(const CommandGeometry& g, std::uint32_t first, SDL_Texture* texture) const {
  BlitQuad quad;
  return AsBlit(g, first, texture, quad) && ClipBlit(quad, texture);
}

bool SdlDevice::Blit(const CommandGeometry& g, std::uint32_t first, SDL_Texture* texture) {
  BlitQuad q;
  if (!AsBlit(g, first, texture, q) || !ClipBlit(q, texture)) return false;
  if (q.dst.w <= 0 || q.dst.h <= 0) return true;  // clipped away
  if (!texture) {
    SDL_SetRenderDrawColor(renderer_, q.colour.r, q.colour.g, q.colour.b, q.colour.a);
    SDL_RenderFillRectF(renderer_, &q.dst);
    return true;
  }
  SDL_SetTextureColorMod(texture, q.colour.r, q.colour.g, q.colour.b);
  SDL_SetTextureAlphaMod(texture, q.colour.a);
  SDL_RenderCopyExF(renderer_, texture, &q.src, &q.dst, 0, nullptr, q.flip);
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  return true;
}

// SDL's software renderer drops a scaled blit that its clip rectangle cuts, so blits are clipped
// here: solid (1 × 1 texel) and unscaled sources can be cut exactly; other cut blits are left to
// the geometry call.
bool SdlDevice::ClipBlit(BlitQuad& q, SDL_Texture* texture) const {
  const Reach reach = SoftwareReach();
  if (!reach.Holds(q.dst.x, q.dst.y) || !reach.Holds(q.dst.x + q.dst.w, q.dst.y + q.dst.h)) {
    // Beyond the reach one colour is cut to it; a texture goes to the cut geometry instead.
    if (texture && !(q.src.w == 1 && q.src.h == 1)) return false;
    float x0 = std::max(q.dst.x, reach.x0), y0 = std::max(q.dst.y, reach.y0);
    float x1 = std::min(q.dst.x + q.dst.w, reach.x1);
    float y1 = std::min(q.dst.y + q.dst.h, reach.y1);
    if (x1 <= x0 || y1 <= y0) {
      q.dst.w = q.dst.h = 0;
      return true;
    }
    q.dst = {x0, y0, x1 - x0, y1 - y0};
  }
  if (!clip_) return true;
  float cx0 = static_cast<float>(clip_->x), cy0 = static_cast<float>(clip_->y);
  float cx1 = cx0 + clip_->width, cy1 = cy0 + clip_->height;
  float x0 = std::max(q.dst.x, cx0), y0 = std::max(q.dst.y, cy0);
  float x1 = std::min(q.dst.x + q.dst.w, cx1), y1 = std::min(q.dst.y + q.dst.h, cy1);
  if (x1 <= x0 || y1 <= y0) {
    q.dst.w = q.dst.h = 0;
    return true;
  }
  if (x0 == q.dst.x && y0 == q.dst.y && x1 == q.dst.x + q.dst.w && y1 == q.dst.y + q.dst.h)
    return true;
  if (texture && !(q.src.w == 1 && q.src.h == 1)) {
    bool unscaled = q.dst.w == q.src.w && q.dst.h == q.src.h && q.flip == SDL_FLIP_NONE;
    bool whole = x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) &&
                 y1 == std::floor(y1) && q.dst.x == std::floor(q.dst.x) &&
                 q.dst.y == std::floor(q.dst.y);
    if (!unscaled || !whole) return false;
    q.src.x += static_cast<int>(x0 - q.dst.x);
    q.src.y += static_cast<int>(y0 - q.dst.y);
    q.src.w = static_cast<int>(x1 - x0);
    q.src.h = static_cast<int>(y1 - y0);
  }
  q.dst = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// Two triangles over the four corners of one axis-aligned rectangle, one colour, texture
// coordinates that follow the axes and land on whole texels.
bool SdlDevice::AsBlit(const CommandGeometry& g, std::uint32_t first, SDL_Texture* texture,
                       BlitQuad& q) {
  const RenderVertex* v = g.vertices;
  const int* six = g.indices + first;
  // Corners by value: text glyph streams repeat vertices instead of sharing indices.
  auto same = [v](int i, int j) {
    const RenderVertex &p = v[static_cast<std::size_t>(i)], &r = v[static_cast<std::size_t>(j)];
    return p.x == r.x && p.y == r.y && p.u == r.u && p.v == r.v && p.color == r.color;
  };
  int corners[4], n = 0;
  for (int k = 0; k < 6; ++k) {
    bool seen = false;
    for (int m = 0; m < n; ++m)
      seen |= same(corners[m], six[k]);
    if (!seen) {
      if (n == 4) return false;
      corners[n++] = six[k];
    }
  }
  if (n != 4) return false;
  const RenderVertex& a = v[static_cast<std::size_t>(corners[0])];
  float x0 = a.x, x1 = a.x, y0 = a.y, y1 = a.y;
  for (int c : corners) {
    const RenderVertex& p = v[static_cast<std::size_t>(c)];
    if (!(p.color == a.color)) return false;
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  if (!(x1 > x0 && y1 > y0)) return false;
  // Each corner once, and u fixed by x, v fixed by y.
  float uLeft = -1, uRight = -1, vTop = -1, vBottom = -1;
  int mask = 0;
  for (int c : corners) {
    const RenderVertex& p = v[static_cast<std::size_t>(c)];
    bool left = p.x == x0, top = p.y == y0;
    if (!left && p.x != x1) return false;
    if (!top && p.y != y1) return false;
    mask |= 1 << ((left ? 0 : 1) + (top ? 0 : 2));
    float& u = left ? uLeft : uRight;
    float& t = top ? vTop : vBottom;
    if ((u >= 0 && u != p.u) || (t >= 0 && t != p.v)) return false;
    u = p.u;
    t = p.v;
  }
  if (mask != 15) return false;
  // The two triangles must share a diagonal, not an edge, to cover the rectangle.
  for (int t = 0; t < 2; ++t) {
    const RenderVertex &p = v[static_cast<std::size_t>(six[3 * t])],
                       &r = v[static_cast<std::size_t>(six[3 * t + 1])],
                       &s = v[static_cast<std::size_t>(six[3 * t + 2])];
    if ((r.x - p.x) * (s.y - p.y) - (s.x - p.x) * (r.y - p.y) == 0) return false;
  }
  q.dst = {x0, y0, x1 - x0, y1 - y0};
  q.colour = a.color;
  q.flip = SDL_FLIP_NONE;
  if (!texture) return true;
  int w = 0, h = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  if (uLeft > uRight) q.flip = static_cast<SDL_RendererFlip>(q.flip | SDL_FLIP_HORIZONTAL);
  if (vTop > vBottom) q.flip = static_cast<SDL_RendererFlip>(q.flip | SDL_FLIP_VERTICAL);
  float sx0 = std::min(uLeft, uRight) * w, sx1 = std::max(uLeft, uRight) * w;
  float sy0 = std::min(vTop, vBottom) * h, sy1 = std::max(vTop, vBottom) * h;
  auto whole = [](float f, int& out) {
    out = static_cast<int>(std::lround(f));
    return std::fabs(f - out) < 0.01f;
  };
  int ix0, ix1, iy0, iy1;
  if (!whole(sx0, ix0) || !whole(sx1, ix1) || !whole(sy0, iy0) || !whole(sy1, iy1)) return false;
  if (ix1 <= ix0 || iy1 <= iy0) return false;
  q.src = {ix0, iy0, ix1 - ix0, iy1 - iy0};
  return true;
}
}  // namespace tintaro::sdl
