// Geometry shared by the UI toolkit and the renderer: the UI vertex, triangle-list meshes, textures
// (backend-owned or CPU pixels the renderer uploads), sprites and materials. Main thread only.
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

#include "platform/color.h"
#include "platform/geometry.h"

namespace tintaro {

class RenderTarget;  // platform/render.h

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
  // Told by the backend once it holds a copy of the current pixels.
  virtual void Uploaded() {}
  // Told by the backend when its copy is gone (a GPU device loss): pixels kept here are simply
  // uploaded again; a texture without them must be written again by its owner.
  virtual void UploadLost() {}
  // The render target whose pixels this texture shows, for one that is a target: drawn straight
  // from the backend's copy, never uploaded. Null for the others.
  virtual RenderTarget* Target() const { return nullptr; }
  // Whether every texel is opaque (so a quad of it hides what lies beneath).
  virtual bool Opaque() const { return false; }

  // For the renderer only.
  std::shared_ptr<void> backendData;
  std::uint64_t backendVersion = 0;
  // Asked to be uploaded ahead of its draws (Renderer::Preload) and not all up yet: whoever asked
  // counts on it being drawn in the frame it shows in, so a draw uploads the rest at once rather
  // than putting it off behind that frame's other uploads.
  bool preloadAsked = false;
};

// A texture whose pixels live in memory (the glyph atlas, decoded images, generated pictures).
class PixelTexture : public Texture {
 public:
  PixelTexture(int width, int height);
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Null once released (below).
  const std::uint8_t* Pixels() const override { return released_ ? nullptr : pixels_.data(); }
  std::uint64_t PixelsVersion() const override { return version_; }

  // A picture only drawn, never read back, need not stay in memory twice: with this set the
  // pixels are freed once the backend holds them (it draws its copy from then on). Writing to a
  // released texture starts from transparent pixels: whoever sets it redraws the whole picture.
  bool releaseAfterUpload = false;
  bool PixelsReleased() const { return released_; }
  void Uploaded() override;
  // Released pixels that the backend has lost as well: nothing draws the texture until its owner
  // writes the whole picture again (MutablePixels, then MarkChanged).
  bool PixelsLost() const { return lost_; }
  void UploadLost() override;

  std::uint8_t* MutablePixels();
  // Call after changing pixels, so the renderer uploads them again.
  void MarkChanged() { ++version_; }
  // Grows (or shrinks) the texture; existing rows keep their pixels where they still fit. With
  // `zeroed` of width x height x 4 transparent bytes (made on another thread, say), the new
  // pixels go there instead of into a fresh allocation.
  void Resize(int width, int height, std::vector<std::uint8_t> zeroed = {});
  void SetPixel(int x, int y, Color32 c);
  Color32 GetPixel(int x, int y) const;

 private:
  // A released texture gets transparent pixels again to be written.
  void Unrelease();

  int width_, height_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 1;
  bool released_ = false;
  bool lost_ = false;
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
