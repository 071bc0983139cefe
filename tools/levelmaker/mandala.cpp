#include "mandala.h"

#include "segmentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace tintaro::levelmaker {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCentre = 500;

double Unit(std::mt19937& rng) {
  return static_cast<double>(rng()) / 4294967296.0;
}

int Pick(std::mt19937& rng, int n) {
  return static_cast<int>(rng() % static_cast<std::uint32_t>(std::max(1, n)));
}

double ToSrgb(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// OKLCH (hue in degrees) to sRGB; false when the colour lies outside the sRGB gamut.
bool OklchToRgb(double l, double c, double hueDegrees, std::uint32_t& rgb) {
  const double a = c * std::cos(hueDegrees * kPi / 180), b = c * std::sin(hueDegrees * kPi / 180);
  const double l1 = std::pow(l + 0.3963377774 * a + 0.2158037573 * b, 3);
  const double m1 = std::pow(l - 0.1055613458 * a - 0.0638541728 * b, 3);
  const double s1 = std::pow(l - 0.0894841775 * a - 1.2914855480 * b, 3);
  const double lin[3] = {4.0767416621 * l1 - 3.3077115913 * m1 + 0.2309699292 * s1,
                         -1.2684380046 * l1 + 2.6097574011 * m1 - 0.3413193965 * s1,
                         -0.0041960863 * l1 - 0.7034186147 * m1 + 1.7076147010 * s1};
  rgb = 0;
  bool inside = true;
  for (double v : lin) {
    inside = inside && v >= -1e-4 && v <= 1 + 1e-4;
    rgb = (rgb << 8) | static_cast<std::uint32_t>(std::lround(ToSrgb(v) * 255));
  }
  return inside;
}

int RgbDistance2(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    sum += d * d;
  }
  return sum;
}

// SVG text for the shapes of one picture: each shape is written once filled and remembered, and
// its outline is written again by Strokes() so that every edge of every shape stays visible.
class Svg {
 public:
  explicit Svg(double lineWidth) : lineWidth_(lineWidth) {}

  void Fill(const std::string& path, std::uint32_t color) {
    char fill[16];
    std::snprintf(fill, sizeof fill, "#%06x", color & 0xffffffu);
    body_ += "<path d=\"" + path + "\" fill=\"" + fill + "\"/>";
    pending_ += path;
  }
  // Outlines of the shapes filled since the last call.
  void Strokes() {
    if (pending_.empty()) return;
    char attributes[128];
    std::snprintf(attributes, sizeof attributes,
                  "\" fill=\"none\" stroke=\"#1e1b24\" stroke-width=\"%.2f\" "
                  "stroke-linejoin=\"round\"/>",
                  lineWidth_);
    body_ += "<path d=\"" + pending_ + attributes;
    pending_.clear();
  }
  void Line(const std::string& path) { pending_ += path; }
  std::string Document() {
    Strokes();
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\" width=\"1000\" "
           "height=\"1000\">" +
           body_ + "</svg>";
  }

 private:
  double lineWidth_;
  std::string body_, pending_;
};

std::string Point(const char* command, double x, double y) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%.2f %.2f ", command, x, y);
  return text;
}

std::string Polar(const char* command, double r, double angle) {
  return Point(command, kCentre + r * std::cos(angle), kCentre + r * std::sin(angle));
}

std::string Circle(double x, double y, double r) {
  char text[160];
  std::snprintf(text, sizeof text, "M%.2f %.2f a%.2f %.2f 0 1 0 %.2f 0 a%.2f %.2f 0 1 0 %.2f 0Z ",
                x - r, y, r, r, 2 * r, r, r, -2 * r);
  return text;
}

std::string Arc(double r, double angle, bool sweep) {
  char text[96];
  std::snprintf(text, sizeof text, "A%.2f %.2f 0 0 %d %.2f %.2f ", r, r, sweep ? 1 : 0,
                kCentre + r * std::cos(angle), kCentre + r * std::sin(angle));
  return text;
}

// An annular sector between radii r0 < r1 and angles a0 < a1 (less than half a turn).
std::string Sector(double r0, double r1, double a0, double a1) {
  return Polar("M", r0, a0) + Polar("L", r1, a0) + Arc(r1, a1, true) + Polar("L", r0, a1) +
         Arc(r0, a0, false) + "Z ";
}

// A petal on the axis `angle`: base on radius r0 with half-width `half` (radians), tip at r1.
std::string Petal(double r0, double r1, double angle, double half, double bulge) {
  const double rc = r0 + (r1 - r0) * bulge;
  return Polar("M", r0, angle - half) + Polar("Q", rc, angle - half * 1.15) + Polar("", r1, angle) +
         Polar("Q", rc, angle + half * 1.15) + Polar("", r0, angle + half) + "Z ";
}

struct Ring {
  double r0, r1;
  std::uint32_t base, a, b, c;
};

// Four different palette colours for one ring, the base unlike the ring outside it.
Ring RingColors(std::mt19937& rng, const std::vector<std::uint32_t>& palette,
                std::uint32_t outside) {
  const int n = static_cast<int>(palette.size());
  std::uint32_t chosen[4];
  for (int k = 0; k < 4; ++k) {
    for (int attempt = 0;; ++attempt) {
      const std::uint32_t color = palette[Pick(rng, n)];
      bool clash = (k == 0 && color == outside);
      for (int j = 0; j < k; ++j)
        clash = clash || chosen[j] == color;
      if (!clash || attempt > 16) {
        chosen[k] = color;
        break;
      }
    }
  }
  return {0, 0, chosen[0], chosen[1], chosen[2], chosen[3]};
}

// Number of motif repeats in a ring: a multiple of `folds` keeping cells near `aspect` wide.
int Repeats(const Ring& ring, int folds, double aspect) {
  const double width = ring.r1 - ring.r0, mid = (ring.r0 + ring.r1) / 2;
  const double ideal = 2 * kPi * mid / (width * aspect);
  return folds * std::max(1, static_cast<int>(std::lround(ideal / folds)));
}

// `minFeature`: the smallest part worth drawing, in view-box units (the tappable size).
// With `offset` the motif turns by half a step, its axes between those of its neighbours; it
// then takes one colour, since alternating colours would break the mirror symmetry.
void DrawRingMotif(Svg& svg, const Ring& ring, int folds, int motif, bool offset,
                   double minFeature) {
  // A disc of radius r holds a square of side r * sqrt(2).
  auto fits = [&](double r) { return r * 1.41 >= minFeature; };
  // Axes of the n repeats, the first pointing up; colours alternate unless offset.
  int n = 0;
  auto axis = [&](int j) { return 2 * kPi * j / n - kPi / 2 + (offset ? kPi / n : 0); };
  auto pair = [&](int j, std::uint32_t first, std::uint32_t second) {
    return offset || j % 2 == 0 ? first : second;
  };
  const double w = ring.r1 - ring.r0, mid = (ring.r0 + ring.r1) / 2;
  svg.Fill(Circle(kCentre, kCentre, ring.r1), ring.base);
  switch (motif) {
    case 0: {  // petals, each with a smaller petal inside
      n = Repeats(ring, folds, 0.9);
      const double half = kPi / n;
      for (int j = 0; j < n; ++j) {
        const double angle = axis(j);
        svg.Fill(Petal(ring.r0, ring.r1 - w * 0.04, angle, half, 0.7), pair(j, ring.b, ring.a));
      }
      if (fits((ring.r0 + w * 0.4) * std::sin(half * 0.5) * 0.6) && fits(w * 0.2))
        for (int j = 0; j < n; ++j) {
          const double angle = axis(j);
          svg.Fill(Petal(ring.r0 + w * 0.12, ring.r0 + w * 0.66, angle, half * 0.5, 0.6), ring.c);
        }
      break;
    }
    case 1: {  // a band of cells, each cut in two along the middle circle
      n = Repeats(ring, folds, 1.6);
      for (int j = 0; j < n; ++j) {
        const double a0 = axis(j) - kPi / n, a1 = axis(j) + kPi / n;
        svg.Fill(Sector(ring.r0, mid, a0, a1), pair(j, ring.b, ring.a));
        svg.Fill(Sector(mid, ring.r1, a0, a1), pair(j, ring.base, ring.c));
      }
      break;
    }
    case 2: {  // overlapping arches with a dot in each
      n = Repeats(ring, folds, 1.1);
      const double rho = std::max(w * 0.8, ring.r0 * std::sin(kPi / n) * 1.35);
      for (int j = 0; j < n; ++j) {
        const double angle = axis(j);
        svg.Fill(Circle(kCentre + ring.r0 * std::cos(angle), kCentre + ring.r0 * std::sin(angle),
                        std::min(rho, w * 0.95)),
                 pair(j, ring.b, ring.a));
      }
      svg.Strokes();
      const double dot = std::min(w * 0.16, ring.r0 * std::sin(kPi / n) * 0.45);
      for (int j = 0; fits(dot) && j < n; ++j) {
        const double angle = axis(j);
        const double r = ring.r0 + std::min(rho, w * 0.95) * 0.55;
        svg.Fill(Circle(kCentre + r * std::cos(angle), kCentre + r * std::sin(angle), dot), ring.c);
      }
      break;
    }
    case 3: {  // a zigzag star and a smaller one inside it
      n = Repeats(ring, folds, 1.0);
      for (int layer = 0; layer < 2; ++layer) {
        const double top = layer ? ring.r0 + w * 0.62 : ring.r1 - w * 0.03;
        std::string path;
        for (int j = 0; j < n; ++j) {
          const double angle = axis(j);
          path += Polar(j ? "L" : "M", top, angle) + Polar("L", ring.r0, angle + kPi / n);
        }
        svg.Fill(path + "Z ", layer ? ring.c : ring.a);
      }
      break;
    }
    case 4: {  // beads on the middle circle, each with a core
      n = Repeats(ring, folds, 1.0);
      const double r = std::min(w * 0.42, mid * std::sin(kPi / n) * 0.9);
      for (int j = 0; j < n; ++j) {
        const double angle = axis(j);
        const double x = kCentre + mid * std::cos(angle), y = kCentre + mid * std::sin(angle);
        svg.Fill(Circle(x, y, r), pair(j, ring.b, ring.a));
        if (fits(r * 0.45) && r * 0.55 >= minFeature) svg.Fill(Circle(x, y, r * 0.45), ring.c);
      }
      break;
    }
    default: {  // leaves pointing out, with beads between them
      n = Repeats(ring, folds, 1.4);
      const double half = kPi / n;
      for (int j = 0; j < n; ++j) {
        const double angle = axis(j);
        svg.Fill(Petal(ring.r0, ring.r1 - w * 0.03, angle, half * 0.75, 0.55), ring.a);
        if (fits((ring.r0 + w * 0.45) * std::sin(half * 0.32) * 0.6))
          svg.Fill(Petal(ring.r0 + w * 0.2, ring.r0 + w * 0.7, angle, half * 0.32, 0.5), ring.b);
        const double bead = ring.r0 + w * 0.62;
        const double r = std::min(w * 0.18, bead * std::sin(half) * 0.42);
        if (fits(r))
          svg.Fill(Circle(kCentre + bead * std::cos(angle + half),
                          kCentre + bead * std::sin(angle + half), r),
                   ring.c);
      }
      break;
    }
  }
  svg.Strokes();
}

std::string MandalaPicture(const MandalaOptions& options, const std::vector<std::uint32_t>& palette,
                           std::mt19937& rng) {
  Svg svg(options.lineWidth);
  const int folds = std::max(4, options.folds / 2 * 2);
  const int rings = std::clamp(options.rings, 2, 16);
  // The lightest colour behind, with a circle in each corner.
  std::uint32_t background = palette[0];
  svg.Fill("M0 0H1000V1000H0Z ", background);
  const std::uint32_t corner = palette[1 + Pick(rng, static_cast<int>(palette.size()) - 1)];
  const std::uint32_t cornerInner = palette[1 + Pick(rng, static_cast<int>(palette.size()) - 1)];
  for (int k = 0; k < 4; ++k) {
    const double x = k % 2 ? 1000 : 0, y = k / 2 ? 1000 : 0;
    svg.Fill(Circle(x, y, 150), corner);
    svg.Fill(Circle(x, y, 95), cornerInner);
  }
  svg.Strokes();
  const double outer = 470, centre = outer * (rings > 8 ? 0.09 : 0.13);
  std::uint32_t outside = background;
  int lastMotif = -1;
  for (int k = rings - 1; k >= 0; --k) {
    Ring ring = RingColors(rng, palette, outside);
    // Rings grow slightly wider outwards.
    const double t0 = static_cast<double>(k) / rings, t1 = static_cast<double>(k + 1) / rings;
    ring.r0 = centre + (outer - centre) * std::pow(t0, 0.85);
    ring.r1 = centre + (outer - centre) * std::pow(t1, 0.85);
    int motif = Pick(rng, 6);
    if (motif == lastMotif) motif = (motif + 1 + Pick(rng, 5)) % 6;
    lastMotif = motif;
    DrawRingMotif(svg, ring, folds, motif, k % 2 == 1, options.minFeature);
    outside = ring.base;
  }
  // The centre: a flower of `folds` petals around a disc.
  const Ring core = RingColors(rng, palette, outside);
  svg.Fill(Circle(kCentre, kCentre, centre), core.base);
  for (int j = 0; j < folds / 2; ++j)
    svg.Fill(
        Petal(centre * 0.3, centre * 0.97, 4 * kPi * j / folds - kPi / 2, 2 * kPi / folds, 0.7),
        j % 2 ? core.a : core.b);
  // The petals' outlines go under the middle disc, which covers their inner ends.
  svg.Strokes();
  svg.Fill(Circle(kCentre, kCentre, centre * 0.3), core.c);
  return svg.Document();
}

std::string PatternPicture(const MandalaOptions& options, const std::vector<std::uint32_t>& palette,
                           std::mt19937& rng) {
  Svg svg(options.lineWidth);
  const int cells = std::clamp(options.rings, 3, 40);
  const int n = static_cast<int>(palette.size());
  const int shift = Pick(rng, n);
  auto color = [&](int k) { return palette[(k + shift) % n]; };
  switch (options.kind) {
    case PatternKind::Hexagons: {
      // Pointy hexagons in offset rows, each with a hexagon and a disc inside; colours in
      // three-colour order so no two neighbours match.
      const double r = 1000.0 / (cells * std::sqrt(3.0));
      const double dx = r * std::sqrt(3.0), dy = r * 1.5;
      const int rows = static_cast<int>(1000 / dy) + 2;
      for (int row = -1; row <= rows; ++row)
        for (int col = -1; col <= cells + 1; ++col) {
          const double x = col * dx + ((row & 1) ? dx / 2 : 0), y = row * dy;
          auto hexagon = [&](double s) {
            std::string path;
            for (int k = 0; k < 6; ++k)
              path += Point(k ? "L" : "M", x + s * std::cos(kPi / 6 + k * kPi / 3),
                            y + s * std::sin(kPi / 6 + k * kPi / 3));
            return path + "Z ";
          };
          // Axial coordinates of the offset grid; q - r mod 3 differs between neighbours.
          const int q = col - (row - (row & 1)) / 2;
          const int tone = ((q - row) % 3 + 3) % 3;
          svg.Fill(hexagon(r), color(tone));
          svg.Fill(hexagon(r * 0.62), color(3 + (tone + row) % 3));
          svg.Fill(Circle(x, y, r * 0.28), color(6 + tone));
        }
      break;
    }
    case PatternKind::Stars: {
      // Eight-pointed stars on a square grid, a disc in each, grid lines between them.
      const double c = 1000.0 / cells, s = c * 0.34;
      svg.Fill("M0 0H1000V1000H0Z ", color(4));
      for (int k = 0; k <= cells; ++k) {
        const double v = (k + 0.5) * c;
        svg.Line(Point("M", v, 0) + Point("L", v, 1000) + Point("M", 0, v) + Point("L", 1000, v));
      }
      svg.Strokes();
      for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
          const double x = i * c, y = j * c;
          svg.Fill(Point("M", x - s, y - s) + Point("L", x + s, y - s) + Point("L", x + s, y + s) +
                       Point("L", x - s, y + s) + "Z ",
                   color((i + j) % 2));
          const double d = s * std::sqrt(2.0);
          svg.Fill(Point("M", x, y - d) + Point("L", x + d, y) + Point("L", x, y + d) +
                       Point("L", x - d, y) + "Z ",
                   color((i + j) % 2));
          svg.Fill(Circle(x, y, s * 0.45), color(2 + (i + j) % 2));
        }
      break;
    }
    case PatternKind::Scales: {
      // Fish scales: rows of circles, each row over the one above, a smaller disc in the part
      // that stays visible.
      const double r = 1000.0 / cells / 2;
      const int rows = static_cast<int>(1000 / r) + 2;
      for (int row = -1; row <= rows; ++row)
        for (int col = -1; col <= cells + 1; ++col) {
          const double x = col * 2 * r + ((row & 1) ? r : 0), y = row * r;
          svg.Fill(Circle(x, y, r), color(((row + 2) / 2 + (col & 1)) % (n - 1)));
          svg.Fill(Circle(x, y - r * 0.32, r * 0.4), color(((row + 2) / 2 + 3) % (n - 1)));
        }
      break;
    }
    case PatternKind::Triangles: {
      // A triangle grid, each triangle holding a smaller one turned the other way.
      const double side = 1000.0 / cells, h = side * std::sqrt(3.0) / 2;
      const int rows = static_cast<int>(1000 / h) + 1;
      for (int row = 0; row <= rows; ++row)
        for (int col = -1; col <= 2 * cells + 1; ++col) {
          const bool up = (col + row) % 2 == 0;
          const double x = col * side / 2, y0 = row * h, y1 = y0 + h;
          const double cy = up ? y0 + h * 2 / 3 : y0 + h / 3;
          auto triangle = [&](double s, bool pointUp) {
            const double top = pointUp ? cy - 2 * h * s / 3 : cy + 2 * h * s / 3;
            const double bottom = pointUp ? cy + h * s / 3 : cy - h * s / 3;
            return Point("M", x, top) + Point("L", x + side * s / 2, bottom) +
                   Point("L", x - side * s / 2, bottom) + "Z ";
          };
          (void)y1;
          svg.Fill(triangle(1, up), color(up ? row % 3 : 3 + row % 3));
          svg.Fill(triangle(0.42, !up), color(6 + (col / 2 + row) % 3));
        }
      break;
    }
    default: {
      // Overlapping circles (coloured face by face afterwards, see GenerateMandala) on a hexagonal
      // lattice: lenses and curved triangles.
      const double d = 1000.0 / cells;
      const double dy = d * std::sqrt(3.0) / 2;
      const int rows = static_cast<int>(1000 / dy) + 2;
      for (int row = -1; row <= rows; ++row)
        for (int col = -1; col <= cells + 1; ++col)
          svg.Line(Circle(col * d + (row % 2 ? d / 2 : 0), row * dy, d));
      break;
    }
  }
  std::string document = svg.Document();
  return document;
}

}  // namespace

bool ParsePatternKind(const std::string& name, PatternKind& kind) {
  static const std::pair<const char*, PatternKind> kNames[] = {
      {"mandala", PatternKind::Mandala}, {"hexagons", PatternKind::Hexagons},
      {"stars", PatternKind::Stars},     {"scales", PatternKind::Scales},
      {"circles", PatternKind::Circles}, {"triangles", PatternKind::Triangles}};
  for (const auto& [text, value] : kNames)
    if (name == text) {
      kind = value;
      return true;
    }
  return false;
}

std::vector<std::uint32_t> HarmoniousPalette(std::uint32_t seed, int count) {
  count = std::clamp(count, 5, 24);
  std::mt19937 rng(seed * 2654435761u + 17);
  static const std::vector<double> kSchemes[] = {{0, 30, -30},  {0, 180},          {0, 120, 240},
                                                 {0, 150, 210}, {0, 90, 180, 270}, {0, 40, 180}};
  const std::vector<double>& scheme = kSchemes[Pick(rng, 6)];
  const double base = Pick(rng, 360);
  const int hues = static_cast<int>(scheme.size());
  const int tiers = (count - 1 + hues - 1) / hues;
  std::vector<std::uint32_t> colors;
  // A light, almost neutral tone of the base hue for backgrounds.
  std::uint32_t rgb;
  OklchToRgb(0.96, 0.02, base, rgb);
  colors.push_back(rgb);
  for (int i = 0; colors.size() < static_cast<size_t>(count) && i < 4 * count; ++i) {
    const int tier = (i / hues) % std::max(1, tiers);
    const double hue = std::fmod(base + scheme[i % hues] + 8 * (tier % 2) + 720, 360);
    double lightness = 0.9 - 0.32 * (tiers > 1 ? static_cast<double>(tier) / (tiers - 1) : 0.5);
    if (i >= count) lightness -= 0.05 * (i / count);
    double chroma = 0.07 + 0.1 * std::sin((tier + 1) * kPi / (tiers + 1)) + 0.02 * Unit(rng);
    while (chroma > 0.01 && !OklchToRgb(lightness, chroma, hue, rgb))
      chroma -= 0.01;
    bool distinct = std::max({(rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff}) >= 96;
    for (std::uint32_t other : colors)
      distinct = distinct && RgbDistance2(other, rgb) > 40 * 40;
    if (distinct) colors.push_back(rgb);
  }
  // A wide scheme always fills up; a narrow one may run out of distinct tones, so add steps
  // of the base hue.
  for (int i = 0; colors.size() < static_cast<size_t>(count) && i < 64; ++i) {
    OklchToRgb(0.5 + 0.45 * Unit(rng), 0.05 + 0.1 * Unit(rng), Unit(rng) * 360, rgb);
    bool distinct = std::max({(rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff}) >= 96;
    for (std::uint32_t other : colors)
      distinct = distinct && RgbDistance2(other, rgb) > 30 * 30;
    if (distinct) colors.push_back(rgb);
  }
  return colors;
}

std::string MandalaSvg(const MandalaOptions& options) {
  std::mt19937 rng(options.seed);
  const std::vector<std::uint32_t> palette = HarmoniousPalette(options.seed, options.colors);
  return options.kind == PatternKind::Mandala ? MandalaPicture(options, palette, rng)
                                              : PatternPicture(options, palette, rng);
}

RenderTarget MandalaTarget(int size) {
  return {size, size, 0};
}

MakeOptions MandalaMakeOptions(int size) {
  MakeOptions options;
  options.segment.fragmentFraction = 0.00005;
  options.segment.outlineFraction = 0.0025;
  options.segment.maxColors = 30;
  options.segment.minRegionSide = TappableSide(size, size);
  return options;
}

bool GenerateMandala(const MandalaOptions& mandala, const RenderTarget& target, RgbaImage& out,
                     std::string& error) {
  MandalaOptions options = mandala;
  const int art = std::max(1, std::min(target.width, target.height) - 2 * target.margin);
  // The tappable side, plus the line that halves it on both sides, in view-box units.
  options.minFeature =
      (TappableSide(target.width, target.height) + 1) * 1000.0 / art + options.lineWidth;
  if (!RenderSvg(MandalaSvg(options), target, out, error)) return false;
  if (options.kind != PatternKind::Circles) return true;
  // The circles are drawn as lines only: each face gets a colour from its distance to the
  // centre and its size, both kept by the lattice's symmetry.
  const int w = out.width, h = out.height;
  std::vector<std::uint32_t> keys(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::uint8_t* p = &out.pixels[i * 4];
    keys[i] = std::max({p[0], p[1], p[2]}) < 128 ? 1 : 0;
  }
  std::vector<std::int32_t> faces;
  const int count = LabelComponents(keys, w, h, faces);
  std::vector<double> sumX(count, 0), sumY(count, 0), area(count, 0);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const std::int32_t f = faces[static_cast<size_t>(row) * w + x];
      sumX[f] += x;
      sumY[f] += row;
      area[f] += 1;
    }
  double largest = 0;
  for (int f = 0; f < count; ++f)
    if (area[f] < 0.2 * w * h) largest = std::max(largest, area[f]);
  const std::vector<std::uint32_t> palette = HarmoniousPalette(options.seed, options.colors);
  const int n = static_cast<int>(palette.size());
  const double band = std::max(w, h) / 2.0 / std::max(2, options.rings / 2);
  std::vector<std::uint32_t> faceColor(count, 0);
  for (int f = 0; f < count; ++f) {
    const double dx = sumX[f] / area[f] - w / 2.0, dy = sumY[f] / area[f] - h / 2.0;
    const int ring = static_cast<int>(std::sqrt(dx * dx + dy * dy) / band);
    // Lenses are the smaller faces of the lattice, curved triangles the larger.
    const int shape = area[f] * 2.5 < largest ? 1 : 0;
    faceColor[f] = palette[(ring * 2 + shape) % n];
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i]) continue;
    const std::uint32_t c = faceColor[faces[i]];
    std::uint8_t* p = &out.pixels[i * 4];
    p[0] = static_cast<std::uint8_t>(c >> 16);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c);
  }
  return true;
}

}  // namespace tintaro::levelmaker
