// Fonts: glyph metrics, kerning and rasterising behind a backend interface (SDL2_ttf in
// platform/ttf/), one face per pixel size, and a glyph atlas of CPU pixels per face that the
// renderer uploads. The UI text layout works from these metrics. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mesh.h"

namespace tintaro {

// Glyph metrics in pixels, relative to the pen position on the baseline, y up.
struct GlyphMetrics {
  int minX = 0, maxX = 0;  // horizontal extent of the ink
  int minY = 0, maxY = 0;  // vertical extent of the ink (minY below the baseline is negative)
  int advance = 0;         // how far the pen moves
};

// An 8-bit coverage image of one glyph, rows from the top. Its box is the ink box of the metrics:
// width = maxX - minX, height = maxY - minY (either may be 0 for blank glyphs).
struct GlyphBitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> coverage;
};

// A font at one pixel size. Backends implement it.
class FontFace {
 public:
  virtual ~FontFace();
  virtual int PixelSize() const = 0;
  virtual int Ascent() const = 0;    // above the baseline, positive
  virtual int Descent() const = 0;   // below the baseline, negative
  virtual int LineSkip() const = 0;  // recommended distance between baselines
  // False when the font has no glyph for `c`.
  virtual bool Metrics(char32_t c, GlyphMetrics& out) = 0;
  // Pixels to add to the advance of `left` when `right` follows it (usually negative or zero).
  virtual int Kerning(char32_t left, char32_t right) = 0;
  virtual bool Rasterize(char32_t c, GlyphBitmap& out) = 0;
};

// Where one glyph sits in its atlas.
struct AtlasGlyph {
  GlyphMetrics metrics;
  Vec4 uv;  // x, y = top-left; z, w = bottom-right texture coordinates of the ink box
};

// Glyphs of one face packed into a texture of white pixels whose alpha is the coverage. Glyphs are
// added when first asked for; the texture grows as needed (its pixels version changes).
class GlyphAtlas {
 public:
  explicit GlyphAtlas(FontFace& face);
  // Null when the face has no such glyph.
  const AtlasGlyph* Glyph(char32_t c);
  const std::shared_ptr<PixelTexture>& Texture() const { return texture_; }
  std::size_t GlyphCount() const { return glyphs_.size(); }
  // Changes whenever texture coordinates of placed glyphs change (the texture grew).
  std::uint64_t Generation() const { return generation_; }

 private:
  bool Place(int width, int height, int& x, int& y);
  void Grow();
  void RecomputeUVs();

  FontFace& face_;
  std::shared_ptr<PixelTexture> texture_;
  std::unordered_map<char32_t, AtlasGlyph> glyphs_;
  std::unordered_map<char32_t, bool> missing_;
  struct Box {
    int x, y, w, h;
  };
  std::unordered_map<char32_t, Box> boxes_;
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
  std::uint64_t generation_ = 1;
};

// A font file (or any font source): opens a face for every pixel size asked for, keeps each face
// with its atlas for the life of the font.
class Font {
 public:
  using FaceOpener = std::function<std::unique_ptr<FontFace>(int pixelSize)>;
  Font(std::string name, FaceOpener opener);
  ~Font();
  const std::string& Name() const { return name_; }
  // Null when the size cannot be opened (size < 1 or a backend failure).
  FontFace* Face(int pixelSize);
  GlyphAtlas* Atlas(int pixelSize);

 private:
  struct Entry {
    std::unique_ptr<FontFace> face;
    std::unique_ptr<GlyphAtlas> atlas;
  };
  std::string name_;
  FaceOpener opener_;
  std::map<int, Entry> faces_;
};

// A simple font with fixed metrics and box glyphs, for tests that need exact numbers without a
// font file: every glyph is `advanceRatio * size` wide, ink from 0 to the advance horizontally and
// from 0 to `capRatio * size` vertically; ascent 0.8 * size, descent -0.2 * size, line skip =
// size. Kerning: -1 pixel between 'A' and 'V'; 0 otherwise.
std::shared_ptr<Font> MakeFixedTestFont(float advanceRatio = 0.5f, float capRatio = 0.7f);

}  // namespace tintaro
