#include "platform/color.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

Color Color::Lerp(const Color& x, const Color& y, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

Color32 Color32::From(const Color& c) {
  // Clamped to 0..1, times 255, rounded half away from zero (as lround, without its call: a UI
  // mesh converts a colour per vertex). NaN gives 0. In double, x + 0.5 is exact for x < 256.
  auto ch = [](float v) -> std::uint8_t {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(v * 255.0f) + 0.5);
  };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

}  // namespace tintaro
