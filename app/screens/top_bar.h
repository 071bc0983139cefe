// The bar over every screen: back, the title, the hint and coin balances, and settings. Its
// counters are where coin and hint flights land. Main thread only.
#pragma once

#include "ui_kit.h"

namespace tintaro::app {

inline constexpr float kTopBarHeight = 190;

struct TopBar {
  SceneObject* bar = nullptr;
  Counter coins;
  Counter hints;
  Button* back = nullptr;
  Button* settings = nullptr;
};

// The bar along the top of `parent`; settings opens the popup "settings".
TopBar BuildTopBar(const Kit& kit, SceneObject& parent);

}  // namespace tintaro::app
