// Thumbnails of built levels (outlines and filled, side by side) and the contact sheet that puts
// them on one image with their numbers, so a person can check a whole library at a glance.
// Any thread.
#pragma once

#include <string>
#include <vector>

#include "coloring/level_file_data.h"
#include "raster.h"

namespace tintaro::levelmaker {

// Shrinks by area averaging to fit `size` x `size`, keeping the aspect ratio.
RgbaImage Shrink(const RgbaImage& image, int size);

// The level drawn as outlines (white regions) and filled, each shrunk to `size`, side by side.
RgbaImage LevelThumbnail(const LevelFileData& data, const std::vector<RgbaImage>& atlases,
                         int size);

// Lays thumbnails out in rows of `columns`, each under its number (1-based, in the given order)
// and, at the right, its caption (digits, spaces, 'r' and 'c': "340r 18c" for 340 regions and
// 18 colours).
RgbaImage ComposeContactSheet(const std::vector<RgbaImage>& thumbnails, int columns,
                              const std::vector<std::string>& captions = {});

}  // namespace tintaro::levelmaker
