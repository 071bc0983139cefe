// Builds: the coloring subsystem reaches its own headers and the platform kinds it links.
#include "coloring/game_manager.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/ui.h"
