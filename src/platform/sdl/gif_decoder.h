// The GIF first-frame decoder behind codec::DecodeGifFirstFrame (our own, not SDL2_image's).
// Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/codec.h"

namespace tintaro::codec::gif {

// The first frame on its logical screen (clear where the frame does not reach), RGBA. The caller
// has checked ReadGifSize against its limits; damaged data yields nothing with the reason.
std::optional<PixelBuffer> DecodeFirstFrame(std::string_view bytes, std::string* error);

}  // namespace tintaro::codec::gif
