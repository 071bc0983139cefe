#include "coloring/level_file_parser.h"

#include <algorithm>
#include <cstdint>

#include "coloring/level_file_format.h"

namespace tintaro {

namespace {

namespace lf = level_file;

// One cursor over the bytes. Every read and every count is checked against what remains, by
// division so that no product can overflow.
class Reader {
 public:
  explicit Reader(std::string_view bytes)
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

  std::size_t Offset() const { return cursor_; }
  std::size_t Remaining() const { return size_ - cursor_; }

  std::int32_t NextInt(const char* what) {
    Need(lf::kValueSize, what);
    std::int32_t v = lf::LoadInt32(data_ + cursor_);
    cursor_ += lf::kValueSize;
    return v;
  }
  float NextFloat(const char* what) {
    Need(lf::kValueSize, what);
    float v = lf::LoadFloat32(data_ + cursor_);
    cursor_ += lf::kValueSize;
    return v;
  }

  // Fails unless `count` items of at least `itemSize` bytes each (after `reserved` bytes that must
  // also remain) fit into the rest of the file. `countOffset` is where the count was read.
  void CheckCount(std::int64_t count, std::size_t itemSize, std::size_t reserved,
                  std::size_t countOffset, const char* what) const {
    if (count <= 0) return;
    std::size_t room = Remaining() > reserved ? Remaining() - reserved : 0;
    if (static_cast<std::uint64_t>(count) > room / itemSize)
      Fail(countOffset,
           std::string(what) + " " + std::to_string(count) + " needs at least " +
               std::to_string(static_cast<std::uint64_t>(count) * itemSize + reserved) +
               " more bytes, but only " + std::to_string(Remaining()) + " remain");
  }

  [[noreturn]] void Fail(std::size_t offset, const std::string& why) const {
    throw LevelFileFormatError(offset, "level file damaged at byte " + std::to_string(offset) +
                                           " of " + std::to_string(size_) + ": " + why);
  }

 private:
  void Need(std::size_t n, const char* what) const {
    if (Remaining() < n)
      Fail(cursor_, std::string("file ends before the ") + what + " (" +
                        std::to_string(Remaining()) + " of 4 bytes remain)");
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t cursor_ = 0;
};

// Wrapping int32 arithmetic, as the file's own producers compute it; never undefined.
int WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void ParseColors(Reader& reader, LevelFileData& data) {
  std::size_t countOffset = reader.Offset();
  std::int32_t count = reader.NextInt("colour count");
  // The region count follows the colours.
  reader.CheckCount(count, lf::kColorEntrySize, lf::kRegionCountSize, countOffset, "colour count");
  if (count > 0) data.colors.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t red = reader.NextInt("red component");
    std::int32_t green = reader.NextInt("green component");
    std::int32_t blue = reader.NextInt("blue component");
    data.colors.push_back(LevelColor{static_cast<float>(red) / lf::kColorScale,
                                     static_cast<float>(green) / lf::kColorScale,
                                     static_cast<float>(blue) / lf::kColorScale, 1.0f});
  }
}

Region ParseRegion(Reader& reader, int id) {
  Region region;
  region.id = id;
  region.colorIndex = reader.NextInt("region colour index");
  std::int32_t minX = reader.NextInt("region min x");
  std::int32_t minY = reader.NextInt("region min y");
  std::size_t widthOffset = reader.Offset();
  std::int32_t width = reader.NextInt("region width");
  std::int32_t height = reader.NextInt("region height");
  region.bounds = RegionBounds(minX, minY, WrapAdd(minX, WrapAdd(width, -1)),
                               WrapAdd(minY, WrapAdd(height, -1)));
  region.numberX = reader.NextInt("region number x");
  region.numberY = reader.NextInt("region number y");
  region.numberSize = reader.NextInt("region number size");
  region.pixelsByX = lf::PixelsByX(width, height);

  std::int32_t lines = lf::LineBlockCount(width, height);
  std::size_t linesOffset = region.pixelsByX ? widthOffset : widthOffset + lf::kValueSize;
  reader.CheckCount(lines, lf::kLineBlockHeadSize, lf::kRegionTailSize, linesOffset,
                    region.pixelsByX ? "column count (width)" : "row count (height)");
  if (lines > 0) region.pixelsInRegion.resize(static_cast<std::size_t>(lines));
  for (std::int32_t line = 0; line < lines; ++line) {
    std::size_t countOffset = reader.Offset();
    std::int32_t n = reader.NextInt("line value count");
    std::int64_t values = lf::ValuesConsumed(n);
    // The remaining line heads and the region's tail must fit after the values as well.
    std::size_t reserved =
        static_cast<std::size_t>(lines - line - 1) * lf::kLineBlockHeadSize + lf::kRegionTailSize;
    reader.CheckCount(values / 2, 2 * lf::kValueSize, reserved, countOffset, "line value count");
    PixelLine& runs = region.pixelsInRegion[static_cast<std::size_t>(line)];
    runs.reserve(static_cast<std::size_t>(values / 2));
    for (std::int64_t i = 0; i < values; i += 2) {
      int start = reader.NextInt("run start");
      int end = reader.NextInt("run end");
      runs.push_back(PixelRun{start, end});
    }
  }

  region.atlasIndex = reader.NextInt("atlas index");
  for (float& uv : region.atlasUvs)
    uv = reader.NextFloat("atlas coordinate");
  return region;
}

void ParseRegions(Reader& reader, LevelFileData& data) {
  std::size_t countOffset = reader.Offset();
  std::int32_t count = reader.NextInt("region count");
  reader.CheckCount(count, lf::kMinRegionSize, 0, countOffset, "region count");
  if (count > 0) data.regions.reserve(static_cast<std::size_t>(count));
  int maxAtlas = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    data.regions.push_back(ParseRegion(reader, k));
    maxAtlas = std::max(maxAtlas, data.regions.back().atlasIndex);
  }
  data.atlases = maxAtlas == INT32_MAX ? INT32_MAX : maxAtlas + 1;
}

}  // namespace

LevelFileData ParseLevelFileContents(std::string_view bytes) {
  Reader reader(bytes);
  LevelFileData data;
  data.imageWidth = reader.NextInt("image width");
  data.imageHeight = reader.NextInt("image height");
  ParseColors(reader, data);
  ParseRegions(reader, data);
  return data;
}

LevelFileParseResult TryParseLevelFile(std::string_view bytes) {
  LevelFileParseResult result;
  try {
    result.data = ParseLevelFileContents(bytes);
  } catch (const LevelFileFormatError& e) {
    result.errorOffset = e.Offset();
    result.error = e.what();
  }
  return result;
}

}  // namespace tintaro
