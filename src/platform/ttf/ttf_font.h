// The SDL2_ttf font backend: opens font files as fonts (faces at any pixel size with metrics,
// kerning and rasterised glyphs) and finds a system font at run time. SDL_ttf needs no video
// driver, so headless runs use it as they are. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/font.h"

namespace tintaro::ttf {

// The default font file when fontconfig finds nothing (Debian's fonts-dejavu-core).
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Opens a TrueType or OpenType file; null, with an error logged, when it cannot be read.
std::shared_ptr<Font> OpenFontFile(const std::string& path);

// The file of a font family: the TINTARO_FONT setting (environment) when it names a readable
// file, else what fontconfig matches for `family`, else kDefaultFontPath when it exists; empty
// when none is found.
std::string FindFontFile(const std::string& family = "DejaVu Sans");

// OpenFontFile(FindFontFile(family)).
std::shared_ptr<Font> OpenSystemFont(const std::string& family = "DejaVu Sans");

}  // namespace tintaro::ttf
