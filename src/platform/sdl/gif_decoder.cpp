// The first frame of a GIF, decoded here rather than by SDL2_image: its GIF loader frees memory it
// did not allocate on some damaged frames (found by fuzz/gif_fuzzer.cpp), and pictures from the
// network must never reach such a path. Only what a still picture needs: the colour tables, the
// transparency of the first graphic control extension, LZW, interlacing.
#include "platform/sdl/gif_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tintaro::codec {

namespace {

int LittleEndian16(const unsigned char* p) {
  return p[0] | p[1] << 8;
}

struct FirstFrame {
  int screenWidth = 0, screenHeight = 0;
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int transparent = -1;
  const unsigned char* palette = nullptr;  // RGB triples
  int paletteSize = 0;
  std::size_t data = 0;  // the LZW minimum code size byte, then the data sub-blocks
};

// Walks the header and the blocks before the first image; none when they are damaged.
std::optional<FirstFrame> ParseFirstFrame(std::string_view bytes) {
  if (!IsGif(bytes) || bytes.size() < 13) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  FirstFrame frame;
  frame.screenWidth = LittleEndian16(p + 6);
  frame.screenHeight = LittleEndian16(p + 8);
  std::size_t i = 13;
  if (p[10] & 0x80) {
    frame.paletteSize = 1 << ((p[10] & 7) + 1);
    frame.palette = p + i;
    i += 3u * frame.paletteSize;
  }
  while (i < bytes.size()) {
    if (p[i] == 0x2C) {
      if (i + 10 > bytes.size()) return std::nullopt;
      frame.left = LittleEndian16(p + i + 1);
      frame.top = LittleEndian16(p + i + 3);
      frame.width = LittleEndian16(p + i + 5);
      frame.height = LittleEndian16(p + i + 7);
      const unsigned char packed = p[i + 9];
      frame.interlaced = packed & 0x40;
      i += 10;
      if (packed & 0x80) {
        frame.paletteSize = 1 << ((packed & 7) + 1);
        frame.palette = p + i;
        i += 3u * frame.paletteSize;
      }
      if (i >= bytes.size()) return std::nullopt;
      frame.data = i;
      return frame;
    }
    if (p[i] != 0x21 || i + 2 >= bytes.size()) return std::nullopt;  // the trailer, or damage
    const unsigned char label = p[i + 1];
    i += 2;
    // The graphic control extension: packed flags, delay, transparent index.
    if (label == 0xF9 && i + 4 < bytes.size() && p[i] >= 4 && (p[i + 1] & 1))
      frame.transparent = p[i + 4];
    while (i < bytes.size() && p[i] != 0)
      i += 1 + p[i];
    ++i;
  }
  return std::nullopt;
}

// The picture: the logical screen, or the frame itself when the screen states no size.
ImageSize CanvasSize(const FirstFrame& frame) {
  if (frame.screenWidth > 0 && frame.screenHeight > 0)
    return {frame.screenWidth, frame.screenHeight};
  return {frame.width, frame.height};
}

// Reads LSB-first codes from the data sub-blocks.
class CodeReader {
 public:
  CodeReader(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  // -1 at the end of the data.
  int Read(int bits) {
    while (count_ < bits) {
      if (left_ == 0) {
        if (at_ >= bytes_.size()) return -1;
        left_ = static_cast<unsigned char>(bytes_[at_++]);
        if (left_ == 0) {
          at_ = bytes_.size();  // the block terminator
          return -1;
        }
      }
      if (at_ >= bytes_.size()) return -1;
      buffer_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_++])) << count_;
      count_ += 8;
      --left_;
    }
    const int code = static_cast<int>(buffer_ & ((1u << bits) - 1));
    buffer_ >>= bits;
    count_ -= bits;
    return code;
  }

 private:
  std::string_view bytes_;
  std::size_t at_;
  int left_ = 0;  // bytes left in the current sub-block
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

// LZW-decodes up to `out.size()` colour indices; the number written.
std::size_t DecodeIndices(std::string_view bytes, std::size_t at, int minCodeSize,
                          std::vector<std::uint8_t>& out) {
  constexpr int kMaxCodes = 4096;
  std::array<std::uint16_t, kMaxCodes> prefix{};
  std::array<std::uint8_t, kMaxCodes> suffix{};
  std::array<std::uint8_t, kMaxCodes + 1> stack{};
  const int clear = 1 << minCodeSize, end = clear + 1;
  for (int c = 0; c < clear; ++c)
    suffix[c] = static_cast<std::uint8_t>(c);
  int codeSize = minCodeSize + 1, next = clear + 2, old = -1;
  std::uint8_t first = 0;
  std::size_t written = 0;
  CodeReader reader(bytes, at);
  while (written < out.size()) {
    int code = reader.Read(codeSize);
    if (code < 0 || code == end) break;
    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      old = -1;
      continue;
    }
    if (old < 0) {
      if (code >= clear) break;  // a first code must be a root
      first = suffix[code];
      out[written++] = first;
      old = code;
      continue;
    }
    const int incoming = code;
    int depth = 0;
    if (code >= next) {
      if (code > next) break;  // a code not yet defined: damaged
      stack[depth++] = first;
      code = old;
    }
    while (code >= clear) {
      stack[depth++] = suffix[code];
      code = prefix[code];
    }
    first = suffix[code];
    stack[depth++] = first;
    while (depth > 0 && written < out.size())
      out[written++] = stack[--depth];
    if (next < kMaxCodes) {
      prefix[next] = static_cast<std::uint16_t>(old);
      suffix[next] = first;
      ++next;
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    old = incoming;
  }
  return written;
}

}  // namespace

bool IsGif(std::string_view bytes) {
  return bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a");
}

std::optional<ImageSize> ReadGifSize(std::string_view bytes) {
  std::optional<FirstFrame> frame = ParseFirstFrame(bytes);
  if (!frame) return std::nullopt;
  const ImageSize canvas = CanvasSize(*frame);
  return ImageSize{std::max(canvas.width, frame->width), std::max(canvas.height, frame->height)};
}

namespace gif {

std::optional<PixelBuffer> DecodeFirstFrame(std::string_view bytes, std::string* error) {
  auto fail = [error](const char* reason) -> std::optional<PixelBuffer> {
    if (error) *error = std::string("damaged GIF: ") + reason;
    return std::nullopt;
  };
  std::optional<FirstFrame> frame = ParseFirstFrame(bytes);
  if (!frame) return fail("no frame");
  if (!frame->palette || frame->palette + 3 * frame->paletteSize >
                             reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size())
    return fail("no colour table");
  const int minCodeSize = static_cast<unsigned char>(bytes[frame->data]);
  if (minCodeSize < 1 || minCodeSize > 8) return fail("bad code size");
  if (frame->width <= 0 || frame->height <= 0) return fail("an empty frame");
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(frame->width) * frame->height, 0);
  const std::size_t decoded = DecodeIndices(bytes, frame->data + 1, minCodeSize, indices);
  if (decoded == 0) return fail("no picture data");

  const ImageSize canvas = CanvasSize(*frame);
  PixelBuffer out;
  out.width = canvas.width;
  out.height = canvas.height;
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);  // transparent
  // Rows in the order they are stored: interlaced pictures in four passes.
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(frame->height));
  if (frame->interlaced) {
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < frame->height; y += step)
        rows.push_back(y);
  } else {
    for (int y = 0; y < frame->height; ++y)
      rows.push_back(y);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int y = frame->top + rows[r];
    if (y >= out.height) continue;
    for (int x = 0; x < frame->width; ++x) {
      const std::size_t n =
          r * static_cast<std::size_t>(frame->width) + static_cast<std::size_t>(x);
      const int px = frame->left + x;
      if (n >= decoded || px >= out.width) continue;  // a cut-off frame keeps the rest clear
      const int index = indices[n];
      if (index == frame->transparent || index >= frame->paletteSize) continue;
      std::uint8_t* pixel =
          &out.rgba[(static_cast<std::size_t>(y) * out.width + static_cast<std::size_t>(px)) * 4];
      std::memcpy(pixel, frame->palette + 3 * index, 3);
      pixel[3] = 255;
    }
  }
  return out;
}

}  // namespace gif

}  // namespace tintaro::codec
