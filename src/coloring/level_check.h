// The check a parsed level must pass before anything else uses it: the picture within the size
// limits, every region and its pixel runs inside the picture, colour indexes inside the palette (or
// negative), atlas indexes inside the atlas count, number labels inside the picture with a sane
// size, atlas coordinates finite. Everything after a passed check (hit tests, meshes, numbers,
// thumbnails) may rely on it. Reads only the level records' public fields. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tintaro {

struct LevelFileData;

class LevelCheck {
 public:
  // Limits of the picture. The largest shipped level is 4096 × 4096; the side leaves room for
  // pictures four times as tall or wide, the area for four times the shipped maximum.
  static constexpr int kMaxImageSide = 16384;
  static constexpr std::int64_t kMaxImageArea = std::int64_t{4096} * 4096 * 4;
  // The most region atlases one level may use.
  static constexpr int kMaxAtlases = 1024;

  // True when the level passes; otherwise false and, when given, what is wrong in `reason`
  // (the first fault found, naming the region by its id).
  static bool Check(const LevelFileData& data, std::string* reason = nullptr);
};

}  // namespace tintaro
