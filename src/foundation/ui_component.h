// The base of the framework's UI scene components: the object's rect transform (RectT, from the
// toolkit) and its fade group (CG), each added on first use. Main thread only.
#pragma once

#include "platform/ui.h"

namespace tintaro {

class UIComponent : public UIBehaviour {
 public:
  // The object's fade group, added on first use.
  FadeGroup& CG() const { return Object().GetOrAddComponent<FadeGroup>(); }
};

}  // namespace tintaro
