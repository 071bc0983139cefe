#include "foundation/safe_area_adjuster.h"

namespace tintaro {

// The margins go to the edges they belong to: the margin above the safe area (H - yMax) pushes
// the top edge down and the one below it (yMin) lifts the bottom edge, so content stays inside.
void SafeAreaAdjuster::Start() {
  ApplySafeArea(RectT());
}

}  // namespace tintaro
