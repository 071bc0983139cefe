// Procedural pictures for stress levels and tests that must not depend on downloaded art:
// stained glass from a Voronoi diagram with dark lead lines. Seeded and deterministic on every
// platform (no standard-library distributions). Any thread.
#pragma once

#include <cstdint>

#include "raster.h"

namespace tintaro::levelmaker {

struct StainedGlassOptions {
  int width = 1024;
  int height = 1024;
  // Number of glass pieces (seeds on a jittered grid; the grid is as close to this as it gets).
  int cells = 100;
  std::uint32_t seed = 1;
  // Width of the lead between two pieces, in pixels.
  int leadWidth = 3;
  // Number of glass colours used.
  int colors = 12;
};

RgbaImage GenerateStainedGlass(const StainedGlassOptions& options);

}  // namespace tintaro::levelmaker
