// Builds level file bytes value by value for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "coloring/level_file_format.h"

namespace tintaro::testing {

class LevelBytes {
 public:
  LevelBytes& Int(std::int32_t v) {
    level_file::AppendInt32(bytes_, v);
    return *this;
  }
  LevelBytes& Ints(std::initializer_list<std::int32_t> values) {
    for (std::int32_t v : values)
      Int(v);
    return *this;
  }
  LevelBytes& Float(float v) {
    level_file::AppendFloat32(bytes_, v);
    return *this;
  }
  LevelBytes& Raw(const std::string& raw) {
    bytes_ += raw;
    return *this;
  }
  // A region record head: colour index, min x, min y, W, H, number x, number y, number size.
  LevelBytes& RegionHead(int colorIndex, int minX, int minY, int w, int h, int numberX = 0,
                         int numberY = 0, int numberSize = 1) {
    return Ints({colorIndex, minX, minY, w, h, numberX, numberY, numberSize});
  }
  // A region record tail: atlas index and four atlas coordinates.
  LevelBytes& RegionTail(int atlasIndex, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    return Int(atlasIndex).Float(u0).Float(v0).Float(u1).Float(v1);
  }
  const std::string& Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// The 92-byte worked example: a 2 x 1 picture, one red colour, one region covering its row.
inline std::string WorkedExampleBytes() {
  static const unsigned char kBytes[] = {
      0x02, 0, 0, 0, 0x01, 0, 0, 0,                                      // width 2, height 1
      0x01, 0, 0, 0, 0xFF, 0, 0, 0, 0,    0, 0, 0,    0,    0, 0,    0,  // 1 colour: 255, 0, 0
      0x01, 0, 0, 0,                                                     // 1 region
      0,    0, 0, 0, 0,    0, 0, 0, 0,    0, 0, 0,    0x02, 0, 0,    0,    0x01, 0, 0, 0,  // head
      0x01, 0, 0, 0, 0,    0, 0, 0, 0x04, 0, 0, 0,  // number 1, 0, size 4
      0x02, 0, 0, 0, 0,    0, 0, 0, 0x01, 0, 0, 0,  // one row: N 2, run 0..1
      0,    0, 0, 0,                                // atlas 0
      0,    0, 0, 0, 0,    0, 0, 0, 0,    0, 0, 0x3F, 0,    0, 0x80, 0x3F,  // 0, 0, 0.5, 1
  };
  return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

}  // namespace tintaro::testing
