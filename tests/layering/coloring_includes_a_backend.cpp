// Must not build: the coloring subsystem skips the platform layer and reaches an SDL backend
// header, which only the backend's own library and its direct users see.
#include "platform/sdl/sdl_render_device.h"
