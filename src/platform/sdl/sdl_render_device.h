// The SDL renderer behind every render backend. Internal to platform/sdl.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"

struct SDL_Window;

namespace tintaro::sdl {

// The window's device: SDL's accelerated renderer, or its software renderer when no accelerated
// one can be had. Does not own the window.
std::unique_ptr<RenderDevice> CreateWindowDevice(SDL_Window* window, bool vsync,
                                                 std::string* error);

}  // namespace tintaro::sdl
