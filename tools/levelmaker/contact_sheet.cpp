/*
 * Draws small previews of levels and arranges them on one sheet. LevelThumbnail renders a level
 * twice, shrinks both pictures and joins them; ComposeContactSheet sizes a grid from the largest
 * thumbnail and then draws a number, a caption and the picture into each cell. Fill and Blit clip
 * to the target, so the layout code may place things partly outside it.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstring>

#include "level_maker.h"

namespace tintaro::levelmaker {

namespace {

// A 3 x 5 pixel font for the digits, one row of three bits per line.
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// Paints an opaque rectangle, with `rgb` as 0xRRGGBB. Clamping both loops to the image makes a
// rectangle that lies wholly outside a no-op.
void Fill(RgbaImage& image, int x0, int y0, int w, int h, std::uint32_t rgb) {
  for (int row = std::max(0, y0); row < std::min(image.height, y0 + h); ++row)
    for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x) {
      std::uint8_t* p = image.At(x, row);
      p[0] = static_cast<std::uint8_t>(rgb >> 16);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb);
      p[3] = 255;
    }
}

// Lower-case r and c for the counts ("340r 18c": regions and colours).
constexpr std::uint8_t kR[5] = {0, 6, 5, 4, 4}, kC[5] = {0, 3, 4, 4, 3};

void DrawText(RgbaImage& image, int x, int y, const std::string& text, int scale) {
  for (char ch : text) {
    const std::uint8_t* glyph = ch == 'r'                ? kR
                                : ch == 'c'              ? kC
                                : ch >= '0' && ch <= '9' ? kDigits[ch - '0']
                                                         : nullptr;
    if (!glyph) {
      // A character without a glyph, such as a space, advances two units; a drawn one advances
      // four, three for its columns and one as a gap.
      x += 2 * scale;
      continue;
    }
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c)
        if (glyph[r] & (4 >> c)) Fill(image, x + c * scale, y + r * scale, scale, scale, 0x202020);
    x += 4 * scale;
  }
}

void Blit(RgbaImage& target, const RgbaImage& source, int x0, int y0) {
  for (int row = 0; row < source.height; ++row) {
    if (y0 + row < 0 || y0 + row >= target.height) continue;
    // Columns left of the target are skipped: x0 = -5 starts at source column 5. Pixels are copied
    // with their alpha, not blended.
    const int from = std::max(0, -x0), to = std::min(source.width, target.width - x0);
    if (to > from)
      std::memcpy(target.At(x0 + from, y0 + row), source.At(from, row),
                  static_cast<size_t>(to - from) * 4);
  }
}

}  // namespace

RgbaImage Shrink(const RgbaImage& image, int size) {
  // The scale never drops below 1, so small images keep their size. A 600 x 300 image with size
  // 150 has scale 4 and becomes 150 x 75.
  const double scale =
      std::max(1.0, std::max(image.width, image.height) / static_cast<double>(size));
  const int w = std::max(1, static_cast<int>(image.width / scale));
  const int h = std::max(1, static_cast<int>(image.height / scale));
  RgbaImage out(w, h);
  for (int row = 0; row < h; ++row) {
    // The source rows averaged into this output row, at least one: at scale 4, row 2 covers source
    // rows 8 to 11.
    const int r0 = static_cast<int>(row * scale),
              r1 = std::max(r0 + 1, static_cast<int>((row + 1) * scale));
    for (int x = 0; x < w; ++x) {
      const int c0 = static_cast<int>(x * scale),
                c1 = std::max(c0 + 1, static_cast<int>((x + 1) * scale));
      unsigned sum[4] = {0, 0, 0, 0}, n = 0;
      for (int r = r0; r < std::min(r1, image.height); ++r)
        for (int c = c0; c < std::min(c1, image.width); ++c) {
          const std::uint8_t* p = image.At(c, r);
          for (int k = 0; k < 4; ++k)
            sum[k] += p[k];
          ++n;
        }
      std::uint8_t* q = out.At(x, row);
      for (int k = 0; k < 4; ++k)
        q[k] = static_cast<std::uint8_t>(n ? sum[k] / n : 0);
    }
  }
  return out;
}

RgbaImage LevelThumbnail(const LevelFileData& data, const std::vector<RgbaImage>& atlases,
                         int size) {
  const RgbaImage outlines = Shrink(RenderLevel(data, atlases, false), size);
  const RgbaImage filled = Shrink(RenderLevel(data, atlases, true), size);
  // The extra 4 columns are the gap between the two pictures, where the grey background shows.
  RgbaImage out(outlines.width + filled.width + 4, std::max(outlines.height, filled.height),
                0xd0d0d0ffu);
  Blit(out, outlines, 0, 0);
  Blit(out, filled, outlines.width + 4, 0);
  return out;
}

RgbaImage ComposeContactSheet(const std::vector<RgbaImage>& thumbnails, int columns,
                              const std::vector<std::string>& captions) {
  constexpr int kPad = 12, kLabel = 22;
  int cellW = 1, cellH = 1;
  for (const RgbaImage& t : thumbnails) {
    cellW = std::max(cellW, t.width);
    cellH = std::max(cellH, t.height);
  }
  // At least one column, even for an empty list, because the next lines divide by it. Rows round
  // up: 17 thumbnails in 8 columns take 3.
  columns = std::max(1, std::min<int>(columns, static_cast<int>(thumbnails.size())));
  const int rows = (static_cast<int>(thumbnails.size()) + columns - 1) / columns;
  RgbaImage sheet(kPad + columns * (cellW + kPad),
                  kPad + std::max(1, rows) * (cellH + kLabel + kPad), 0xf4f4f4ffu);
  for (size_t i = 0; i < thumbnails.size(); ++i) {
    const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const int x = kPad + col * (cellW + kPad), y = kPad + row * (cellH + kLabel + kPad);
    DrawText(sheet, x, y, std::to_string(i + 1), 3);
    // The caption's start reserves 12 pixels a character. "340r 18c" reserves 96 and draws 90, as
    // its space is narrower.
    if (i < captions.size())
      DrawText(sheet, x + cellW - 4 * 3 * static_cast<int>(captions[i].size()), y, captions[i], 3);
    Blit(sheet, thumbnails[i], x, y + kLabel);
  }
  return sheet;
}

}  // namespace tintaro::levelmaker
