// The UI toolkit: the core (rect transforms, canvases, fade groups, masks, graphics, events, the UI
// system), images, text, layouts and controls. Main thread only.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/core.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
