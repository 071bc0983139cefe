/*
 * Works out rectangle overlaps and bounds as pairs of corners, which MinMax turns back into origin
 * and size, and builds and inverts 2-D affine transforms.
 */
#include "platform/geometry.h"

#include <algorithm>

namespace tintaro {

Rect Rect::Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.XMin(), b.XMin()), y0 = std::max(a.YMin(), b.YMin());
  float x1 = std::min(a.XMax(), b.XMax()), y1 = std::min(a.YMax(), b.YMax());
  // Disjoint spans come out crossed: 0..2 and 5..8 give x0 = 5 and x1 = 2. Raising x1 to 5 makes
  // the width 0 instead of -3.
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  return MinMax(x0, y0, x1, y1);
}

Rect Rect::Bounds(std::span<const Vec2> points) {
  if (points.empty()) return {};
  float x0 = points[0].x, x1 = points[0].x, y0 = points[0].y, y1 = points[0].y;
  for (const Vec2& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return MinMax(x0, y0, x1, y1);
}

Affine2 Affine2::Inverse() const {
  float det = a * d - b * c;
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  float id = 1 / det;
  Affine2 r;
  r.a = d * id;
  r.b = -b * id;
  r.c = -c * id;
  r.d = a * id;
  // Uses the linear part already stored in r, so it must follow the four assignments above.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

Affine2 Affine2::TRS(Vec2 t, float rotationDegrees, Vec2 s) {
  float rad = rotationDegrees * 3.14159265358979323846f / 180.0f;
  float cs = std::cos(rad), sn = std::sin(rad);
  if (rotationDegrees == 0) cs = 1, sn = 0;
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

}  // namespace tintaro
