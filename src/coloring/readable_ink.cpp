/*
 * Scores two candidate inks by their contrast with the background, using channels converted from
 * sRGB to linear light, and pairs the winner with the loser as a slightly transparent halo.
 */
#include "coloring/readable_ink.h"

#include <algorithm>
#include <cmath>

namespace tintaro {
namespace {

float Linear(float channel) {
  const float c = std::clamp(channel, 0.f, 1.f);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float RelativeLuminance(const Color& color) {
  return 0.2126f * Linear(color.r) + 0.7152f * Linear(color.g) + 0.0722f * Linear(color.b);
}

float ContrastRatio(const Color& a, const Color& b) {
  const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

ReadableInk InkFor(const Color& background, const Color& dark, const Color& light) {
  // A tie goes to the dark ink, and alpha plays no part in the comparison.
  const bool useDark = ContrastRatio(dark, background) >= ContrastRatio(light, background);
  ReadableInk out;
  out.ink = useDark ? dark : light;
  out.halo = useDark ? light : dark;
  out.halo.a *= 0.9f;
  return out;
}

}  // namespace tintaro
