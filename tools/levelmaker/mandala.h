// Generated symmetric pictures: mandalas (rings of petals, bands, arches and stars around an
// n-fold centre, each motif mirror-symmetric) and patterns (lattices and tilings), drawn as SVG
// with dark outlines in a harmonious palette. Seeded and deterministic on every platform (only
// std::mt19937, no standard-library distributions). Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_maker.h"
#include "raster.h"

namespace tintaro::levelmaker {

enum class PatternKind { Mandala, Hexagons, Stars, Scales, Circles, Triangles };

struct MandalaOptions {
  PatternKind kind = PatternKind::Mandala;
  std::uint32_t seed = 1;
  // Mandala: rotational order of the centre; rings take multiples of it.
  int folds = 12;
  // Mandala: number of rings from the centre out. Patterns: cells across the picture.
  int rings = 6;
  // Number of palette colours (clamped to 5..24).
  int colors = 12;
  // Outline width in the 1000-unit view box.
  double lineWidth = 2.5;
  // Parts smaller than this (view-box units) are left out; GenerateMandala sets it from the
  // tappable size of the level.
  double minFeature = 0;
};

// Parses "mandala", "hexagons", "stars", "scales", "circles" or "triangles".
bool ParsePatternKind(const std::string& name, PatternKind& kind);

// The picture as an SVG document with a 1000 x 1000 view box.
std::string MandalaSvg(const MandalaOptions& options);

// Renders the picture into `target` (crisp edges, over white), ready for the level maker.
bool GenerateMandala(const MandalaOptions& options, const RenderTarget& target, RgbaImage& out,
                     std::string& error);

// Where a generated picture goes in a `size` square level (a thin white margin), and the maker
// settings that suit it (outlines as wide as the drawn lines, the tappable-size rule).
RenderTarget MandalaTarget(int size);
MakeOptions MandalaMakeOptions(int size);

// A palette of `count` colours 0xRRGGBB whose hues follow one colour-wheel scheme picked by the
// seed (neighbouring hues, opposite hues, three or four evenly spaced hues, or one hue with the two
// beside its opposite); lightness and chroma steps are set in OKLCH so the colours read as one
// family and stay apart. Every colour is lighter than line art.
std::vector<std::uint32_t> HarmoniousPalette(std::uint32_t seed, int count);

}  // namespace tintaro::levelmaker
