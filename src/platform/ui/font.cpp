#include "platform/font.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

FontFace::~FontFace() = default;

// GlyphAtlas.
namespace {
constexpr int kPad = 1;  // empty texels around each glyph, so filtering never bleeds
}

GlyphAtlas::GlyphAtlas(FontFace& face) : face_(face) {
  int side = 128;
  while (side < face.PixelSize() * 4 && side < 2048)
    side *= 2;
  texture_ = std::make_shared<PixelTexture>(side, side);
}

const AtlasGlyph* GlyphAtlas::Glyph(char32_t c) {
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return &it->second;
  if (missing_.count(c)) return nullptr;
  AtlasGlyph glyph;
  GlyphBitmap bitmap;
  if (!face_.Metrics(c, glyph.metrics) || !face_.Rasterize(c, bitmap)) {
    missing_[c] = true;
    return nullptr;
  }
  int x = 0, y = 0;
  if (!Place(bitmap.width, bitmap.height, x, y)) {
    missing_[c] = true;
    return nullptr;
  }
  PixelTexture& t = *texture_;
  for (int row = 0; row < bitmap.height; ++row)
    for (int col = 0; col < bitmap.width; ++col) {
      std::uint8_t a = bitmap.coverage[static_cast<std::size_t>(row) * bitmap.width + col];
      t.SetPixel(x + col, y + row, {255, 255, 255, a});
    }
  t.MarkChanged();
  boxes_[c] = {x, y, bitmap.width, bitmap.height};
  auto [it, inserted] = glyphs_.emplace(c, glyph);
  (void)inserted;
  float w = static_cast<float>(t.Width()), h = static_cast<float>(t.Height());
  it->second.uv = {x / w, y / h, (x + bitmap.width) / w, (y + bitmap.height) / h};
  return &it->second;
}

bool GlyphAtlas::Place(int width, int height, int& x, int& y) {
  if (width <= 0 || height <= 0) {  // blank glyph: a point in the padding corner
    x = 0;
    y = 0;
    return true;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    int w = texture_->Width(), h = texture_->Height();
    if (shelfX_ + width + kPad > w) {  // next shelf
      shelfY_ += shelfHeight_ + kPad;
      shelfX_ = kPad;
      shelfHeight_ = 0;
    }
    if (shelfX_ + width + kPad <= w && shelfY_ + height + kPad <= h) {
      x = shelfX_;
      y = shelfY_;
      shelfX_ += width + kPad;
      shelfHeight_ = std::max(shelfHeight_, height);
      return true;
    }
    if (w >= 8192 && h >= 8192) return false;
    Grow();
  }
  return false;
}

void GlyphAtlas::Grow() {
  int w = texture_->Width(), h = texture_->Height();
  // Growing downwards keeps every shelf valid; widen as well when glyphs are wider than the page.
  if (w <= h)
    texture_->Resize(w * 2, h);
  else
    texture_->Resize(w, h * 2);
  RecomputeUVs();
}

void GlyphAtlas::RecomputeUVs() {
  float w = static_cast<float>(texture_->Width()), h = static_cast<float>(texture_->Height());
  for (auto& [c, glyph] : glyphs_) {
    const Box& b = boxes_[c];
    glyph.uv = {b.x / w, b.y / h, (b.x + b.w) / w, (b.y + b.h) / h};
  }
  ++generation_;
}

// Font.
Font::Font(std::string name, FaceOpener opener)
    : name_(std::move(name)), opener_(std::move(opener)) {}
Font::~Font() = default;

FontFace* Font::Face(int pixelSize) {
  if (pixelSize < 1 || pixelSize > 4096) return nullptr;
  auto it = faces_.find(pixelSize);
  if (it == faces_.end()) {
    Entry entry;
    entry.face = opener_ ? opener_(pixelSize) : nullptr;
    if (entry.face) entry.atlas = std::make_unique<GlyphAtlas>(*entry.face);
    it = faces_.emplace(pixelSize, std::move(entry)).first;
  }
  return it->second.face.get();
}

GlyphAtlas* Font::Atlas(int pixelSize) {
  if (!Face(pixelSize)) return nullptr;
  return faces_[pixelSize].atlas.get();
}

// The fixed test font.
namespace {
class FixedFace : public FontFace {
 public:
  FixedFace(int size, float advance, float cap)
      : size_(size),
        advance_(std::max(1, static_cast<int>(std::lround(advance * size)))),
        cap_(std::max(1, static_cast<int>(std::lround(cap * size)))) {}
  int PixelSize() const override { return size_; }
  int Ascent() const override { return static_cast<int>(std::lround(0.8 * size_)); }
  int Descent() const override { return -static_cast<int>(std::lround(0.2 * size_)); }
  int LineSkip() const override { return size_; }
  bool Metrics(char32_t c, GlyphMetrics& out) override {
    if (c == U'\n' || c == 0) return false;
    out.advance = advance_;
    bool blank = c == U' ';
    out.minX = 0;
    out.maxX = blank ? 0 : advance_;
    out.minY = 0;
    out.maxY = blank ? 0 : cap_;
    return true;
  }
  int Kerning(char32_t left, char32_t right) override {
    return left == U'A' && right == U'V' ? -1 : 0;
  }
  bool Rasterize(char32_t c, GlyphBitmap& out) override {
    GlyphMetrics m;
    if (!Metrics(c, m)) return false;
    out.width = m.maxX - m.minX;
    out.height = m.maxY - m.minY;
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 255);
    return true;
  }

 private:
  int size_, advance_, cap_;
};
}  // namespace

std::shared_ptr<Font> MakeFixedTestFont(float advanceRatio, float capRatio) {
  return std::make_shared<Font>("fixed-test", [=](int size) {
    return std::make_unique<FixedFace>(size, advanceRatio, capRatio);
  });
}

}  // namespace tintaro
