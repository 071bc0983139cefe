// `tintaro-level inspect`: a level file's LevelFileData as one JSON object, for authors and tests.
#pragma once

#include <string>
#include <string_view>

#include "coloring/level_file_data.h"

namespace tintaro::tools {

// {"imageWidth", "imageHeight", "colors": [[r, g, b, a]...], "atlases", "regions": [{"id",
// "colorIndex", "bounds": {"minX", "minY", "maxX", "maxY"}, "numberX", "numberY", "numberSize",
// "pixelsByX", "pixelsInRegion": [[[start, end]...]...], "atlasIndex", "atlasUvs": [4]}...]}
// on one line. Floats in their shortest exact form.
std::string LevelFileDataJson(const LevelFileData& data);

// Runs the tool on the command line's arguments (without the program name); writes the JSON to
// `out` or one line saying why and where to `err`. Returns the exit status: 0, 1 for a file that
// cannot be read or parsed, 2 for a usage error.
int RunLevelTool(int argc, const char* const* argv, std::string& out, std::string& err);

}  // namespace tintaro::tools
