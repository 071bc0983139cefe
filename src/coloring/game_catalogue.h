// The game's authored catalogue as the content build writes it (an asset file of the app): the
// categories in display order, each with its levels, their descriptors, awards and prices. The app
// reads it into GameManager::categories before the game manager's creation step. Any thread.
//
//   {"categories": [{"displayName": "Animals",
//                    "levels": [{"levelFile": {"name": "cat", "text": "cat\nlevels/cat"},
//                                "coinsToAward": 12, "locked": true, "coinsToUnlock": 40}]}]}
//
// Other members (attribution, region and colour counts) are ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coloring/level_data.h"

namespace tintaro {

struct GameCatalogue {
  // The categories, or nothing (and the reason in `error`) when the text is not a catalogue.
  static std::optional<std::vector<CategoryData>> Parse(std::string_view text,
                                                        std::string* error = nullptr);
  // The same from a file.
  static std::optional<std::vector<CategoryData>> Load(const std::filesystem::path& path,
                                                       std::string* error = nullptr);
};

}  // namespace tintaro
