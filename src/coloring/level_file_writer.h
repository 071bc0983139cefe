// Encodes a LevelFileData as the bytes of a level file (`bytes.bytes`), to the one layout in
// level_file_format.h that the parser reads. Used by the level maker and tests. Any thread.
#pragma once

#include <string>

#include "coloring/level_file_data.h"

namespace tintaro {

// Encodes `data` into `bytes`. Refuses (false, with the reason in `error`) a level the parser
// would read back differently: a region whose orientation or number of lines does not follow from
// its box, a region whose id is not its position, or a colour outside 0..1.
bool EncodeLevelFile(const LevelFileData& data, std::string& bytes, std::string* error = nullptr);

}  // namespace tintaro
