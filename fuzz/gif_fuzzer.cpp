// Feeds arbitrary bytes to the GIF first-frame decoder (the header walk that sizes the frame, then
// SDL2_image), as pictures from the network arrive: nothing larger than the limits may be decoded,
// and nothing may crash or allocate beyond them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tintaro::codec::ImageLimits limits{256, 256, 256 * 256};
  std::optional<tintaro::codec::ImageSize> stated = tintaro::codec::ReadGifSize(bytes);
  std::string error;
  std::optional<tintaro::PixelBuffer> pixels =
      tintaro::codec::DecodeGifFirstFrame(bytes, &error, limits);
  if (pixels) {
    if (!stated || pixels->width > 256 || pixels->height > 256 || pixels->width > stated->width ||
        pixels->height > stated->height ||
        pixels->rgba.size() != static_cast<std::size_t>(pixels->width) * pixels->height * 4)
      __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
