#include "coloring/level_file_parser.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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

// The checked walk over the whole file, storing nothing: it finds the first value the file lacks
// and throws the format error for it. Runs only for a file the fast parse refused, so that the
// error names the field and the byte where the file went wrong.
[[noreturn]] void ExplainDamage(std::string_view bytes, std::size_t fastOffset) {
  Reader reader(bytes);
  reader.NextInt("image width");
  reader.NextInt("image height");
  std::size_t countOffset = reader.Offset();
  std::int32_t colors = reader.NextInt("colour count");
  // The region count follows the colours.
  reader.CheckCount(colors, lf::kColorEntrySize, lf::kRegionCountSize, countOffset, "colour count");
  for (std::int32_t i = 0; i < colors; ++i) {
    reader.NextInt("red component");
    reader.NextInt("green component");
    reader.NextInt("blue component");
  }
  countOffset = reader.Offset();
  std::int32_t regions = reader.NextInt("region count");
  reader.CheckCount(regions, lf::kMinRegionSize, 0, countOffset, "region count");
  for (std::int32_t k = 0; k < regions; ++k) {
    reader.NextInt("region colour index");
    reader.NextInt("region min x");
    reader.NextInt("region min y");
    std::size_t widthOffset = reader.Offset();
    std::int32_t width = reader.NextInt("region width");
    std::int32_t height = reader.NextInt("region height");
    reader.NextInt("region number x");
    reader.NextInt("region number y");
    reader.NextInt("region number size");
    const bool byX = lf::PixelsByX(width, height);
    std::int32_t lines = lf::LineBlockCount(width, height);
    std::size_t linesOffset = byX ? widthOffset : widthOffset + lf::kValueSize;
    reader.CheckCount(lines, lf::kLineBlockHeadSize, lf::kRegionTailSize, linesOffset,
                      byX ? "column count (width)" : "row count (height)");
    for (std::int32_t line = 0; line < lines; ++line) {
      std::size_t valuesOffset = reader.Offset();
      std::int64_t values = lf::ValuesConsumed(reader.NextInt("line value count"));
      // The remaining line heads and the region's tail must fit after the values as well.
      std::size_t reserved =
          static_cast<std::size_t>(lines - line - 1) * lf::kLineBlockHeadSize + lf::kRegionTailSize;
      reader.CheckCount(values / 2, 2 * lf::kValueSize, reserved, valuesOffset, "line value count");
      for (std::int64_t i = 0; i < values; i += 2) {
        reader.NextInt("run start");
        reader.NextInt("run end");
      }
    }
    reader.NextInt("atlas index");
    for (int i = 0; i < 4; ++i)
      reader.NextFloat("atlas coordinate");
  }
  // The fast parse and this walk refuse the same files; should they ever differ, still fail.
  reader.Fail(fastOffset, "the file ends before a value its counts announce");
}

// What parsed regions read in place: the file's bytes and the table of every kStride-th line's
// offset from its region's first line.
struct InPlaceStorage {
  std::shared_ptr<const std::string> file;
  // In blocks that never move once regions point into them; a region's entries lie in one block.
  std::vector<std::unique_ptr<std::uint32_t[]>> lineTables;
};

// Entries per line table block: 64 KiB, so a level wastes at most about that much.
constexpr std::size_t kLineTableBlock = 16384;

// The parse proper. Every count is checked against the bytes that remain, as the walk above
// does, but in one comparison per value read where possible: a region's head and tail at once,
// each line's values against the least the rest of the region still needs. A refused file goes
// to ExplainDamage for its error.
LevelFileData ParseInPlace(std::shared_ptr<const std::string> file) {
  const std::string_view bytes = file ? std::string_view(*file) : std::string_view();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // Line offsets are 32 bits; the content service bounds level files far below that.
  if (size > UINT32_MAX)
    Reader(bytes).Fail(0, "file of " + std::to_string(size) + " bytes is too large");

  LevelFileData level;
  std::size_t cursor = 0;
  const auto refuse = [&]() { ExplainDamage(bytes, cursor); };
  const auto next = [&]() {
    std::int32_t v = lf::LoadInt32(data + cursor);
    cursor += lf::kValueSize;
    return v;
  };

  if (size < lf::kHeaderSize) refuse();
  level.imageWidth = next();
  level.imageHeight = next();
  const std::int32_t colors = next();
  if (colors > 0) {
    const std::size_t remaining = size - cursor;
    const std::size_t room =
        remaining > lf::kRegionCountSize ? remaining - lf::kRegionCountSize : 0;
    if (static_cast<std::uint64_t>(colors) > room / lf::kColorEntrySize) refuse();
    level.colors.resize(static_cast<std::size_t>(colors));
    for (LevelColor& color : level.colors) {
      color.r = static_cast<float>(next()) / lf::kColorScale;
      color.g = static_cast<float>(next()) / lf::kColorScale;
      color.b = static_cast<float>(next()) / lf::kColorScale;
      color.a = 1.0f;
    }
  }
  if (size - cursor < lf::kRegionCountSize) refuse();
  const std::int32_t regions = next();
  if (regions > 0 && static_cast<std::uint64_t>(regions) > (size - cursor) / lf::kMinRegionSize)
    refuse();

  auto storage = std::make_shared<InPlaceStorage>();
  storage->file = std::move(file);
  const std::size_t regionCount = regions > 0 ? static_cast<std::size_t>(regions) : 0;
  std::uint32_t* table = nullptr;
  std::size_t tableUsed = 0;
  std::size_t tableSize = 0;

  level.regions.resize(regionCount);
  int maxAtlas = 0;
  for (std::size_t k = 0; k < regionCount; ++k) {
    Region& region = level.regions[k];
    if (size - cursor < lf::kMinRegionSize) refuse();
    const unsigned char* head = data + cursor;
    region.id = static_cast<int>(k);
    region.colorIndex = lf::LoadInt32(head + lf::kRegionColorIndexOffset);
    const std::int32_t minX = lf::LoadInt32(head + lf::kRegionMinXOffset);
    const std::int32_t minY = lf::LoadInt32(head + lf::kRegionMinYOffset);
    const std::int32_t width = lf::LoadInt32(head + lf::kRegionWidthOffset);
    const std::int32_t height = lf::LoadInt32(head + lf::kRegionHeightOffset);
    region.bounds = RegionBounds(minX, minY, WrapAdd(minX, WrapAdd(width, -1)),
                                 WrapAdd(minY, WrapAdd(height, -1)));
    region.numberX = lf::LoadInt32(head + lf::kRegionNumberXOffset);
    region.numberY = lf::LoadInt32(head + lf::kRegionNumberYOffset);
    region.numberSize = lf::LoadInt32(head + lf::kRegionNumberSizeOffset);
    region.pixelsByX = lf::PixelsByX(width, height);
    cursor += lf::kRegionLinesOffset;

    const std::int32_t lines = lf::LineBlockCount(width, height);
    if (lines > 0) {
      // The line heads and the tail, at the least.
      if (static_cast<std::uint64_t>(lines) >
          (size - cursor - lf::kRegionTailSize) / lf::kLineBlockHeadSize)
        refuse();
      std::uint64_t need =
          cursor + static_cast<std::uint64_t>(lines) * lf::kLineBlockHeadSize + lf::kRegionTailSize;
      // One entry for every kStride-th line after the first. The lines were checked to fit, so a
      // block costs at most a sixteenth of the file's bytes.
      const std::size_t entries = static_cast<std::size_t>(lines - 1) / PixelLines::kStride;
      if (tableUsed + entries > tableSize) {
        tableSize = std::max(kLineTableBlock, entries);
        storage->lineTables.emplace_back(new std::uint32_t[tableSize]);
        table = storage->lineTables.back().get();
        tableUsed = 0;
      }
      const std::uint32_t* regionTable = table + tableUsed;
      const std::size_t firstLine = cursor;
      for (std::int32_t line = 0; line < lines; ++line) {
        if (line > 0 && static_cast<std::uint32_t>(line) % PixelLines::kStride == 0)
          table[tableUsed++] = static_cast<std::uint32_t>(cursor - firstLine);
        const std::int32_t n = lf::LoadInt32(data + cursor);
        // Most lines hold one run; the branch lets the next line's read start before this one's
        // count arrives.
        if (n == 2) {
          need += PixelRunSpan::kRunSize;
          if (need > size) refuse();
          cursor += lf::kLineBlockHeadSize + PixelRunSpan::kRunSize;
          continue;
        }
        const std::uint64_t values = static_cast<std::uint64_t>(lf::ValuesConsumed(n));
        need += values * lf::kValueSize;
        if (need > size) refuse();
        cursor += lf::kLineBlockHeadSize + values * lf::kValueSize;
      }
      region.pixelsInRegion.SetInPlace(data + firstLine, regionTable,
                                       static_cast<std::uint32_t>(lines));
    }

    const unsigned char* tail = data + cursor;
    region.atlasIndex = lf::LoadInt32(tail);
    for (std::size_t i = 0; i < 4; ++i)
      region.atlasUvs[i] = lf::LoadFloat32(tail + lf::kValueSize * (i + 1));
    cursor += lf::kRegionTailSize;
    maxAtlas = std::max(maxAtlas, region.atlasIndex);
  }
  level.atlases = maxAtlas == INT32_MAX ? INT32_MAX : maxAtlas + 1;
  level.storage = std::move(storage);
  return level;
}

}  // namespace

LevelFileData ParseLevelFileContents(std::shared_ptr<const std::string> bytes) {
  return ParseInPlace(std::move(bytes));
}

LevelFileData ParseLevelFileContents(std::string_view bytes) {
  return ParseInPlace(std::make_shared<const std::string>(bytes));
}

namespace {

template <typename Bytes>
LevelFileParseResult TryParse(Bytes&& bytes) {
  LevelFileParseResult result;
  try {
    result.data = ParseLevelFileContents(std::forward<Bytes>(bytes));
  } catch (const LevelFileFormatError& e) {
    result.errorOffset = e.Offset();
    result.error = e.what();
  }
  return result;
}

}  // namespace

LevelFileParseResult TryParseLevelFile(std::string_view bytes) {
  return TryParse(bytes);
}

LevelFileParseResult TryParseLevelFile(std::shared_ptr<const std::string> bytes) {
  return TryParse(std::move(bytes));
}

}  // namespace tintaro
