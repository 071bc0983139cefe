/*
 * Builds a tiny PNG whose header can claim any size while its image data stays the same few bytes.
 * PngClaiming joins the signature and three chunks; Chunk frames each one with a length and a
 * checksum, so a decoder has no reason to reject the picture before it looks at the claimed size.
 */
#include "hostile_pictures.h"

namespace tintaro::testing {
namespace {

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended, which would
    // disturb the upper bits of the checksum.
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  // PNG stores the complement of the running value.
  return ~crc;
}

std::string BigEndian(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
  return s;
}

std::string Chunk(const std::string& type, const std::string& data) {
  // The length counts the data alone, while the checksum covers the type and the data.
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian(Crc32(type + data));
}

}  // namespace

std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
  // 8-bit greyscale; the image data is one filtered row of one pixel in a stored zlib block.
  const std::string header = BigEndian(width) + BigEndian(height) + std::string("\x08\0\0\0\0", 5);
  // The explicit length is needed because the literal contains zero bytes; without it the string
  // would end at the first one.
  const std::string pixels("\x78\x01\x01\x02\x00\xfd\xff\x00\x80\x00\x82\x00\x81", 13);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", pixels) +
         Chunk("IEND", "");
}

}  // namespace tintaro::testing
