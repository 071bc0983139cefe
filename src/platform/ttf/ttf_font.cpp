/*
 * Finds font files and opens them as fonts whose glyphs SDL_ttf measures and draws. OpenSystemFont
 * gets a path from FindFontFile and hands it to OpenFontFile, which tests the file and returns a
 * Font holding a function that makes a TtfFace for a given pixel size. Each face then answers
 * metrics, kerning and glyph bitmaps from its own TTF_Font.
 */
#include "platform/ttf/ttf_font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/log.h"

namespace tintaro::ttf {

namespace {
// Starts SDL_ttf on first need; after a failed start the next call tries again.
bool EnsureInit() {
  if (TTF_WasInit()) return true;
  if (TTF_Init() != 0) {
    Log::Error(std::string("[Font] SDL_ttf could not start: ") + TTF_GetError());
    return false;
  }
  return true;
}

// Opening the file tests the actual permission, which is_regular_file does not; the error_code
// overload keeps a bad path from throwing.
bool Readable(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// Takes over the TTF_Font it is given and closes it in the destructor, so no one else may close
// it.
class TtfFace : public FontFace {
 public:
  TtfFace(TTF_Font* font, int size) : font_(font), size_(size) {
    TTF_SetFontKerning(font_, 1);
    TTF_SetFontHinting(font_, TTF_HINTING_NORMAL);
  }
  ~TtfFace() override { TTF_CloseFont(font_); }

  int PixelSize() const override { return size_; }
  int Ascent() const override { return TTF_FontAscent(font_); }
  int Descent() const override { return TTF_FontDescent(font_); }
  int LineSkip() const override { return TTF_FontLineSkip(font_); }

  bool Metrics(char32_t c, GlyphMetrics& out) override {
    // A character the font lacks is reported as false here, and Rasterize passes that on, so a
    // missing glyph can be told from a blank one.
    if (c == 0 || c == U'\n' || !TTF_GlyphIsProvided32(font_, static_cast<Uint32>(c))) return false;
    int minX, maxX, minY, maxY, advance;
    if (TTF_GlyphMetrics32(font_, static_cast<Uint32>(c), &minX, &maxX, &minY, &maxY, &advance) !=
        0)
      return false;
    out = {minX, maxX, minY, maxY, advance};
    return true;
  }

  int Kerning(char32_t left, char32_t right) override {
    return TTF_GetFontKerningSizeGlyphs32(font_, static_cast<Uint32>(left),
                                          static_cast<Uint32>(right));
  }

  bool Rasterize(char32_t c, GlyphBitmap& out) override {
    GlyphMetrics m;
    if (!Metrics(c, m)) return false;
    // The bitmap covers just the ink box: minX 1 and maxX 8 give a width of 7. A space has no ink
    // and returns true with an empty bitmap. The coverage starts at zero, so pixels skipped below
    // stay blank.
    out.width = std::max(0, m.maxX - m.minX);
    out.height = std::max(0, m.maxY - m.minY);
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    if (out.width == 0 || out.height == 0) return true;
    // SDL_ttf renders a glyph into a cell whose left edge is the pen position and whose top is
    // the ascent line; the ink box is cut out of it with the metrics.
    SDL_Surface* cell =
        TTF_RenderGlyph32_Blended(font_, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
    if (!cell) return true;  // blank ink rather than a missing glyph
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(cell, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(cell);
    if (!argb) return true;
    SDL_LockSurface(argb);
    int ascent = TTF_FontAscent(font_);
    for (int y = 0; y < out.height; ++y) {
      // maxY is measured up from the baseline and the baseline lies `ascent` rows below the cell's
      // top. With ascent 12 and maxY 9, the bitmap's first row is row 3 of the cell. Rows and
      // columns outside the cell are skipped, since the ink box may reach past it.
      int sy = ascent - m.maxY + y;
      if (sy < 0 || sy >= argb->h) continue;
      const auto* row = reinterpret_cast<const Uint32*>(
          static_cast<const Uint8*>(argb->pixels) + static_cast<std::ptrdiff_t>(sy) * argb->pitch);
      for (int x = 0; x < out.width; ++x) {
        int sx = m.minX + x;
        if (sx < 0 || sx >= argb->w) continue;
        // The text is drawn in white with its smoothing in the alpha channel, which is the top
        // byte of an ARGB8888 pixel, so the shift by 24 leaves the coverage from 0 to 255.
        out.coverage[static_cast<std::size_t>(y) * out.width + x] =
            static_cast<std::uint8_t>(row[sx] >> 24);
      }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
  }

 private:
  TTF_Font* font_;
  int size_;
};

// Asks the fontconfig library (in-process: running `fc-match` cost a shell and a program start,
// 10-20 ms a look-up). A configuration of its own, freed after, so nothing stays in memory and
// look-ups on several threads do not share state.
std::string FontconfigMatch(const std::string& family) {
  if (family.empty()) return {};
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string result;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()))) {
    // Both substitutions must come before FcFontMatch: they apply the configuration's rules and
    // fill in what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    // fontconfig returns the closest font it has, so the file may belong to another family than
    // the one asked for.
    if (FcPattern* match = FcFontMatch(config, pattern, &outcome)) {
      FcChar8* file = nullptr;
      // `file` points into `match`, so the path is copied into `result` before the pattern is
      // destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        result = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return result;
}
}  // namespace

std::shared_ptr<Font> OpenFontFile(const std::string& path) {
  if (!Readable(path)) {
    Log::Error("[Font] Cannot read the font file " + path);
    return nullptr;
  }
  if (!EnsureInit()) return nullptr;
  // Check once that the file is a font at all, so a bad file fails here and not at first use.
  TTF_Font* probe = TTF_OpenFont(path.c_str(), 12);
  if (!probe) {
    Log::Error("[Font] Not a font file " + path + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_CloseFont(probe);
  std::string name = std::filesystem::path(path).stem().string();
  // The function keeps its own copy of the path and opens the file anew for each face, so the file
  // must still be there when a new size is asked for. If it cannot be opened, the caller gets null
  // and the reason is logged.
  return std::make_shared<Font>(name, [path](int size) -> std::unique_ptr<FontFace> {
    TTF_Font* font = TTF_OpenFont(path.c_str(), size);
    if (!font) {
      Log::Error("[Font] Cannot open " + path + " at size " + std::to_string(size) + ": " +
                 TTF_GetError());
      return nullptr;
    }
    return std::make_unique<TtfFace>(font, size);
  });
}

std::string FindFontFile(const std::string& family) {
  // A setting that names no readable file is passed over silently and the search goes on.
  if (const char* setting = std::getenv("TINTARO_FONT"); setting && Readable(setting))
    return setting;
  if (std::string match = FontconfigMatch(family); Readable(match)) return match;
  if (Readable(kDefaultFontPath)) return kDefaultFontPath;
  return {};
}

std::shared_ptr<Font> OpenSystemFont(const std::string& family) {
  std::string path = FindFontFile(family);
  if (path.empty()) {
    Log::Error("[Font] No font file found for " + family);
    return nullptr;
  }
  return OpenFontFile(path);
}

}  // namespace tintaro::ttf
