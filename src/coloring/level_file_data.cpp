/*
 * Keeps a region's pixel lines in encoded form, either viewed in memory owned elsewhere or held in
 * its own buffers. Readers go through the same pointers and count in both cases; owned_ tells
 * which case applies. Appending to viewed lines first copies them into own buffers. Equality
 * compares the runs, so the kind of storage makes no difference.
 */
#include "coloring/level_file_data.h"

#include <algorithm>
#include <cstring>

namespace tintaro {

namespace lf = level_file;

// Sizes are compared first because std::equal takes the second range's length on trust.
bool operator==(const PixelRunSpan& a, const PixelRunSpan& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const PixelRunSpan& a, const PixelLine& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The encoded lines and their table, growing as lines are appended.
struct PixelLines::Owned {
  // The lines back to back, each a head followed by its runs.
  std::vector<unsigned char> bytes;
  std::vector<std::uint32_t> table;
};

PixelLines::PixelLines(const std::vector<PixelLine>& lines) {
  for (const PixelLine& line : lines)
    push_back(line);
}

// Nothing is copied: both arrays must outlive this object and any copies that still view them.
void PixelLines::SetInPlace(const unsigned char* lines, const std::uint32_t* lineTable,
                            std::uint32_t count) {
  if (owned_) Release();
  bytes_ = count ? lines : nullptr;
  lineTable_ = count ? lineTable : nullptr;
  count_ = count;
}

PixelLines::PixelLines(const PixelLines& other) {
  *this = other;
}

PixelLines::PixelLines(PixelLines&& other) noexcept
    : bytes_(other.bytes_),
      lineTable_(other.lineTable_),
      count_(other.count_),
      owned_(other.owned_) {
  // The source is emptied so that the buffers have one owner and are deleted once.
  other.bytes_ = nullptr;
  other.lineTable_ = nullptr;
  other.count_ = 0;
  other.owned_ = nullptr;
}

PixelLines& PixelLines::operator=(const PixelLines& other) {
  // Without this test, Release would destroy the very lines about to be copied.
  if (this == &other) return *this;
  Release();
  // A copy of in-place lines views the same memory.
  if (!other.owned_) {
    bytes_ = other.bytes_;
    lineTable_ = other.lineTable_;
    count_ = other.count_;
    return *this;
  }
  // Own buffers are duplicated, and the pointers must then aim at the new vectors, not the
  // source's.
  owned_ = new Owned(*other.owned_);
  bytes_ = owned_->bytes.data();
  lineTable_ = owned_->table.data();
  count_ = other.count_;
  return *this;
}

PixelLines& PixelLines::operator=(PixelLines&& other) noexcept {
  if (this == &other) return *this;
  Release();
  bytes_ = other.bytes_;
  lineTable_ = other.lineTable_;
  count_ = other.count_;
  owned_ = other.owned_;
  other.bytes_ = nullptr;
  other.lineTable_ = nullptr;
  other.count_ = 0;
  other.owned_ = nullptr;
  return *this;
}

PixelLines::~PixelLines() {
  Release();
}

void PixelLines::Release() {
  // In-place lines have a null owned_, so their memory is left alone.
  delete owned_;
  owned_ = nullptr;
  bytes_ = nullptr;
  lineTable_ = nullptr;
  count_ = 0;
}

PixelLines::Owned& PixelLines::Own() {
  if (owned_) return *owned_;
  // In-place lines are copied over first.
  const std::vector<PixelLine> lines = ToLines();
  Release();
  // Must be set before the loop: push_back calls Own again, which then returns at once instead of
  // recursing.
  owned_ = new Owned;
  for (const PixelLine& line : lines)
    push_back(line);
  return *owned_;
}

void PixelLines::push_back(const PixelLine& line) {
  Owned& owned = Own();
  if (count_ > 0 && count_ % kStride == 0)
    owned.table.push_back(static_cast<std::uint32_t>(owned.bytes.size()));
  const std::size_t at = owned.bytes.size();
  owned.bytes.resize(at + lf::kLineBlockHeadSize + line.size() * PixelRunSpan::kRunSize);
  unsigned char* out = owned.bytes.data() + at;
  // The head counts values, not runs: three runs store 6.
  lf::StoreInt32(out, static_cast<std::int32_t>(line.size() * 2));
  out += lf::kLineBlockHeadSize;
  for (const PixelRun& run : line) {
    lf::StoreInt32(out, run[0]);
    lf::StoreInt32(out + lf::kValueSize, run[1]);
    out += PixelRunSpan::kRunSize;
  }
  ++count_;
  // Growth may have moved either vector's storage, so the read pointers are refreshed after each
  // append.
  bytes_ = owned.bytes.data();
  lineTable_ = owned.table.data();
}

std::vector<PixelLine> PixelLines::ToLines() const {
  std::vector<PixelLine> lines;
  lines.reserve(count_);
  for (PixelRunSpan runs : *this)
    lines.push_back(runs.ToLine());
  return lines;
}

bool operator==(const PixelLines& a, const PixelLines& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const PixelLines& a, const std::vector<PixelLine>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const PixelRunSpan& x, const PixelLine& y) { return x == y; });
}

}  // namespace tintaro
