// Pictures a hostile content host could send, made byte by byte (no codec needed), for the tests
// that check such pictures are refused before they cost memory.
#pragma once

#include <cstdint>
#include <string>

namespace tintaro::testing {

// A well-formed PNG of a few dozen bytes (valid checksums, one grey pixel of data) whose header
// claims `width` x `height`.
std::string PngClaiming(std::uint32_t width, std::uint32_t height);

}  // namespace tintaro::testing
