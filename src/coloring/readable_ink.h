// Text colour against what lies under it: the palette's numbers on their swatches and the
// picture's numbers on unfilled regions and highlight stripes. Light ink on dark, dark ink on
// light, each with a halo of the other so that a background mixing both stays readable.
#pragma once

#include "platform/mesh.h"

namespace tintaro {

struct ReadableInk {
  Color ink;
  Color halo;
};

// The relative luminance of a colour (sRGB, 0 black .. 1 white).
float RelativeLuminance(const Color& color);
// The contrast ratio of two colours, 1 (none) .. 21 (black on white).
float ContrastRatio(const Color& a, const Color& b);
// Of `dark` and `light`, the ink that contrasts more with `background`; the other is its halo.
ReadableInk InkFor(const Color& background, const Color& dark, const Color& light);

}  // namespace tintaro
