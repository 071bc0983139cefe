/*
 * Implements indexed meshes, pixel textures, sprites and the shared default texture and material.
 * A PixelTexture may drop its pixels once they are uploaded; its writing methods then allocate a
 * zeroed buffer before touching it, while reads return transparent black.
 */
#include "platform/mesh.h"

#include <algorithm>

namespace tintaro {

// Meshes.
void Mesh::AddQuad(const UIVertex& v0, const UIVertex& v1, const UIVertex& v2, const UIVertex& v3) {
  // The index arithmetic relies on the four vertices being appended in a row. If v0 is vertex 4,
  // the triangles are 4, 5, 6 and 6, 7, 4, sharing the edge from v0 to v2.
  std::uint32_t i = AddVertex(v0);
  AddVertex(v1);
  AddVertex(v2);
  AddVertex(v3);
  AddTriangle(i, i + 1, i + 2);
  AddTriangle(i + 2, i + 3, i);
}

// Takes three vertices per triangle with no sharing, so index i is simply vertex i.
void Mesh::SetTriangleStream(const std::vector<UIVertex>& stream) {
  vertices = stream;
  indices.resize(stream.size());
  for (std::size_t i = 0; i < stream.size(); ++i)
    indices[i] = static_cast<std::uint32_t>(i);
}

std::vector<UIVertex> Mesh::TriangleStream() const {
  std::vector<UIVertex> out;
  out.reserve(indices.size());
  // An index past the vertex array is skipped, not read.
  for (std::uint32_t i : indices)
    if (i < vertices.size()) out.push_back(vertices[i]);
  return out;
}

// Textures.
Texture::~Texture() = default;

PixelTexture::PixelTexture(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

void PixelTexture::Uploaded() {
  if (!releaseAfterUpload || released_) return;
  // Swapping with an empty temporary frees the memory; clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(pixels_);
  released_ = true;
}

// Losing the upload only matters once the pixels here are gone as well.
void PixelTexture::UploadLost() {
  if (released_) lost_ = true;
}

// The old image does not come back: the new buffer is all zeros and the caller has to draw it
// again.
void PixelTexture::Unrelease() {
  lost_ = false;
  if (!released_) return;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
  released_ = false;
}

// The pointer goes stale when Resize replaces the buffer or Uploaded frees it.
std::uint8_t* PixelTexture::MutablePixels() {
  Unrelease();
  return pixels_.data();
}

void PixelTexture::Resize(int width, int height, std::vector<std::uint8_t> zeroed) {
  // The copy below reads the old rows, so the old buffer must exist at its full size first.
  Unrelease();
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  // A buffer from the caller is used only if its size matches exactly. It must already be zeroed,
  // as only the overlap is written.
  std::vector<std::uint8_t> next =
      zeroed.size() == bytes ? std::move(zeroed) : std::vector<std::uint8_t>(bytes, 0);
  int w = std::min(width, width_), h = std::min(height, height_);
  // Copied row by row because the row length changes: going from 4x4 to 6x3 copies three rows of
  // 16 bytes to offsets 0, 24 and 48.
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ * 4, w * 4,
                next.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
  pixels_ = std::move(next);
  width_ = width;
  height_ = height;
  MarkChanged();
}

void PixelTexture::SetPixel(int x, int y, Color32 c) {
  // Checked before Unrelease, so a write outside the image does not bring the buffer back.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Unrelease();
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

Color32 PixelTexture::GetPixel(int x, int y) const {
  if (released_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

std::shared_ptr<Texture> WhiteTexture() {
  // Built on first use and shared by all callers.
  static const std::shared_ptr<Texture> white = [] {
    auto t = std::make_shared<PixelTexture>(1, 1);
    t->SetPixel(0, 0, {255, 255, 255, 255});
    return t;
  }();
  return white;
}

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> texture, std::string name) {
  auto s = std::make_shared<Sprite>();
  // The size has to be read before the texture is moved into the sprite.
  if (texture)
    s->rect = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  s->texture = std::move(texture);
  s->name = std::move(name);
  return s;
}

Vec4 Sprite::OuterUV() const {
  // The full range stands in when there is no usable size to divide by. Otherwise a rect at 64, 32
  // of size 128x64 in a 256x128 texture gives 0.25, 0.25, 0.75, 0.75.
  if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return {0, 0, 1, 1};
  float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
  return {rect.x / w, rect.y / h, (rect.x + rect.width) / w, (rect.y + rect.height) / h};
}

// Materials.
const std::shared_ptr<Material>& Material::DefaultMaterial() {
  static const std::shared_ptr<Material> material =
      std::make_shared<Material>(Kind::Default, "default");
  return material;
}

}  // namespace tintaro
