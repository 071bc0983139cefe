// The content of one level file: picture size, palette and regions with their pixel runs and atlas
// placement. Filled by the level file parser on the background worker, handed to the main thread
// once the worker stopped, read-only afterwards.
//
// A parsed level keeps the file's bytes: each region's pixel runs are read in place from them, so a
// level costs about its file plus one small record per region. Regions built in memory (level
// maker, tests) hold their runs in the same encoding in a buffer of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "coloring/level_file_format.h"

namespace tintaro {

// An RGBA colour, four floats 0..1.
struct LevelColor {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;
  friend bool operator==(const LevelColor&, const LevelColor&) = default;
};

// An inclusive box in picture pixels (origin bottom-left, y upwards).
struct RegionBounds {
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;

  RegionBounds() = default;
  // The arguments go in the order (minX, minY, maxX, maxY).
  RegionBounds(int minX_, int minY_, int maxX_, int maxY_)
      : minX(minX_), maxX(maxX_), minY(minY_), maxY(maxY_) {}

  // Wrapping arithmetic: a damaged file may hold any bounds, and the width it was read with comes
  // back exactly.
  int Width() const { return Span(minX, maxX); }
  int Height() const { return Span(minY, maxY); }
  friend bool operator==(const RegionBounds&, const RegionBounds&) = default;

 private:
  static int Span(int min, int max) {
    return static_cast<int>(static_cast<unsigned>(max) - static_cast<unsigned>(min) + 1u);
  }
};

// One run of pixels along a line, [start, end], absolute picture coordinates, both inclusive.
using PixelRun = std::array<int, 2>;
// The runs of one line as a list, for building regions in memory.
using PixelLine = std::vector<PixelRun>;

// A forward iterator over values read in place from encoded bytes: Step::Read(at) is the value
// whose encoding starts at `at`, Step::Next(at) where the next one starts. Iterators compare by
// their position in the sequence, so an end needs no bytes.
template <typename Value, typename Step>
class InPlaceIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Value;

  InPlaceIterator() = default;
  InPlaceIterator(const unsigned char* at, std::size_t index) : at_(at), index_(index) {}
  Value operator*() const { return Step::Read(at_); }
  InPlaceIterator& operator++() {
    at_ = Step::Next(at_);
    ++index_;
    return *this;
  }
  InPlaceIterator operator++(int) {
    InPlaceIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const InPlaceIterator& a, const InPlaceIterator& b) {
    return a.index_ == b.index_;
  }

 private:
  const unsigned char* at_ = nullptr;
  std::size_t index_ = 0;
};

// The runs of one line, read in place from the level's encoded bytes (a pair of int32 per run).
class PixelRunSpan {
  struct RunStep;

 public:
  using Iterator = InPlaceIterator<PixelRun, RunStep>;
  using value_type = PixelRun;
  using iterator = Iterator;
  using const_iterator = Iterator;

  static constexpr std::size_t kRunSize = 2 * level_file::kValueSize;

  PixelRunSpan() = default;
  PixelRunSpan(const unsigned char* runs, std::size_t count) : runs_(runs), count_(count) {}
  PixelRunSpan(const PixelRunSpan&) = default;
  // A span is a view: assigning to one handed out by PixelLines would change nothing.
  PixelRunSpan& operator=(const PixelRunSpan&) & = default;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Run `i`; a run past the end reads as {0, -1}, which holds no pixel.
  PixelRun operator[](std::size_t i) const {
    if (i >= count_) return {0, -1};
    return RunStep::Read(runs_ + i * kRunSize);
  }
  Iterator begin() const { return Iterator(runs_, 0); }
  Iterator end() const { return Iterator(nullptr, count_); }
  PixelLine ToLine() const { return PixelLine(begin(), end()); }

  friend bool operator==(const PixelRunSpan& a, const PixelRunSpan& b);
  friend bool operator==(const PixelRunSpan& a, const PixelLine& b);

 private:
  struct RunStep {
    static PixelRun Read(const unsigned char* at) {
      return {level_file::LoadInt32(at), level_file::LoadInt32(at + level_file::kValueSize)};
    }
    static const unsigned char* Next(const unsigned char* at) { return at + kRunSize; }
  };

  const unsigned char* runs_ = nullptr;
  std::size_t count_ = 0;
};

// A region's lines of runs (one per column when pixelsByX, else one per row), in the level file's
// own encoding: per line an int32 value count N, then the values in (start, end) pairs. Line 0
// starts at the region's first line block; a table gives the byte offset from there of lines
// kStride, 2 kStride, ..., so a look-up walks at most kStride - 1 line heads, a region of at most
// kStride lines needs no table entry at all, and the table costs a small fraction of the runs.
//
// A parsed region's lines point into its level's storage (LevelFileData::storage): they are valid
// while that level, or a copy of it, lives. Lines built in memory (constructed from PixelLines,
// push_back) own their buffer and may be copied freely.
class PixelLines {
  struct LineStep;

 public:
  static constexpr std::uint32_t kStride = 16;

  using Iterator = InPlaceIterator<PixelRunSpan, LineStep>;
  using value_type = PixelRunSpan;
  using iterator = Iterator;
  using const_iterator = Iterator;

  PixelLines() = default;
  // Lines built in memory.
  PixelLines(std::initializer_list<PixelLine> lines) : PixelLines(std::vector<PixelLine>(lines)) {}
  PixelLines(const std::vector<PixelLine>& lines);  // NOLINT: a list of lines is its lines
  // Makes these lines read in place: `count` lines whose encoding starts at `lines` (line 0);
  // `lineTable[k - 1]` is the offset from there of line k kStride. The caller has checked that
  // every line lies inside the bytes.
  void SetInPlace(const unsigned char* lines, const std::uint32_t* lineTable, std::uint32_t count);

  PixelLines(const PixelLines& other);
  PixelLines(PixelLines&& other) noexcept;
  PixelLines& operator=(const PixelLines& other);
  PixelLines& operator=(PixelLines&& other) noexcept;
  ~PixelLines();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Line `i`; a line past the end has no runs.
  PixelRunSpan operator[](std::size_t i) const {
    if (i >= count_) return {};
    const unsigned char* at = i < kStride ? bytes_ : bytes_ + lineTable_[i / kStride - 1];
    for (std::size_t k = i % kStride; k > 0; --k)
      at = NextLine(at);
    return SpanAt(at);
  }
  Iterator begin() const { return count_ ? Iterator(bytes_, 0) : Iterator(); }
  Iterator end() const { return Iterator(nullptr, count_); }

  // Appends a line (builders). In-place lines are copied into a buffer of their own first.
  void push_back(const PixelLine& line);
  std::vector<PixelLine> ToLines() const;
  // Whether the lines own their buffer (built in memory) rather than pointing into a level.
  bool OwnsBuffer() const { return owned_ != nullptr; }

  friend bool operator==(const PixelLines& a, const PixelLines& b);
  friend bool operator==(const PixelLines& a, const std::vector<PixelLine>& b);

 private:
  static std::size_t RunCount(std::int32_t n) {
    return static_cast<std::size_t>(level_file::ValuesConsumed(n) / 2);
  }
  static PixelRunSpan SpanAt(const unsigned char* at) {
    return {at + level_file::kValueSize, RunCount(level_file::LoadInt32(at))};
  }
  static const unsigned char* NextLine(const unsigned char* at) {
    return at + level_file::kLineBlockHeadSize +
           RunCount(level_file::LoadInt32(at)) * PixelRunSpan::kRunSize;
  }
  struct LineStep {
    static PixelRunSpan Read(const unsigned char* at) { return SpanAt(at); }
    static const unsigned char* Next(const unsigned char* at) { return NextLine(at); }
  };
  struct Owned;
  void Release();
  Owned& Own();

  const unsigned char* bytes_ = nullptr;
  const std::uint32_t* lineTable_ = nullptr;
  std::uint32_t count_ = 0;
  // Lines built in memory: the buffer bytes_ and lineTable_ point into; null for in-place lines.
  Owned* owned_ = nullptr;
};

struct Region {
  int id = 0;          // position in LevelFileData::regions
  int colorIndex = 0;  // palette index; negative: never coloured, never counts for completion
  RegionBounds bounds;
  int numberX = 0;
  int numberY = 0;
  int numberSize = 0;
  // True when runs are stored per column (entry i is x = minX + i), false per row (y = minY + i).
  bool pixelsByX = false;
  PixelLines pixelsInRegion;
  int atlasIndex = 0;
  // u at minX, v at minY, u at maxX, v at maxY.
  std::array<float, 4> atlasUvs{};

  friend bool operator==(const Region&, const Region&) = default;
};

struct LevelFileData {
  int imageWidth = 0;
  int imageHeight = 0;
  std::vector<LevelColor> colors;
  std::vector<Region> regions;
  int atlases = 1;  // 1 + the largest atlasIndex (taken as at least 0)
  // What parsed regions read their runs from (the file's bytes and the line table); shared by
  // copies, never changed. Empty for a level built in memory.
  std::shared_ptr<const void> storage;

  // Equal content; where the runs live does not matter.
  friend bool operator==(const LevelFileData& a, const LevelFileData& b) {
    return a.imageWidth == b.imageWidth && a.imageHeight == b.imageHeight && a.colors == b.colors &&
           a.regions == b.regions && a.atlases == b.atlases;
  }
};

}  // namespace tintaro
