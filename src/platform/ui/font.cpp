#include "platform/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace tintaro {

FontFace::~FontFace() = default;

// GlyphAtlas.
namespace {
constexpr int kPad = 1;  // empty texels around each glyph, so filtering never bleeds
}

GlyphAtlas::GlyphAtlas(FontFace& face) : face_(face) {
  // Room for a few rows of glyphs; a face that needs more (many characters, rimmed copies) grows
  // its atlas, one that draws a short label does not hold megabytes.
  int side = 64;
  while (side < face.PixelSize() * 2 && side < 2048)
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

bool GlyphAtlas::PlaceOn(Shelves& shelves, int width, int height, int& x, int& y) {
  if (width <= 0 || height <= 0) {  // blank glyph: a point in the padding corner
    x = 0;
    y = 0;
    return true;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int w = shelves.width, h = shelves.height;
    if (shelves.x + width + kPad > w) {  // next shelf
      shelves.y += shelves.rowHeight + kPad;
      shelves.x = kPad;
      shelves.rowHeight = 0;
    }
    if (shelves.x + width + kPad <= w && shelves.y + height + kPad <= h) {
      x = shelves.x;
      y = shelves.y;
      shelves.x += width + kPad;
      shelves.rowHeight = std::max(shelves.rowHeight, height);
      return true;
    }
    if (w >= 8192 && h >= 8192) return false;
    // Growing downwards keeps every shelf valid; widen as well when glyphs are wider than the
    // page.
    if (w <= h)
      shelves.width *= 2;
    else
      shelves.height *= 2;
  }
  return false;
}

bool GlyphAtlas::Place(int width, int height, int& x, int& y) {
  Shelves shelves{texture_->Width(), texture_->Height(), shelfX_, shelfY_, shelfHeight_};
  const bool placed = PlaceOn(shelves, width, height, x, y);
  shelfX_ = shelves.x;
  shelfY_ = shelves.y;
  shelfHeight_ = shelves.rowHeight;
  if (shelves.width != texture_->Width() || shelves.height != texture_->Height()) Grow(shelves);
  return placed;
}

void GlyphAtlas::Grow(const Shelves& to, std::vector<std::uint8_t> zeroed) {
  texture_->Resize(to.width, to.height, std::move(zeroed));
  RecomputeUVs();
}

void GlyphAtlas::RecomputeUVs() {
  float w = static_cast<float>(texture_->Width()), h = static_cast<float>(texture_->Height());
  for (auto& [c, glyph] : glyphs_) {
    const Box& b = boxes_[c];
    glyph.uv = {b.x / w, b.y / h, (b.x + b.w) / w, (b.y + b.h) / h};
  }
  auto place = [&](Rim& rim) {
    const Box& b = rim.box;
    rim.glyph.uv = {b.x / w, b.y / h, (b.x + b.w) / w, (b.y + b.h) / h};
  };
  for (auto& [key, rim] : rims_)
    if (rim) place(*rim);
  for (auto& [key, rim] : runRims_)
    if (rim) place(*rim);
  ++generation_;
}

// Rimmed glyphs.
namespace {

std::uint32_t Pack(Color32 c) {
  return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
         static_cast<std::uint32_t>(c.b) << 8 | c.a;
}

// Squared distance transform of one row or column (Felzenszwalb and Huttenlocher): d[q] is the
// least (q - p)^2 + f[p] over all p. `v` and `z` are scratch of n and n + 1 entries.
void DistanceTransform1d(const double* f, int n, double* d, int* v, double* z) {
  constexpr double kInf = 1e30;
  int k = 0;
  v[0] = 0;
  z[0] = -kInf;
  z[1] = kInf;
  for (int q = 1; q < n; ++q) {
    auto meet = [&](int p) {
      return ((f[q] + static_cast<double>(q) * q) - (f[p] + static_cast<double>(p) * p)) /
             (2.0 * (q - p));
    };
    double s = meet(v[k]);
    while (s <= z[k]) {
      --k;
      s = meet(v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = kInf;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q)
      ++k;
    d[q] = static_cast<double>(q - v[k]) * (q - v[k]) + f[v[k]];
  }
}

// Distance from every pixel's centre to the centre of the nearest pixel whose coverage is at
// least one half (a large value when there is none).
std::vector<float> DistanceToInk(const std::vector<float>& coverage, int width, int height) {
  const int n = std::max(width, height);
  std::vector<double> grid(coverage.size()), f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  for (std::size_t i = 0; i < coverage.size(); ++i)
    grid[i] = coverage[i] >= 0.5f ? 0 : 1e20;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y)
      f[y] = grid[static_cast<std::size_t>(y) * width + x];
    DistanceTransform1d(f.data(), height, d.data(), v.data(), z.data());
    for (int y = 0; y < height; ++y)
      grid[static_cast<std::size_t>(y) * width + x] = d[y];
  }
  std::vector<float> out(coverage.size());
  for (int y = 0; y < height; ++y) {
    DistanceTransform1d(&grid[static_cast<std::size_t>(y) * width], width, d.data(), v.data(),
                        z.data());
    for (int x = 0; x < width; ++x)
      out[static_cast<std::size_t>(y) * width + x] = static_cast<float>(std::sqrt(d[x]));
  }
  return out;
}

std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

}  // namespace

int GlyphAtlas::RimStep(float radius) {
  if (!(radius > 0.5f)) radius = 0.5f;  // NaN too
  radius = std::min(radius, 1024.0f);
  return static_cast<int>(std::lround(4 * std::log2(radius / 4)));
}

int GlyphAtlas::RunLevel(int step, float texel) {
  // By default a rim of 4..8 image pixels: wider rims halve the resolution instead (at most to a
  // sixteenth), which keeps the image small for glyphs drawn far below the face's size, and still
  // finer than they show.
  if (!(texel > 0)) return step < 0 ? 0 : std::min(step / 4, 4);
  return static_cast<int>(std::clamp(std::lround(std::log2(std::min(texel, 1e6f))), 0L, 6L));
}

const RimmedGlyph* GlyphAtlas::Rimmed(char32_t c, Color32 ink, Color32 rim, float radius) {
  const RimKey key{c, Pack(ink), Pack(rim), RimStep(radius)};
  if (auto it = rims_.find(key); it != rims_.end())
    return it->second ? &it->second->glyph : nullptr;
  std::unique_ptr<Rim>& slot = rims_[key];
  if (const GlyphBitmap* bitmap = Bitmap(c)) {
    const GlyphPlacement one{c, 0, 0};
    slot =
        Bake({&one, 1}, bitmap->width, bitmap->height, key.step, RunLevel(key.step, 0), ink, rim);
  }
  return slot ? &slot->glyph : nullptr;
}

const RimmedGlyph* GlyphAtlas::RimmedRun(std::span<const GlyphPlacement> run, int boxWidth,
                                         int boxHeight, Color32 ink, Color32 rim, float radius,
                                         float texel) {
  RunKey key = KeyOf(run, boxWidth, boxHeight, ink, rim, radius, texel);
  if (auto it = runRims_.find(key); it != runRims_.end())
    return it->second ? &it->second->glyph : nullptr;
  const int step = key.step, level = key.level;
  std::unique_ptr<Rim>& slot = runRims_[std::move(key)];
  slot = Bake(run, boxWidth, boxHeight, step, level, ink, rim);
  return slot ? &slot->glyph : nullptr;
}

const GlyphBitmap* GlyphAtlas::Bitmap(char32_t c) {
  auto it = bitmaps_.find(c);
  if (it == bitmaps_.end()) {
    GlyphBitmap bitmap;
    if (!face_.Rasterize(c, bitmap)) bitmap = {};
    it = bitmaps_.emplace(c, std::move(bitmap)).first;
  }
  const GlyphBitmap& b = it->second;
  if (b.width <= 0 || b.height <= 0 ||
      b.coverage.size() < static_cast<std::size_t>(b.width) * b.height)
    return nullptr;
  return &b;
}

// A run's image made away from the atlas: its pixels, rows from the top, and how far it reaches
// beyond the run's box in pixels of the face.
struct GlyphAtlas::RunImage {
  int width = 0, height = 0;
  Vec4 grow;
  std::vector<Color32> pixels;
};

namespace {

// The image of `run` (glyph coverage in `bitmaps`, one per glyph) over its rim; none when the box
// is unusable. Touches nothing but its arguments, so it may run on any thread.
std::optional<GlyphAtlas::RunImage> RenderRun(std::span<const GlyphPlacement> run,
                                              std::span<const GlyphBitmap* const> bitmaps,
                                              int boxWidth, int boxHeight, int step, int level,
                                              Color32 ink, Color32 rim) {
  if (run.empty() || run.size() != bitmaps.size() || boxWidth <= 0 || boxHeight <= 0 ||
      boxWidth > 65536 || boxHeight > 65536)
    return std::nullopt;
  const int scale = 1 << level;
  const float radius = 4 * std::exp2(static_cast<float>(step - 4 * level) / 4);  // image pixels
  const int margin = static_cast<int>(std::ceil(radius)) + 1;  // image pixels around the ink
  const int width = 2 * margin + (boxWidth + scale - 1) / scale;
  const int height = 2 * margin + (boxHeight + scale - 1) / scale;

  // The glyphs' coverage at the image's resolution (box filter); ink outside the box is cut.
  std::vector<float> coverage(static_cast<std::size_t>(width) * height, 0.0f);
  const float share = 1.0f / static_cast<float>(scale * scale) / 255;
  for (std::size_t g = 0; g < run.size(); ++g) {
    const GlyphBitmap& bitmap = *bitmaps[g];
    for (int row = 0; row < bitmap.height; ++row) {
      const int y = run[g].y + row;
      if (y < 0 || y >= boxHeight) continue;
      for (int col = 0; col < bitmap.width; ++col) {
        const int x = run[g].x + col;
        if (x < 0 || x >= boxWidth) continue;
        coverage[static_cast<std::size_t>(margin + y / scale) * width + margin + x / scale] +=
            bitmap.coverage[static_cast<std::size_t>(row) * bitmap.width + col] * share;
      }
    }
  }
  const std::vector<float> distance = DistanceToInk(coverage, width, height);

  GlyphAtlas::RunImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(coverage.size());
  const Color inkColor = ink.ToColor(), rimColor = rim.ToColor();
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    // The rim's edge lies `radius` beyond the ink's (half a pixel past the centres of the
    // nearest inked pixels), anti-aliased over one pixel; the ink is drawn over it.
    const float inked = std::min(coverage[i], 1.0f);
    const float around = std::max(std::clamp(radius + 1 - distance[i], 0.0f, 1.0f), inked);
    const float a = inked * inkColor.a;
    const float r = around * rimColor.a * (1 - a);
    const float alpha = a + r;
    Color32 out{rim.r, rim.g, rim.b, 0};
    if (alpha > 0)
      out = {Channel((inkColor.r * a + rimColor.r * r) / alpha),
             Channel((inkColor.g * a + rimColor.g * r) / alpha),
             Channel((inkColor.b * a + rimColor.b * r) / alpha), Channel(alpha)};
    image.pixels[i] = out;
  }
  const float reach = static_cast<float>(margin * scale);
  image.grow = {reach, reach, static_cast<float>(width * scale) - reach - boxWidth,
                static_cast<float>(height * scale) - reach - boxHeight};
  return image;
}

}  // namespace

std::unique_ptr<GlyphAtlas::Rim> GlyphAtlas::Bake(std::span<const GlyphPlacement> run, int boxWidth,
                                                  int boxHeight, int step, int level, Color32 ink,
                                                  Color32 rim) {
  std::vector<const GlyphBitmap*> bitmaps;
  bitmaps.reserve(run.size());
  for (const GlyphPlacement& g : run) {
    bitmaps.push_back(Bitmap(g.c));
    if (!bitmaps.back()) return nullptr;
  }
  std::optional<RunImage> image =
      RenderRun(run, bitmaps, boxWidth, boxHeight, step, level, ink, rim);
  return image ? Store(*image) : nullptr;
}

std::unique_ptr<GlyphAtlas::Rim> GlyphAtlas::Store(const RunImage& image) {
  int x = 0, y = 0;
  if (!Place(image.width, image.height, x, y)) return nullptr;
  return Write(image, x, y);
}

std::unique_ptr<GlyphAtlas::Rim> GlyphAtlas::Write(const RunImage& image, int x, int y) {
  PixelTexture& t = *texture_;
  std::uint8_t* pixels = t.MutablePixels();
  for (int row = 0; row < image.height; ++row) {
    const Color32* from = &image.pixels[static_cast<std::size_t>(row) * image.width];
    std::uint8_t* to = pixels + (static_cast<std::size_t>(y + row) * t.Width() + x) * 4;
    for (int col = 0; col < image.width; ++col, to += 4) {
      to[0] = from[col].r;
      to[1] = from[col].g;
      to[2] = from[col].b;
      to[3] = from[col].a;
    }
  }
  t.MarkChanged();
  auto made = std::make_unique<Rim>();
  made->box = {x, y, image.width, image.height};
  const float w = static_cast<float>(t.Width()), h = static_cast<float>(t.Height());
  made->glyph.uv = {x / w, y / h, (x + image.width) / w, (y + image.height) / h};
  made->glyph.grow = image.grow;
  return made;
}

// Baking ahead.
class GlyphAtlas::RunBakes {
 public:
  struct Job {
    RunKey key;
    std::vector<GlyphPlacement> run;
    std::vector<const GlyphBitmap*> bitmaps;  // into `coverage`
    int boxWidth = 0, boxHeight = 0;
    std::optional<RunImage> image;
    int x = 0, y = 0;  // where it goes on `after`'s shelves
    bool fits = false;
  };
  const GlyphAtlas* atlas = nullptr;
  Color32 ink, rim;
  std::vector<Job> jobs;
  // The atlas's shelves when the bake began, and where all the images take them: when they are
  // still so, the grown texture's pixels are `grown`, allocated and cleared on the thread.
  Shelves before, after;
  std::vector<std::uint8_t> grown;
  // The coverage of every glyph the jobs use, copied: the atlas's own may change meanwhile.
  std::unordered_map<char32_t, GlyphBitmap> coverage;
  std::atomic<bool> done{false};
  std::thread thread;

  ~RunBakes() {
    if (thread.joinable()) thread.join();
  }
  void Run() {
    after = before;
    for (Job& job : jobs) {
      job.image = RenderRun(job.run, job.bitmaps, job.boxWidth, job.boxHeight, job.key.step,
                            job.key.level, ink, rim);
      if (job.image) job.fits = PlaceOn(after, job.image->width, job.image->height, job.x, job.y);
    }
    // Fresh pages are cleared by the kernel as they are first touched: here, not in a frame.
    if (after.width != before.width || after.height != before.height)
      grown.assign(static_cast<std::size_t>(after.width) * after.height * 4, 0);
    done.store(true, std::memory_order_release);
  }
};

GlyphAtlas::RunKey GlyphAtlas::KeyOf(std::span<const GlyphPlacement> run, int boxWidth,
                                     int boxHeight, Color32 ink, Color32 rim, float radius,
                                     float texel) const {
  const int step = RimStep(radius);
  RunKey key{{}, Pack(ink), Pack(rim), step, RunLevel(step, texel)};
  key.layout.reserve(run.size() * 3 + 2);
  for (const GlyphPlacement& g : run)
    key.layout.insert(key.layout.end(), {static_cast<int>(g.c), g.x, g.y});
  key.layout.insert(key.layout.end(), {boxWidth, boxHeight});
  return key;
}

std::shared_ptr<GlyphAtlas::RunBakes> GlyphAtlas::BakeAhead(std::span<const RunRequest> requests,
                                                            Color32 ink, Color32 rim) {
  auto bakes = std::make_shared<RunBakes>();
  bakes->atlas = this;
  bakes->before = {texture_->Width(), texture_->Height(), shelfX_, shelfY_, shelfHeight_};
  bakes->ink = ink;
  bakes->rim = rim;
  std::set<RunKey> asked;
  for (const RunRequest& request : requests) {
    RunKey key = KeyOf(request.run, request.boxWidth, request.boxHeight, ink, rim, request.radius,
                       request.texel);
    if (runRims_.count(key) || !asked.insert(key).second) continue;
    RunBakes::Job job;
    bool drawable = !request.run.empty();
    for (const GlyphPlacement& g : request.run) {
      const GlyphBitmap* bitmap = Bitmap(g.c);
      if (!bitmap) {
        drawable = false;
        break;
      }
      bakes->coverage.try_emplace(g.c, *bitmap);
    }
    // RimmedRun finds no image for it either way; it records the run as missing itself.
    if (!drawable) continue;
    job.key = std::move(key);
    job.run = request.run;
    job.boxWidth = request.boxWidth;
    job.boxHeight = request.boxHeight;
    bakes->jobs.push_back(std::move(job));
  }
  if (bakes->jobs.empty()) return nullptr;
  // Node addresses in the copied map stay put while the thread reads them.
  for (RunBakes::Job& job : bakes->jobs)
    for (const GlyphPlacement& g : job.run)
      job.bitmaps.push_back(&bakes->coverage.at(g.c));
  try {
    bakes->thread = std::thread([raw = bakes.get()] { raw->Run(); });
  } catch (const std::system_error&) {
    return nullptr;  // no thread to spare: RimmedRun bakes them when asked
  }
  return bakes;
}

bool GlyphAtlas::AddBaked(RunBakes& bakes, bool wait) {
  if (bakes.atlas != this) return false;
  if (!bakes.done.load(std::memory_order_acquire) && !wait) return false;
  if (bakes.thread.joinable()) bakes.thread.join();
  // Nothing placed since the bake began: the images land where the thread worked out, in one
  // grown texture. Otherwise Place grows it as it goes.
  const Shelves now{texture_->Width(), texture_->Height(), shelfX_, shelfY_, shelfHeight_};
  const bool asWorkedOut = now == bakes.before;
  if (asWorkedOut) {
    if (bakes.after.width != now.width || bakes.after.height != now.height)
      Grow(bakes.after, std::move(bakes.grown));
    shelfX_ = bakes.after.x;
    shelfY_ = bakes.after.y;
    shelfHeight_ = bakes.after.rowHeight;
  }
  for (RunBakes::Job& job : bakes.jobs) {
    // The atlas's own images stay (none of these was there when the bake began).
    if (!job.image || runRims_.count(job.key)) continue;
    if (asWorkedOut)
      runRims_[std::move(job.key)] = job.fits ? Write(*job.image, job.x, job.y) : nullptr;
    else
      runRims_[std::move(job.key)] = Store(*job.image);
  }
  bakes.jobs.clear();
  bakes.coverage.clear();
  bakes.grown = {};
  return true;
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
