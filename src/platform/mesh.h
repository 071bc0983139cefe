// Geometry shared by the UI toolkit and the renderer: small vector and colour types, the UI vertex,
// triangle-list meshes, textures (backend-owned or CPU pixels the renderer uploads), sprites and
// materials. Main thread only.
//
// Conventions: UI space has y pointing up. Screen positions are pixels with the origin at the
// bottom-left corner of the window. Texture coordinates run 0..1 with (0, 0) at the top-left texel
// of the texture, as SDL's renderer expects them.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tintaro {

// Vectors.
struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
  friend Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  friend bool operator==(Vec2 a, Vec2 b) = default;
  Vec2& operator+=(Vec2 b) { return *this = *this + b; }
  Vec2& operator-=(Vec2 b) { return *this = *this - b; }
  float Length() const { return std::sqrt(x * x + y * y); }
  // Component-wise product.
  static Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vec3 a, Vec3 b) = default;
  Vec2 XY() const { return {x, y}; }
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(Vec4 a, Vec4 b) = default;
};

// An axis-aligned rectangle: x, y is the minimum corner (bottom-left in UI space).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float XMin() const { return x; }
  float YMin() const { return y; }
  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width / 2, y + height / 2}; }
  // Edges count as inside.
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= XMax() && p.y <= YMax(); }
  static Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }
  // The overlap of two rectangles; zero size when they do not overlap.
  static Rect Intersect(const Rect& a, const Rect& b);
  // The smallest rectangle that holds every point; zero at the origin for none.
  static Rect Bounds(std::span<const Vec2> points);
  friend bool operator==(const Rect& a, const Rect& b) = default;
};

// A 2-D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty). Scale z and depth do not affect
// what is drawn, so the UI works with 2-D transforms.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this ∘ other: applies `other` first.
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  // The inverse; identity-like garbage is never returned: a singular transform inverts to zero.
  Affine2 Inverse() const;
  static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 TRS(Vec2 translation, float rotationDegrees, Vec2 scale);
};

// Colours.
// A colour with float channels 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color& x, const Color& y) = default;
  friend Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
  }
  static Color White() { return {1, 1, 1, 1}; }
  static Color Black() { return {0, 0, 0, 1}; }
  static Color Clear() { return {0, 0, 0, 0}; }
  static Color Lerp(const Color& x, const Color& y, float t);
};

// An 8-bit-per-channel colour, the vertex colour format.
struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Color32& x, const Color32& y) = default;
  static Color32 From(const Color& c);
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// Meshes.
struct UIVertex {
  Vec3 position;  // local space of the graphic's rect transform
  Color32 color;
  Vec4 uv0;  // main texture coordinates in x, y
  Vec4 uv1;  // second set: per-vertex data for materials (the region highlight)
  Vec3 normal{0, 0, -1};
  Vec4 tangent{1, 0, 0, -1};
};

// A triangle list: every three indices name one triangle.
struct Mesh {
  std::vector<UIVertex> vertices;
  std::vector<std::uint32_t> indices;

  void Clear() {
    vertices.clear();
    indices.clear();
  }
  bool Empty() const { return indices.empty(); }
  std::uint32_t AddVertex(const UIVertex& v) {
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
  }
  void AddTriangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2) {
    indices.push_back(i0);
    indices.push_back(i1);
    indices.push_back(i2);
  }
  // Four vertices in the order bottom-left, top-left, top-right, bottom-right; two triangles.
  void AddQuad(const UIVertex& v0, const UIVertex& v1, const UIVertex& v2, const UIVertex& v3);
  // Replaces the mesh with a plain triangle list of `stream` (indices 0, 1, 2, ...).
  void SetTriangleStream(const std::vector<UIVertex>& stream);
  // The vertices of each triangle in order, three per triangle.
  std::vector<UIVertex> TriangleStream() const;
};

// Textures.
// A texture the renderer can draw with. Backends keep their own object for it in `backendData`
// (for example an uploaded SDL texture) and compare `PixelsVersion()` with the version they
// uploaded to know when CPU pixels changed.
class Texture {
 public:
  virtual ~Texture();
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // RGBA8 pixels, rows from the top, Width() * 4 bytes per row; null when the pixels live in the
  // backend only.
  virtual const std::uint8_t* Pixels() const { return nullptr; }
  virtual std::uint64_t PixelsVersion() const { return 0; }
  // Textures whose pixels are straight (not premultiplied) alpha; the renderer blends accordingly.
  virtual bool Premultiplied() const { return false; }

  // For the renderer only.
  std::shared_ptr<void> backendData;
  std::uint64_t backendVersion = 0;
};

// A texture whose pixels live in memory (the glyph atlas, decoded images, generated pictures).
class PixelTexture : public Texture {
 public:
  PixelTexture(int width, int height);
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  const std::uint8_t* Pixels() const override { return pixels_.data(); }
  std::uint64_t PixelsVersion() const override { return version_; }

  std::uint8_t* MutablePixels() { return pixels_.data(); }
  // Call after changing pixels, so the renderer uploads them again.
  void MarkChanged() { ++version_; }
  // Grows (or shrinks) the texture; existing rows keep their pixels where they still fit.
  void Resize(int width, int height);
  void SetPixel(int x, int y, Color32 c);
  Color32 GetPixel(int x, int y) const;

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 1;
};

// A white 1x1 texture shared by graphics without one of their own.
std::shared_ptr<Texture> WhiteTexture();

// A part of a texture used as an image.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;    // in texture pixels, origin at the texture's top-left, y down
  Vec4 border;  // slicing borders in pixels: x left, y bottom, z right, w top
  float pixelsPerUnit = 1;
  std::string name;

  // A sprite covering the whole texture.
  static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> texture, std::string name = {});
  // The texture coordinates of the sprite's corners: x, y = top-left; z, w = bottom-right.
  Vec4 OuterUV() const;
  // Size in UI units (pixels / pixelsPerUnit).
  Vec2 Size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

// Materials.
// How a graphic's triangles are shaded. `Default`: texture times vertex colour. `Region`: the
// picture's region material, which draws a highlight where a vertex's uv1 is not all zero.
class Material {
 public:
  enum class Kind { Default, Region };
  explicit Material(Kind kind, std::string name = {}) : kind_(kind), name_(std::move(name)) {}
  Kind GetKind() const { return kind_; }
  const std::string& Name() const { return name_; }

  // Free parameters a material kind may read (the highlight colour, a pattern scale).
  Color color = Color::White();
  float parameter = 0;
  std::shared_ptr<Texture> secondaryTexture;

  // The shared default material.
  static const std::shared_ptr<Material>& DefaultMaterial();

 private:
  Kind kind_;
  std::string name_;
};

}  // namespace tintaro
