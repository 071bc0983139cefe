/*
 * Turns a sprite or a texture into quads, or into a triangle fan, that cover the component's rect.
 * Setters store a value and mark the graphic dirty; OnPopulateMesh later fits the rect to the
 * sprite's aspect if wanted and hands it, with the texture coordinates, to one of four builders.
 * Sliced and Tiled fall back to Simple when the sprite or the rect does not suit them, and linear
 * fills end there too. Rect y runs upwards and texture v downwards, so the bottom edge is paired
 * with uv.w and the top edge with uv.y.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Texture coordinates of a point of `r`, mapped linearly onto `uv` (x, y top-left; z, w
// bottom-right).
Vec2 MapUV(const Rect& r, Vec4 uv, Vec2 p) {
  // A rect without width or height would divide by zero, so its points take the left or top
  // coordinate instead.
  float tx = r.width != 0 ? (p.x - r.XMin()) / r.width : 0;
  float ty = r.height != 0 ? (r.YMax() - p.y) / r.height : 0;
  return {uv.x + (uv.z - uv.x) * tx, uv.y + (uv.w - uv.y) * ty};
}
}  // namespace

// Settings.
void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  sprite_ = std::move(sprite);
  SetAllDirty();
}
void Image::SetType(Type type) {
  type_ = type;
  SetVerticesDirty();
}
void Image::SetFillMethod(FillMethod method) {
  fillMethod_ = method;
  SetVerticesDirty();
}
void Image::SetFillOrigin(FillOrigin origin) {
  fillOrigin_ = origin;
  SetVerticesDirty();
}
void Image::SetFillAmount(float amount) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  // Compared after clamping, so setting 1.5 on an already full image causes no rebuild.
  if (fillAmount_ == amount) return;
  fillAmount_ = amount;
  SetVerticesDirty();
}
void Image::SetFillClockwise(bool clockwise) {
  fillClockwise_ = clockwise;
  SetVerticesDirty();
}
void Image::SetPreserveAspect(bool preserve) {
  preserveAspect_ = preserve;
  SetVerticesDirty();
}

std::shared_ptr<Texture> Image::MainTexture() const {
  return sprite_ && sprite_->texture ? sprite_->texture : WhiteTexture();
}

void Image::SetNativeSize() {
  if (!sprite_) return;
  RectT().SetSizeDelta(sprite_->Size());
}

// Mesh fill.
void Image::OnPopulateMesh(Mesh& mesh) {
  Rect r = RectT().GetRect();
  Vec4 uv = sprite_ ? sprite_->OuterUV() : Vec4{0, 0, 1, 1};
  // Shrinks the local copy of the rect, not the component itself. Sliced and tiled images keep the
  // whole rect, and the size checks keep both ratios finite and above zero.
  if (preserveAspect_ && sprite_ && sprite_->rect.width > 0 && sprite_->rect.height > 0 &&
      (type_ == Type::Simple || type_ == Type::Filled) && r.width > 0 && r.height > 0) {
    float spriteRatio = sprite_->rect.width / sprite_->rect.height;
    float rectRatio = r.width / r.height;
    Vec2 pivot = RectT().Pivot();
    // A 200 x 100 sprite in a 100 x 100 rect has ratio 2 against 1, so the height becomes 50 and a
    // pivot.y of 0.5 moves the rect up by 25. A pivot of 0 keeps the bottom edge in place, 1 the
    // top edge.
    if (spriteRatio > rectRatio) {
      float h = r.width / spriteRatio;
      r.y += (r.height - h) * pivot.y;
      r.height = h;
    } else {
      float w = r.height * spriteRatio;
      r.x += (r.width - w) * pivot.x;
      r.width = w;
    }
  }
  switch (type_) {
    case Type::Simple:
      Simple(mesh, r, uv);
      break;
    case Type::Sliced:
      Sliced(mesh, r, uv);
      break;
    case Type::Tiled:
      Tiled(mesh, r, uv);
      break;
    case Type::Filled:
      Filled(mesh, r, uv);
      break;
  }
}

void Image::Simple(Mesh& mesh, const Rect& r, Vec4 uv) {
  mesh.AddQuad(MakeVertex({r.XMin(), r.YMin()}, {uv.x, uv.w}),
               MakeVertex({r.XMin(), r.YMax()}, {uv.x, uv.y}),
               MakeVertex({r.XMax(), r.YMax()}, {uv.z, uv.y}),
               MakeVertex({r.XMax(), r.YMin()}, {uv.z, uv.w}));
}

void Image::Sliced(Mesh& mesh, const Rect& r, Vec4 uv) {
  if (!sprite_ || !sprite_->texture || sprite_->border == Vec4{}) {
    Simple(mesh, r, uv);
    return;
  }
  const Sprite& s = *sprite_;
  float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1;
  // Borders in UI units, shrunk together when the rect is smaller than they are.
  float left = s.border.x / ppu, bottom = s.border.y / ppu, right = s.border.z / ppu,
        top = s.border.w / ppu;
  // Borders of 30 and 10 in a width of 20 give kx 0.5, so they become 15 and 5 and the middle
  // column is left with no width.
  float kx = left + right > r.width && left + right > 0 ? r.width / (left + right) : 1;
  float ky = bottom + top > r.height && bottom + top > 0 ? r.height / (bottom + top) : 1;
  float xs[4] = {r.XMin(), r.XMin() + left * kx, r.XMax() - right * kx, r.XMax()};
  float ys[4] = {r.YMin(), r.YMin() + bottom * ky, r.YMax() - top * ky, r.YMax()};
  float tw = static_cast<float>(s.texture->Width()), th = static_cast<float>(s.texture->Height());
  // These use the full border in sprite pixels, whatever kx and ky are, so a shrunken border is
  // squeezed rather than cropped.
  float us[4] = {uv.x, (s.rect.x + s.border.x) / tw, (s.rect.x + s.rect.width - s.border.z) / tw,
                 uv.z};
  // Texture v runs downwards: the bottom row of the sprite has the largest v.
  float vs[4] = {uv.w, (s.rect.y + s.rect.height - s.border.y) / th, (s.rect.y + s.border.w) / th,
                 uv.y};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      if (!fillCenter && x == 1 && y == 1) continue;
      // Columns or rows without size, from a missing border or a used-up middle, add no quads.
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      mesh.AddQuad(MakeVertex({xs[x], ys[y]}, {us[x], vs[y]}),
                   MakeVertex({xs[x], ys[y + 1]}, {us[x], vs[y + 1]}),
                   MakeVertex({xs[x + 1], ys[y + 1]}, {us[x + 1], vs[y + 1]}),
                   MakeVertex({xs[x + 1], ys[y]}, {us[x + 1], vs[y]}));
    }
}

void Image::Tiled(Mesh& mesh, const Rect& r, Vec4 uv) {
  Vec2 tile = sprite_ ? sprite_->Size() : Vec2{0, 0};
  if (tile.x <= 0 || tile.y <= 0 || r.width <= 0 || r.height <= 0) {
    Simple(mesh, r, uv);
    return;
  }
  // Guard against absurd tile counts (a tiny sprite in a huge rect).
  if (r.width / tile.x * (r.height / tile.y) > 16384) {
    Simple(mesh, r, uv);
    return;
  }
  // Tiles start at the bottom-left corner; the last row and column are cut.
  for (float y = r.YMin(); y < r.YMax() - 1e-4f; y += tile.y) {
    float y1 = std::min(y + tile.y, r.YMax());
    float fy = (y1 - y) / tile.y;
    for (float x = r.XMin(); x < r.XMax() - 1e-4f; x += tile.x) {
      float x1 = std::min(x + tile.x, r.XMax());
      // Share of the tile that fits: with 40-unit tiles in a width of 100, the third column is 20
      // wide and gets 0.5, so it shows the left half of the sprite.
      float fx = (x1 - x) / tile.x;
      float u1 = uv.x + (uv.z - uv.x) * fx;
      // Measured from the bottom coordinate, so a cut row shows the lower part of the sprite.
      float vTop = uv.w + (uv.y - uv.w) * fy;
      mesh.AddQuad(MakeVertex({x, y}, {uv.x, uv.w}), MakeVertex({x, y1}, {uv.x, vTop}),
                   MakeVertex({x1, y1}, {u1, vTop}), MakeVertex({x1, y}, {u1, uv.w}));
    }
  }
}

void Image::Filled(Mesh& mesh, const Rect& r, Vec4 uv) {
  if (fillAmount_ <= 0) return;
  if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
    Rect f = r;
    if (fillMethod_ == FillMethod::Horizontal) {
      f.width = r.width * fillAmount_;
      // With width 100, amount 0.25 and origin 1, the strip is 25 wide and starts 75 from the left
      // edge.
      if (fillOrigin_ == 1) f.x = r.XMax() - f.width;
    } else {
      f.height = r.height * fillAmount_;
      if (fillOrigin_ == 1) f.y = r.YMax() - f.height;
    }
    // Cutting the coordinates in the same proportion uncovers the sprite instead of squeezing it.
    // Min is the bottom-left corner and Max the top-right, so b.y becomes the top v and a.y the
    // bottom v.
    Vec2 a = MapUV(r, uv, f.Min()), b = MapUV(r, uv, f.Max());
    Simple(mesh, f, {a.x, b.y, b.x, a.y});
    return;
  }
  // Radial: a fan from the centre over the part of the rect swept from the origin direction.
  Vec2 c = r.Center();
  float startAngles[4] = {-90, 0, 90, 180};
  // The angles are in degrees, counterclockwise from the right, in the order bottom, right, top,
  // left. Clamping keeps the index inside the table for an arbitrary origin.
  float start = startAngles[std::clamp(fillOrigin_, 0, 3)];
  // Since y runs upwards, a negative sweep is clockwise: amount 0.25 from the bottom runs from -90
  // to -180, over the lower left quarter.
  float sweep = 360 * fillAmount_ * (fillClockwise_ ? -1.0f : 1.0f);
  auto pointAt = [&](float degrees) {
    float rad = degrees * kPi / 180;
    float dx = std::cos(rad), dy = std::sin(rad);
    float hw = r.width / 2, hh = r.height / 2;
    // Distance along the ray to the side edges and to the top or bottom edge; the nearer one is
    // hit first. A ray almost parallel to an edge pair gets a huge distance, so the other pair
    // decides.
    float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f;
    float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f;
    float t = std::min(tx, ty);
    return Vec2{c.x + dx * t, c.y + dy * t};
  };
  std::vector<float> angles{start};
  float cornerAngles[4];
  {
    Vec2 corners[4] = {
        {r.XMax(), r.YMax()}, {r.XMin(), r.YMax()}, {r.XMin(), r.YMin()}, {r.XMax(), r.YMin()}};
    for (int i = 0; i < 4; ++i)
      cornerAngles[i] = std::atan2(corners[i].y - c.y, corners[i].x - c.x) * 180 / kPi;
  }
  // Corners strictly inside the sweep, in sweep order.
  std::vector<float> inside;
  // The fan needs a vertex at each corner it passes, or its outline would cut straight across. In
  // the quarter above, a square's corner at -135 lies inside, which gives the outline -90, -135,
  // -180.
  for (float ca : cornerAngles) {
    float rel = ca - start;
    if (sweep > 0) {
      // fmod keeps the sign of its input, so 360 is added and the remainder taken again: a corner
      // at -135 seen from start 180 gives -315 and then 45.
      rel = std::fmod(std::fmod(rel, 360) + 360, 360);
      if (rel > 0 && rel < sweep) inside.push_back(start + rel);
    } else {
      rel = -std::fmod(std::fmod(-rel, 360) + 360, 360);
      if (rel < 0 && rel > sweep) inside.push_back(start + rel);
    }
  }
  // The corners were gathered in a fixed order, but neighbours in the fan must follow the sweep.
  std::sort(inside.begin(), inside.end(),
            [&](float a, float b) { return sweep > 0 ? a < b : a > b; });
  angles.insert(angles.end(), inside.begin(), inside.end());
  angles.push_back(start + sweep);
  std::uint32_t centre = mesh.AddVertex(MakeVertex(c, MapUV(r, uv, c)));
  std::uint32_t prev = 0;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    Vec2 p = pointAt(angles[i]);
    std::uint32_t idx = mesh.AddVertex(MakeVertex(p, MapUV(r, uv, p)));
    // The first outline point has no predecessor, so three points give two triangles.
    if (i > 0) mesh.AddTriangle(centre, prev, idx);
    prev = idx;
  }
}

// RawImage.
void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  SetAllDirty();
}
void RawImage::SetUVRect(const Rect& uv) {
  uvRect_ = uv;
  SetVerticesDirty();
}
std::shared_ptr<Texture> RawImage::MainTexture() const {
  return texture_ ? texture_ : WhiteTexture();
}
void RawImage::OnPopulateMesh(Mesh& mesh) {
  Rect r = RectT().GetRect();
  // Converts corner and extent into two corners. Values outside 0..1 pass through unclamped.
  Vec4 uv{uvRect_.x, uvRect_.y, uvRect_.x + uvRect_.width, uvRect_.y + uvRect_.height};
  mesh.AddQuad(MakeVertex({r.XMin(), r.YMin()}, {uv.x, uv.w}),
               MakeVertex({r.XMin(), r.YMax()}, {uv.x, uv.y}),
               MakeVertex({r.XMax(), r.YMax()}, {uv.z, uv.y}),
               MakeVertex({r.XMax(), r.YMin()}, {uv.z, uv.w}));
}

}  // namespace tintaro
