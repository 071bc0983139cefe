/*
 * Turns a JPEG or PNG photograph into a playable level. The bytes are recognised, checked for size
 * and decoded; the picture is then scaled, blurred and clustered in CIELAB, so that a pixel gets a
 * label (the index of its cluster centre) and a key (that centre's packed sRGB colour). Areas that
 * are too small or too many are merged by rewriting keys, and those keys go on to segmentation and
 * level making. The quantised picture can also be had alone, and it stops before the merging.
 * Progress and cancelling are handled between these stages, not inside them.
 */
#include "photo.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <setjmp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <queue>
#include <random>

#include "contact_sheet.h"
#include "segmentation.h"

namespace tintaro::levelmaker {

namespace {

// JPEG decoding through libjpeg, its fatal errors turned into a message.
struct JpegError {
  // Must stay the first member: libjpeg hands back only a pointer to this manager, and the error
  // handler casts it to the whole struct.
  jpeg_error_mgr manager;
  jmp_buf jump;
  // JMSG_LENGTH_MAX is the buffer size libjpeg's format_message expects to write into.
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error_exit, which would end the process. libjpeg does not expect this
// function to return, so it formats the message first and then jumps back into ReadJpeg.
void OnJpegError(j_common_ptr info) {
  auto* self = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, self->message);
  longjmp(self->jump, 1);
}

// TooLarge is kept apart from Failed because it comes with a size to report instead of a libjpeg
// message.
enum class JpegRead { Ok, TooLarge, Failed };

// The libjpeg calls, apart from any C++ object of their own: a fatal error longjmps back to the
// setjmp here, and what such objects kept in registers would be clobbered. `rgb` gets three bytes
// a pixel; `width` and `height` the picture's size (the header's when it is too large).
JpegRead ReadJpeg(const std::vector<std::uint8_t>& bytes, JpegError& jerr,
                  std::vector<std::uint8_t>& rgb, long long& width, long long& height) {
  // Zeroed so that jpeg_destroy_decompress finds no memory manager and does nothing if the error
  // strikes before jpeg_create_decompress has set one up.
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&jerr.manager);
  // Comes after jpeg_std_error, which fills in all the default handlers and would overwrite this
  // one.
  jerr.manager.error_exit = OnJpegError;
  // Returns 0 when first called and 1 when the error handler jumps back. It has to be armed before
  // the first libjpeg call that can fail, and this function must still be running when the jump
  // happens.
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&info);
    return JpegRead::Failed;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  width = info.image_width;
  height = info.image_height;
  // Only the header has been read here, so an oversized picture is turned away before the pixel
  // buffer is allocated.
  if (width * height > kMaxPhotoPixels || width > kMaxPhotoSide || height > kMaxPhotoSide) {
    jpeg_destroy_decompress(&info);
    return JpegRead::TooLarge;
  }
  // jpeg_read_header sets a default output colour space, so the choice of RGB has to stand between
  // it and jpeg_start_decompress. It is what makes three bytes a pixel right for the buffer below.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = info.output_width;
  height = info.output_height;
  rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  while (info.output_scanline < info.output_height) {
    // libjpeg writes straight into the buffer, one row a call, and advances output_scanline
    // itself. At a width of 100, scanline 2 starts at byte 2 * 100 * 3 = 600.
    JSAMPROW row = &rgb[static_cast<size_t>(info.output_scanline) * static_cast<size_t>(width) * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return JpegRead::Ok;
}

// A picture over the bounds fails with its header's size in `width` and `height` (else 0).
bool DecodeJpeg(const std::vector<std::uint8_t>& bytes, RgbaImage& out, std::string& error,
                long long& headerWidth, long long& headerHeight) {
  // Stays 0 for a damaged file even if ReadJpeg got as far as the header, because the size goes to
  // the locals first. DecodePhoto tells the two failures apart by this.
  headerWidth = headerHeight = 0;
  JpegError jerr{};
  std::vector<std::uint8_t> rgb;
  long long w = 0, h = 0;
  switch (ReadJpeg(bytes, jerr, rgb, w, h)) {
    case JpegRead::Failed:
      error = std::string("not a readable JPEG: ") + jerr.message;
      return false;
    // No error text is set here; DecodePhoto builds it from the header's size.
    case JpegRead::TooLarge:
      headerWidth = w;
      headerHeight = h;
      return false;
    case JpegRead::Ok:
      break;
  }
  const int width = static_cast<int>(w), height = static_cast<int>(h);
  out = RgbaImage(width, height);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    out.pixels[i * 4] = rgb[i * 3];
    out.pixels[i * 4 + 1] = rgb[i * 3 + 1];
    out.pixels[i * 4 + 2] = rgb[i * 3 + 2];
    out.pixels[i * 4 + 3] = 255;
  }
  return true;
}

// Bilinear enlargement (shrinking goes through the area-averaging Shrink).
RgbaImage Enlarge(const RgbaImage& image, int width, int height) {
  RgbaImage out(width, height);
  for (int row = 0; row < height; ++row) {
    // Pixel centres are mapped, not corners, hence the two halves; the clamp repeats the edge
    // pixels. Enlarging a row of 2 to 4 samples at 0, 0.25, 0.75 and 1, so the values 0 and 100
    // become 0, 25, 75, 100.
    const double sy = std::clamp((row + 0.5) * image.height / height - 0.5, 0.0,
                                 static_cast<double>(image.height - 1));
    const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, image.height - 1);
    const double fy = sy - y0;
    for (int x = 0; x < width; ++x) {
      const double sx = std::clamp((x + 0.5) * image.width / width - 0.5, 0.0,
                                   static_cast<double>(image.width - 1));
      const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, image.width - 1);
      const double fx = sx - x0;
      for (int c = 0; c < 4; ++c) {
        const double top = image.At(x0, y0)[c] * (1 - fx) + image.At(x1, y0)[c] * fx;
        const double bottom = image.At(x0, y1)[c] * (1 - fx) + image.At(x1, y1)[c] * fx;
        out.At(x, row)[c] = static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  }
  return out;
}

// Scales so that the longer side becomes `size`, keeping the proportions: 300 x 200 with size 600
// gives 600 x 400.
RgbaImage FitToSize(const RgbaImage& photo, int size) {
  const int longest = std::max(photo.width, photo.height);
  if (longest == size) return photo;
  if (longest > size) return Shrink(photo, size);
  const double scale = static_cast<double>(size) / longest;
  return Enlarge(photo, std::max(1, static_cast<int>(std::lround(photo.width * scale))),
                 std::max(1, static_cast<int>(std::lround(photo.height * scale))));
}

// A separable 3-tap box blur of the colour channels, `passes` times.
void Blur(RgbaImage& image, int passes) {
  const int w = image.width, h = image.height;
  std::vector<std::uint8_t> temp(image.pixels.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          // Weights 1, 2, 1 with the edge pixel repeated; the + 2 rounds to nearest. A lone 255
          // between zeros becomes (510 + 2) / 4 = 128. This horizontal half goes to `temp` so that
          // neighbours are read before they change, and the vertical half writes back from there.
          // Alpha is left as it was.
          const int l = image.At(std::max(0, x - 1), row)[c], m = image.At(x, row)[c],
                    r = image.At(std::min(w - 1, x + 1), row)[c];
          temp[(static_cast<size_t>(row) * w + x) * 4 + c] =
              static_cast<std::uint8_t>((l + 2 * m + r + 2) / 4);
        }
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          auto at = [&](int y) { return temp[(static_cast<size_t>(y) * w + x) * 4 + c]; };
          image.At(x, row)[c] = static_cast<std::uint8_t>(
              (at(std::max(0, row - 1)) + 2 * at(row) + at(std::min(h - 1, row + 1)) + 2) / 4);
        }
  }
}

using Lab = std::array<float, 3>;

// Undoes the sRGB transfer curve for a value in 0..1; 128 / 255 comes out near 0.216.
double LinearFromSrgb(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The cube root is replaced by a straight line near black, where its slope would grow without
// limit. Both branches give 24 / 116 at t = 216 / 24389, so there is no step.
double LabF(double t) {
  return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116;
}

// sRGB (D65) to CIELAB.
Lab ToLab(const double linear[3]) {
  // Each row is divided by the D65 white point, so that equal full channels give x = y = z = 1 and
  // therefore L = 100 with a and b at about 0.
  const double x =
      (0.4124564 * linear[0] + 0.3575761 * linear[1] + 0.1804375 * linear[2]) / 0.95047;
  const double y = 0.2126729 * linear[0] + 0.7151522 * linear[1] + 0.0721750 * linear[2];
  const double z =
      (0.0193339 * linear[0] + 0.1191920 * linear[1] + 0.9503041 * linear[2]) / 1.08883;
  const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  return {static_cast<float>(116 * fy - 16), static_cast<float>(500 * (fx - fy)),
          static_cast<float>(200 * (fy - fz))};
}

// The inverse of ToLab followed by the sRGB transfer curve, packed as 0xRRGGBB.
std::uint32_t RgbFromLab(const Lab& lab) {
  const double fy = (lab[0] + 16) / 116, fx = fy + lab[1] / 500, fz = fy - lab[2] / 200;
  auto inverse = [](double f) {
    return f * f * f > 216.0 / 24389.0 ? f * f * f : (116 * f - 16) / (24389.0 / 27.0);
  };
  const double x = inverse(fx) * 0.95047, y = inverse(fy), z = inverse(fz) * 1.08883;
  const double linear[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                            0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
  std::uint32_t rgb = 0;
  for (double v : linear) {
    // A Lab colour can lie outside what sRGB can show; without the clamp a channel could leave
    // 0..255 and spill into its neighbours in the packed value.
    v = std::clamp(v, 0.0, 1.0);
    const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    rgb = (rgb << 8) | static_cast<std::uint32_t>(std::lround(s * 255));
  }
  return rgb;
}

// Squared distance, which is enough for comparing; thresholds used with it must be squared too.
float Distance2(const Lab& a, const Lab& b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// k-means in CIELAB on an even sample of the pixels (k-means++ start from a fixed seed), then
// every pixel to its nearest centre. Returns the centres; `labels` gets one per pixel.
std::vector<Lab> Quantise(const std::vector<Lab>& pixels, int k,
                          std::vector<std::uint8_t>& labels) {
  // `pixels` must not be empty, as the first centre is drawn from the samples by a remainder.
  const size_t n = pixels.size();
  // Keeps the clustering cost nearly independent of the picture size: 1,000,000 pixels give a
  // stride of 16 and 62,500 samples, while fewer than 120,000 pixels are all used.
  const size_t stride = std::max<size_t>(1, n / 60000);
  std::vector<Lab> samples;
  for (size_t i = stride / 2; i < n; i += stride)
    samples.push_back(pixels[i]);
  // The upper bound also keeps every label within the byte that stores it.
  k = std::clamp(k, 2, 64);
  // The engine's output is fixed by the C++ standard, whereas the library distributions differ
  // between implementations. Drawing from it directly with a constant seed gives the same start
  // for the same picture.
  std::mt19937 rng(20261230);
  std::vector<Lab> centres{samples[rng() % samples.size()]};
  std::vector<float> nearest(samples.size(), 1e30f);
  while (static_cast<int>(centres.size()) < k) {
    double total = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      // Only the newest centre needs comparing, since `nearest` already holds the minimum over the
      // earlier ones.
      nearest[i] = std::min(nearest[i], Distance2(samples[i], centres.back()));
      total += nearest[i];
    }
    // Every sample already sits on a centre, so there may be fewer centres than asked for: a
    // picture with two flat colours yields 2 even when k is 12.
    if (total <= 0) break;
    // Picks a sample with a chance proportional to its squared distance. For distances 0, 9, 1 and
    // a draw of 0.5, pick starts at 5 and falls to -4 at the second sample, which is chosen. The
    // last sample is the fallback if rounding leaves pick above zero.
    double pick = static_cast<double>(rng()) / 4294967296.0 * total;
    size_t chosen = samples.size() - 1;
    for (size_t i = 0; i < samples.size(); ++i) {
      pick -= nearest[i];
      if (pick <= 0) {
        chosen = i;
        break;
      }
    }
    centres.push_back(samples[chosen]);
  }
  // The strict comparison below gives ties to the lowest index, so the result does not depend on
  // chance.
  auto nearestCentre = [&](const Lab& p) {
    int best = 0;
    float bestDistance = Distance2(p, centres[0]);
    for (int c = 1; c < static_cast<int>(centres.size()); ++c) {
      const float d = Distance2(p, centres[c]);
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
    return best;
  };
  for (int iteration = 0; iteration < 12; ++iteration) {
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (const Lab& p : samples) {
      auto& s = sums[nearestCentre(p)];
      s[0] += p[0];
      s[1] += p[1];
      s[2] += p[2];
      s[3] += 1;
    }
    float moved = 0;
    for (size_t c = 0; c < centres.size(); ++c) {
      // A centre that won no sample stays where it is; its mean would be a division by zero.
      if (sums[c][3] == 0) continue;
      const Lab next = {static_cast<float>(sums[c][0] / sums[c][3]),
                        static_cast<float>(sums[c][1] / sums[c][3]),
                        static_cast<float>(sums[c][2] / sums[c][3])};
      moved = std::max(moved, Distance2(next, centres[c]));
      centres[c] = next;
    }
    // The distance is squared, so this stops once no centre moved by 0.1 Lab units or more.
    if (moved < 0.01f) break;
  }
  labels.resize(n);
  for (size_t i = 0; i < n; ++i)
    labels[i] = static_cast<std::uint8_t>(nearestCentre(pixels[i]));
  return centres;
}

// 3 x 3 majority filter: a pixel takes the label most of its neighbourhood has (its own on ties).
void MajorityFilter(std::vector<std::uint8_t>& labels, int w, int h, int passes) {
  std::vector<std::uint8_t> next(labels.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x) {
        std::uint8_t seen[9];
        int count[9], kinds = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Positions beyond the border repeat the edge pixel, so the window always has nine
            // votes; a corner pixel counts itself four times.
            const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(row + dy, 0, h - 1);
            const std::uint8_t l = labels[static_cast<size_t>(ny) * w + nx];
            int k = 0;
            while (k < kinds && seen[k] != l)
              ++k;
            if (k == kinds) {
              seen[kinds] = l;
              count[kinds++] = 0;
            }
            ++count[k];
          }
        const std::uint8_t own = labels[static_cast<size_t>(row) * w + x];
        // With counts 3, 3, 3 the pixel keeps its own label. A tie between two other labels, such
        // as 4, 4 and 1 of its own, goes to the one met first in scan order.
        std::uint8_t best = own;
        int bestCount = 0;
        for (int k = 0; k < kinds; ++k)
          if (count[k] > bestCount || (count[k] == bestCount && seen[k] == own)) {
            best = seen[k];
            bestCount = count[k];
          }
        next[static_cast<size_t>(row) * w + x] = best;
      }
    // Each pass reads only the finished result of the one before, because it writes to a separate
    // buffer.
    labels.swap(next);
  }
}

// Region adjacency merging: the smallest area joins its most similar neighbour (ties: the
// longest border) while there are more than `maxRegions` areas or any is below `minArea`.
void MergeRegions(std::vector<std::uint32_t>& keys, int w, int h, const std::vector<Lab>& colors,
                  const std::vector<std::uint8_t>& labels, size_t minArea, size_t maxRegions) {
  // The merging works on whole components, not pixels: it builds a graph of touching components,
  // joins them through a union-find forest, and writes the surviving keys back at the end.
  // `labels` is read but not updated.
  std::vector<std::int32_t> comps;
  const int n = LabelComponents(keys, w, h, comps);
  std::vector<std::uint64_t> area(n, 0);
  std::vector<int> color(n, 0);
  for (size_t i = 0; i < comps.size(); ++i) {
    ++area[comps[i]];
    color[comps[i]] = labels[i];
  }
  std::vector<std::uint64_t> edges;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const std::int32_t a = comps[static_cast<size_t>(row) * w + x];
      auto add = [&](std::int32_t b) {
        // The smaller index goes into the high half, so 7 next to 3 and 3 next to 7 give the same
        // number and sort together.
        if (a != b)
          edges.push_back((static_cast<std::uint64_t>(std::min(a, b)) << 32) |
                          static_cast<std::uint32_t>(std::max(a, b)));
      };
      // Looking only right and down visits each pixel side once; areas that touch just at a corner
      // are not neighbours.
      if (x + 1 < w) add(comps[static_cast<size_t>(row) * w + x + 1]);
      if (row + 1 < h) add(comps[static_cast<size_t>(row + 1) * w + x]);
    }
  std::sort(edges.begin(), edges.end());
  std::vector<std::vector<std::pair<std::int32_t, std::uint32_t>>> adjacent(n);
  // The length of a run of equal edges is the shared border in pixel sides; it is stored for both
  // areas.
  for (size_t i = 0; i < edges.size();) {
    size_t j = i;
    while (j < edges.size() && edges[j] == edges[i])
      ++j;
    const auto a = static_cast<std::int32_t>(edges[i] >> 32);
    const auto b = static_cast<std::int32_t>(edges[i] & 0xffffffffu);
    adjacent[a].emplace_back(b, static_cast<std::uint32_t>(j - i));
    adjacent[b].emplace_back(a, static_cast<std::uint32_t>(j - i));
    i = j;
  }
  edges = {};
  std::vector<std::int32_t> parent(n);
  for (int i = 0; i < n; ++i)
    parent[i] = i;
  auto find = [&](std::int32_t c) {
    // Shortens the path while walking it, by pointing each visited node at its grandparent. Only a
    // root is its own parent.
    while (parent[c] != c)
      c = parent[c] = parent[parent[c]];
    return c;
  };
  using Entry = std::pair<std::uint64_t, std::int32_t>;
  // A min-heap by area, with ties going to the lower index, which keeps the merge order
  // reproducible.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  for (int i = 0; i < n; ++i)
    queue.emplace(area[i], i);
  size_t live = static_cast<size_t>(n);
  std::vector<std::pair<std::int32_t, std::uint32_t>> merged;
  while (!queue.empty() && live > 1) {
    const auto [a, id] = queue.top();
    queue.pop();
    // Entries are not updated in place. An absorbed area is no longer its own root, and one that
    // grew from 40 to 50 pixels was queued again with 50, so its old entry of 40 is skipped here.
    if (find(id) != id || area[id] != a) continue;
    // The top is the smallest live area, so once it is large enough all the others are too. While
    // there are too many areas, merging goes on whatever their size.
    if (a >= minArea && live <= maxRegions) break;
    // Neighbours as they are now, their borders added up.
    merged.clear();
    for (const auto& [other, border] : adjacent[id]) {
      // Stored neighbours may have been absorbed since, so they are looked up again; those now
      // belonging to this very area drop out.
      const std::int32_t r = find(other);
      if (r != id) merged.emplace_back(r, border);
    }
    if (merged.empty()) continue;
    std::sort(merged.begin(), merged.end());
    std::int32_t best = -1;
    std::uint32_t bestBorder = 0;
    float bestDistance = 1e30f;
    // Sorting put entries for the same neighbour side by side. Entries (3, 5), (3, 2), (8, 4) are
    // weighed as neighbour 3 with border 7 and neighbour 8 with border 4.
    for (size_t i = 0; i < merged.size();) {
      size_t j = i;
      std::uint32_t border = 0;
      while (j < merged.size() && merged[j].first == merged[i].first)
        border += merged[j++].second;
      const float d = Distance2(colors[color[id]], colors[color[merged[i].first]]);
      if (d < bestDistance || (d == bestDistance && border > bestBorder)) {
        best = merged[i].first;
        bestBorder = border;
        bestDistance = d;
      }
      i = j;
    }
    // The neighbour stays the root and keeps its own colour; no average is taken, so merging never
    // adds a colour to the palette.
    parent[id] = best;
    area[best] += area[id];
    // Keep the list short: the merged neighbours replace both lists.
    std::vector<std::pair<std::int32_t, std::uint32_t>> joined;
    for (const auto& [other, border] : adjacent[best]) {
      const std::int32_t r = find(other);
      if (r != best) joined.emplace_back(r, border);
    }
    for (const auto& [other, border] : merged)
      if (other != best) joined.emplace_back(other, border);
    adjacent[best] = std::move(joined);
    adjacent[id] = {};
    --live;
    // The grown area needs a new entry, because its earlier one no longer matches `area`.
    queue.emplace(area[best], best);
  }
  std::vector<std::uint32_t> compKey(n);
  for (size_t i = 0; i < comps.size(); ++i)
    compKey[comps[i]] = keys[i];
  // Each pixel takes the key of the component its own ended up in.
  for (size_t i = 0; i < comps.size(); ++i)
    keys[i] = compKey[find(comps[i])];
}

// `labels` and `keys` have one entry per pixel in row order, and a key is the packed sRGB colour
// of the centre its label names. After MergeRegions has rewritten the keys, the labels no longer
// match them.
struct Quantised {
  int width = 0, height = 0;
  std::vector<Lab> centres;
  std::vector<std::uint8_t> labels;
  std::vector<std::uint32_t> keys;
};

// The shared first half of QuantisePhoto and MakePhotoLevel, so both start from the same colours
// for the same options.
Quantised QuantiseToKeys(const RgbaImage& photo, const PhotoOptions& options) {
  RgbaImage image = FitToSize(photo, std::clamp(options.size, 64, 4096));
  Blur(image, std::max(0, options.smoothing));
  // Channels have just 256 possible values, so the power function runs once for each and not three
  // times a pixel.
  static const auto kLinear = [] {
    std::array<double, 256> table{};
    for (int v = 0; v < 256; ++v)
      table[v] = LinearFromSrgb(v / 255.0);
    return table;
  }();
  Quantised q;
  q.width = image.width;
  q.height = image.height;
  const size_t n = static_cast<size_t>(q.width) * q.height;
  std::vector<Lab> lab(n);
  for (size_t i = 0; i < n; ++i) {
    const double linear[3] = {kLinear[image.pixels[i * 4]], kLinear[image.pixels[i * 4 + 1]],
                              kLinear[image.pixels[i * 4 + 2]]};
    lab[i] = ToLab(linear);
  }
  q.centres = Quantise(lab, options.colors, q.labels);
  // Removes specks before they become areas of their own; smoothing 0 still gets one pass,
  // smoothing 2 gets four.
  MajorityFilter(q.labels, q.width, q.height, std::max(1, 2 * options.smoothing));
  // Centres that land on one sRGB colour are one colour.
  std::vector<std::uint32_t> rgb(q.centres.size());
  for (size_t c = 0; c < q.centres.size(); ++c)
    rgb[c] = RgbFromLab(q.centres[c]);
  q.keys.resize(n);
  for (size_t i = 0; i < n; ++i)
    q.keys[i] = rgb[q.labels[i]];
  return q;
}

}  // namespace

bool DecodePhoto(const std::vector<std::uint8_t>& bytes, RgbaImage& out, std::string& error,
                 PhotoRefusal* refusal) {
  // Takes the text by value, so a caller may pass `error` itself.
  auto refuse = [&](PhotoRefusal why, std::string text) {
    if (refusal) *refusal = why;
    error = std::move(text);
    return false;
  };
  if (refusal) *refusal = PhotoRefusal::None;
  auto tooMany = [&](long long width, long long height) {
    return refuse(PhotoRefusal::TooManyPixels,
                  "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels; at most " + std::to_string(kMaxPhotoPixels / 1'000'000) +
                      " million and " + std::to_string(kMaxPhotoSide) + " per side are read");
  };
  // The format is decided by the leading bytes alone; a file name plays no part.
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
    long long width = 0, height = 0;
    // A width above 0 marks a picture over the bounds; otherwise the decoder's own message is
    // passed on.
    if (!DecodeJpeg(bytes, out, error, width, height))
      return width > 0 ? tooMany(width, height) : refuse(PhotoRefusal::Damaged, error);
    return true;
  }
  // 24 bytes reach to the end of the height: 8 of signature, 8 of chunk length and type, then 4
  // each for width and height.
  if (bytes.size() >= 24 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N') {
    // The header's size, checked before a full decode.
    auto be32 = [&](size_t at) {
      // Big-endian: 00 00 04 00 is 1024. The cast keeps a first byte of 0x80 or more from being
      // shifted into the sign bit of an int.
      return (static_cast<std::uint32_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) |
             (bytes[at + 2] << 8) | bytes[at + 3];
    };
    const long long width = be32(16), height = be32(20);
    if (width * height > kMaxPhotoPixels || width > kMaxPhotoSide || height > kMaxPhotoSide)
      return tooMany(width, height);
    if (!DecodePng(bytes, out, error)) return refuse(PhotoRefusal::Damaged, error);
    // PNG can carry transparency, while the later steps look only at the colour channels.
    FlattenOverWhite(out);
    return true;
  }
  return refuse(PhotoRefusal::NotAnImage, "not a JPEG or PNG file");
}

bool LoadPhotoFile(const std::string& path, RgbaImage& out, std::string& error,
                   PhotoRefusal* refusal) {
  if (refusal) *refusal = PhotoRefusal::None;
  std::error_code ec;
  // The size is asked for first, so that a file over the limit is not read into memory at all.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    if (refusal) *refusal = PhotoRefusal::Unreadable;
    error = path + ": cannot read: " + ec.message();
    return false;
  }
  if (size > kMaxPhotoFileBytes) {
    if (refusal) *refusal = PhotoRefusal::FileTooLarge;
    error = path + ": the file is " + std::to_string(size >> 20) + " MiB; at most " +
            std::to_string(kMaxPhotoFileBytes >> 20) + " MiB are read";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) {
    if (refusal) *refusal = PhotoRefusal::Unreadable;
    return false;
  }
  // DecodePhoto has already set the reason; only the path is added to its message.
  if (!DecodePhoto(bytes, out, error, refusal)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Shows the colours without the region merging, so small areas that a level would absorb are still
// visible here.
RgbaImage QuantisePhoto(const RgbaImage& photo, const PhotoOptions& options) {
  const Quantised q = QuantiseToKeys(photo, options);
  RgbaImage out(q.width, q.height);
  for (size_t i = 0; i < q.keys.size(); ++i) {
    out.pixels[i * 4] = static_cast<std::uint8_t>(q.keys[i] >> 16);
    out.pixels[i * 4 + 1] = static_cast<std::uint8_t>(q.keys[i] >> 8);
    out.pixels[i * 4 + 2] = static_cast<std::uint8_t>(q.keys[i]);
    out.pixels[i * 4 + 3] = 255;
  }
  return out;
}

bool MakePhotoLevel(const RgbaImage& photo, const PhotoOptions& options, MadeLevel& out,
                    std::string& error, const std::function<void(double)>& progress) {
  const auto start = std::chrono::steady_clock::now();
  // False when the caller asked to stop.
  auto report = [&](double fraction) {
    // The callback runs before the flag is read, so a cancel it requests takes effect at this same
    // step.
    if (progress) progress(fraction);
    if (options.cancel && options.cancel->load()) {
      error = kPhotoCancelled;
      return false;
    }
    return true;
  };
  if (photo.width <= 0 || photo.height <= 0) {
    error = "the picture is empty";
    return false;
  }
  if (!report(0.05)) return false;
  Quantised q = QuantiseToKeys(photo, options);
  if (!report(0.4)) return false;
  const int tapSide = TappableSide(q.width, q.height);
  // An area that can hold the tappable square after the outlines take their share.
  const int lineWidth =
      std::max(2, static_cast<int>(std::lround(options.outlineFraction * q.width)));
  const size_t minArea = static_cast<size_t>(tapSide + lineWidth) * (tapSide + lineWidth);
  // Without a requested number of regions the limit is SIZE_MAX, so only the minimum area drives
  // the merging.
  MergeRegions(q.keys, q.width, q.height, q.centres, q.labels, minArea,
               options.regions > 0 ? static_cast<size_t>(options.regions) : SIZE_MAX);
  if (!report(0.65)) return false;
  MakeOptions make;
  make.segment.fragmentFraction = 0;
  make.segment.outlineFraction = options.outlineFraction;
  make.segment.maxColors = std::max(2, options.colors);
  make.segment.minRegionSide = tapSide;
  Segmentation seg;
  // The keys are moved out here, so `q.keys` must not be used after this call.
  if (!SegmentKeys(std::move(q.keys), q.width, q.height, make.segment, seg, error)) return false;
  if (!report(0.8)) return false;
  if (!MakeLevelFromSegmentation(std::move(seg), make, out, error)) return false;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report(1.0);
  return true;
}

}  // namespace tintaro::levelmaker
