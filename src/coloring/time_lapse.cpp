/*
 * Replays the colouring of a picture without a renderer. The constructor does the heavy work once:
 * it scales the regions' pixel runs into a grid of samples that name their region, and gives each
 * region a colour and a place in the fill order. Render then only compares those places with the
 * requested number of fills and averages the samples of each pixel, changing no member.
 * TimeLapsePlan supplies the fill counts to render, one per frame.
 */
#include "coloring/time_lapse.h"

#include <algorithm>
#include <cmath>

#include "coloring/level_file_data.h"

namespace tintaro {
namespace {

constexpr std::uint8_t kLine[3] = {34, 30, 44};

struct Range {
  int first = 0, last = -1;  // inclusive; empty when last < first
};

// The samples along one axis whose picture coordinate lies in [p0, p1]: sample s stands for the
// picture coordinate floor((s + 0.5) * pictureSize / sampleCount).
Range Samples(int p0, int p1, int pictureSize, int sampleCount) {
  // Rounding up at both ends gives each sample to exactly one picture line, so neighbouring runs
  // neither overlap nor leave gaps. With 4 picture pixels on 2 samples, pixel 1 gets sample 0 and
  // pixel 3 gets sample 1, while pixels 0 and 2 get an empty range.
  const double scale = static_cast<double>(sampleCount) / pictureSize;
  Range r;
  r.first = std::max(0, static_cast<int>(std::ceil(p0 * scale - 0.5)));
  r.last = std::min(sampleCount - 1, static_cast<int>(std::ceil((p1 + 1) * scale - 0.5)) - 1);
  return r;
}

std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

TimeLapse::TimeLapse(const LevelFileData& file, const std::vector<int>& order, int longSide) {
  const int w = file.imageWidth, h = file.imageHeight;
  // An empty picture or size leaves the width at 0, which makes Render return without writing.
  if (w <= 0 || h <= 0 || longSide <= 0) return;
  // A 300 x 200 picture with a long side of 100 becomes 100 x 67, held as 200 x 134 samples.
  const double fit = static_cast<double>(longSide) / std::max(w, h);
  width_ = std::max(1, static_cast<int>(std::lround(w * fit)));
  height_ = std::max(1, static_cast<int>(std::lround(h * fit)));
  const int sw = width_ * kSamples, sh = height_ * kSamples;
  samples_.assign(static_cast<std::size_t>(sw) * sh, 0);

  const std::size_t regionCount = file.regions.size();
  // Regions whose colour index lies outside the palette keep this white.
  colors_.assign(regionCount * 3, 255);
  for (std::size_t i = 0; i < regionCount; ++i) {
    const int c = file.regions[i].colorIndex;
    if (c < 0 || c >= static_cast<int>(file.colors.size())) continue;
    const LevelColor& colour = file.colors[static_cast<std::size_t>(c)];
    colors_[i * 3] = Channel(colour.r);
    colors_[i * 3 + 1] = Channel(colour.g);
    colors_[i * 3 + 2] = Channel(colour.b);
  }

  // Rows of samples run from the top; picture y runs upwards.
  const auto rowsOf = [&](int y0, int y1) { return Samples(h - 1 - y1, h - 1 - y0, h, sh); };
  // For a run inside the picture, an empty column range has last + 1 equal to first, so the fill
  // writes nothing.
  const auto fillBox = [&](Range cols, Range rows, std::uint32_t value) {
    for (int sy = rows.first; sy <= rows.last; ++sy) {
      std::uint32_t* row = samples_.data() + static_cast<std::size_t>(sy) * sw;
      std::fill(row + cols.first, row + cols.last + 1, value);
    }
  };
  for (std::size_t i = 0; i < regionCount; ++i) {
    const Region& region = file.regions[i];
    const auto value = static_cast<std::uint32_t>(i + 1);
    int nextLine = region.pixelsByX ? region.bounds.minX : region.bounds.minY;
    for (const PixelRunSpan runs : region.pixelsInRegion) {
      // The line number advances for lines without runs too; otherwise the later lines of the
      // region would shift.
      const int at = nextLine++;
      for (const PixelRun run : runs) {
        if (run[1] < run[0]) continue;
        if (region.pixelsByX)
          fillBox(Samples(at, at, w, sw), rowsOf(run[0], run[1]), value);
        else
          fillBox(Samples(run[0], run[1], w, sw), rowsOf(at, at), value);
      }
    }
  }

  fillStep_.assign(regionCount, 0);
  std::vector<bool> seen(regionCount, false);
  std::vector<std::uint32_t> steps;
  for (int id : order) {
    if (id < 0 || static_cast<std::size_t>(id) >= regionCount || seen[id]) continue;
    if (file.regions[static_cast<std::size_t>(id)].colorIndex < 0) continue;
    seen[id] = true;
    fillStep_[id] = static_cast<std::uint32_t>(fillCount_++);
  }
  // Unfilled regions get a place past the last fill. Render caps its count at fillCount_, where
  // the blend is 0, so they stay white to the end.
  for (std::size_t i = 0; i < regionCount; ++i)
    if (!seen[i]) fillStep_[i] = static_cast<std::uint32_t>(fillCount_);
}

void TimeLapse::Render(double fills, std::uint8_t* rgba) const {
  if (!rgba || width_ <= 0) return;
  fills = std::clamp(fills, 0.0, static_cast<double>(fillCount_));
  const auto whole = static_cast<std::uint32_t>(fills);
  // For 2.25 fills, whole is 2 and blend is 64 of 256: places 0 and 1 are fully coloured and place
  // 2 is a quarter of the way from white.
  const auto blend = static_cast<int>(std::lround((fills - whole) * 256));
  const int sw = width_ * kSamples;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      int sum[3] = {0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        const std::uint32_t* row =
            samples_.data() + static_cast<std::size_t>(y * kSamples + sy) * sw + x * kSamples;
        for (int sx = 0; sx < kSamples; ++sx) {
          const std::uint32_t value = row[sx];
          if (value == 0) {
            for (int c = 0; c < 3; ++c)
              sum[c] += kLine[c];
            continue;
          }
          const std::uint32_t region = value - 1;
          const std::uint32_t step = fillStep_[region];
          const std::uint8_t* colour = &colors_[static_cast<std::size_t>(region) * 3];
          if (step < whole) {
            for (int c = 0; c < 3; ++c)
              sum[c] += colour[c];
          } else if (step == whole && blend > 0) {
            for (int c = 0; c < 3; ++c)
              sum[c] += (colour[c] * blend + 255 * (256 - blend)) >> 8;
          } else {
            for (int c = 0; c < 3; ++c)
              sum[c] += 255;
          }
        }
      }
      std::uint8_t* out = rgba + (static_cast<std::size_t>(y) * width_ + x) * 4;
      constexpr int kCount = kSamples * kSamples;
      // Adding half the count rounds to nearest: two line samples of 34 and two white ones sum to
      // 578 and give 145.
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>((sum[c] + kCount / 2) / kCount);
      out[3] = 255;
    }
  }
}

std::vector<double> TimeLapsePlan(std::size_t fills, int frames) {
  std::vector<double> plan;
  // Two frames are the least that hold both a start and an end, and they keep the division below
  // from being by zero.
  if (frames < 2) frames = 2;
  plan.reserve(static_cast<std::size_t>(frames));
  for (int k = 0; k < frames; ++k) {
    const double t = static_cast<double>(k) / (frames - 1);
    // Smoothstep: slower at both ends, where the first and the last fills are.
    const double eased = t * t * (3 - 2 * t);
    // For 10 fills in 5 frames the values are 0, 1.5625, 5, 8.4375 and 10; the last is exactly the
    // full count.
    plan.push_back(eased * static_cast<double>(fills));
  }
  return plan;
}

}  // namespace tintaro
