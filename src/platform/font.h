// Fonts: glyph metrics, kerning and rasterising behind a backend interface (SDL2_ttf in
// platform/ttf/), one face per pixel size, and a glyph atlas of CPU pixels per face that the
// renderer uploads. The UI text layout works from these metrics. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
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

// A glyph baked over a rim of another colour, so that one quad draws both (the rim keeps dark ink
// readable on any ground). Its pixels carry their colours: draw it with a white vertex colour.
struct RimmedGlyph {
  Vec4 uv;  // x, y = top-left; z, w = bottom-right texture coordinates of the whole image
  // How far the image reaches beyond the glyph's ink box on each side, in pixels of the face:
  // x left, y top, z right, w bottom.
  Vec4 grow;
};

// Where one glyph of a run goes: the top-left corner of its ink box in the run's box, pixels of
// the face, y down.
struct GlyphPlacement {
  char32_t c = 0;
  int x = 0, y = 0;
};

// Glyphs of one face packed into a texture of white pixels whose alpha is the coverage. Glyphs are
// added when first asked for; the texture grows as needed (its pixels version changes).
class GlyphAtlas {
 public:
  explicit GlyphAtlas(FontFace& face);
  // Null when the face has no such glyph.
  const AtlasGlyph* Glyph(char32_t c);
  // Glyph `c` in `ink` over a rim of `rim` that reaches `radius` pixels of the face beyond the ink
  // (a round dilation of the glyph's shape, anti-aliased). Made once per glyph, colours and radius
  // step: the radius is rounded to steps of about 10 %, and a wide rim (a glyph drawn much smaller
  // than the face) is baked at a half, quarter ... of the face's resolution, which is still more
  // than such a glyph shows. Null when the face has no such glyph or the atlas is full.
  const RimmedGlyph* Rimmed(char32_t c, Color32 ink, Color32 rim, float radius);
  // The glyphs of `run` as one image, in `ink` over one rim around all of them (so no glyph's rim
  // covers its neighbour's ink), as Rimmed bakes one glyph; `grow` is measured from the run's box
  // of `boxWidth` x `boxHeight` pixels of the face. With `texel` > 0 the image is baked at about
  // that many pixels of the face per image pixel (the nearest power of two up to 64, so it can
  // match what the image shows as on the screen); otherwise as Rimmed picks. Made once per run,
  // box, colours, radius step and resolution. Null when a glyph is missing, the run has no ink
  // or the atlas is full.
  const RimmedGlyph* RimmedRun(std::span<const GlyphPlacement> run, int boxWidth, int boxHeight,
                               Color32 ink, Color32 rim, float radius, float texel = 0);
  // A run RimmedRun will be asked for, with the same arguments.
  struct RunRequest {
    std::vector<GlyphPlacement> run;
    int boxWidth = 0, boxHeight = 0;
    float radius = 0, texel = 0;
  };
  // Run images baked on a thread of their own (see BakeAhead); joined when let go.
  class RunBakes;
  struct RunImage;  // one run's pixels, made away from the atlas
  // Starts baking, on a thread of its own, the images of `requests` in `ink` over `rim` that the
  // atlas does not hold yet, so that a later RimmedRun of them does not bake in its frame once
  // AddBaked has taken them in. Null when there is nothing to bake. The glyphs' coverage is read
  // here, on the calling thread; the thread touches nothing of the atlas.
  std::shared_ptr<RunBakes> BakeAhead(std::span<const RunRequest> requests, Color32 ink,
                                      Color32 rim);
  // Takes the images of `bakes` (made by this atlas) into it, growing it at most once for all
  // of them. False, and nothing taken, while the thread still works, unless `wait`.
  bool AddBaked(RunBakes& bakes, bool wait);
  // The radius step a rim of `radius` pixels of the face is baked at: rims of one step share
  // their image.
  static int RimStep(float radius);
  // The resolution level (image pixels of 2^level pixels of the face) RimmedRun bakes at.
  static int RunLevel(int step, float texel);
  const std::shared_ptr<PixelTexture>& Texture() const { return texture_; }
  std::size_t GlyphCount() const { return glyphs_.size(); }
  // Changes whenever texture coordinates of placed glyphs change (the texture grew).
  std::uint64_t Generation() const { return generation_; }

 private:
  // Where the next image goes: the texture's size and the shelf being filled.
  struct Shelves {
    int width = 0, height = 0, x = 0, y = 0, rowHeight = 0;
    auto operator<=>(const Shelves&) const = default;
  };
  // Places a `width` x `height` image on `shelves` as Place does, growing them twice at a time;
  // false when it cannot fit.
  static bool PlaceOn(Shelves& shelves, int width, int height, int& x, int& y);
  bool Place(int width, int height, int& x, int& y);
  // Resizes the texture to `to`'s size (into `zeroed`, see PixelTexture::Resize).
  void Grow(const Shelves& to, std::vector<std::uint8_t> zeroed = {});
  void RecomputeUVs();

  struct Box {
    int x, y, w, h;
  };
  struct Rim {
    RimmedGlyph glyph;
    Box box;
  };
  struct RimKey {
    char32_t c;
    std::uint32_t ink, rim;
    int step;  // the radius is 4 x 2^(step / 4) pixels of the face
    auto operator<=>(const RimKey&) const = default;
  };
  struct RunKey {
    std::vector<int> layout;  // character, x, y of every glyph, then the box's width and height
    std::uint32_t ink, rim;
    int step, level;
    auto operator<=>(const RunKey&) const = default;
  };
  // The coverage of `c` at the face's size; null when the face cannot draw it.
  const GlyphBitmap* Bitmap(char32_t c);
  std::unique_ptr<Rim> Bake(std::span<const GlyphPlacement> run, int boxWidth, int boxHeight,
                            int step, int level, Color32 ink, Color32 rim);
  // A baked image placed in the atlas; null when it is full.
  std::unique_ptr<Rim> Store(const RunImage& image);
  // The same at a place on the shelves already taken for it.
  std::unique_ptr<Rim> Write(const RunImage& image, int x, int y);
  RunKey KeyOf(std::span<const GlyphPlacement> run, int boxWidth, int boxHeight, Color32 ink,
               Color32 rim, float radius, float texel) const;

  FontFace& face_;
  std::shared_ptr<PixelTexture> texture_;
  std::unordered_map<char32_t, AtlasGlyph> glyphs_;
  std::unordered_map<char32_t, bool> missing_;
  std::unordered_map<char32_t, Box> boxes_;
  // Null entries: could not be made.
  std::map<RimKey, std::unique_ptr<Rim>> rims_;
  std::map<RunKey, std::unique_ptr<Rim>> runRims_;
  std::unordered_map<char32_t, GlyphBitmap> bitmaps_;  // the coverage rimmed glyphs are made from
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
