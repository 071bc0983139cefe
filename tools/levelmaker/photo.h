// The photo converter: turns a photo or painting (JPEG or PNG) into a colour-by-number picture:
// smoothing, colour quantisation by k-means in CIELAB, a majority filter against speckles,
// merging of areas too small to tap into their most similar neighbour down to a target number
// of regions, then the level maker's outlines and number placement. Deterministic for the same
// input and options. Any thread; `progress` is called on the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "level_maker.h"
#include "raster.h"

namespace tintaro::levelmaker {

struct PhotoOptions {
  // Longest side of the level in pixels.
  int size = 1536;
  // Number of colours of the palette (k of the k-means).
  int colors = 24;
  // At most this many regions (0: as many as the tappable size allows).
  int regions = 600;
  // Passes of the smoothing blur before quantising, and of the majority filter after.
  int smoothing = 2;
  // Outline width as a fraction of the picture width.
  double outlineFraction = 0.0025;
  // When set and true, the conversion stops at its next step and fails with kPhotoCancelled.
  const std::atomic<bool>* cancel = nullptr;
};

inline constexpr const char* kPhotoCancelled = "cancelled";

// Input bounds: larger files or pictures are refused before they are decoded in full.
inline constexpr size_t kMaxPhotoFileBytes = 64u << 20;
inline constexpr long long kMaxPhotoPixels = 50'000'000;
inline constexpr int kMaxPhotoSide = 16384;

// Why a photo was not decoded, for callers that explain it to a person.
enum class PhotoRefusal { None, Unreadable, FileTooLarge, NotAnImage, TooManyPixels, Damaged };

// Decodes JPEG or PNG bytes (by their first bytes), refusing pictures over the bounds by their
// header, before the pixels are decoded. `refusal` (may be null) says why it failed.
bool DecodePhoto(const std::vector<std::uint8_t>& bytes, RgbaImage& out, std::string& error,
                 PhotoRefusal* refusal = nullptr);
// The same from a file, refusing files over kMaxPhotoFileBytes before reading them.
bool LoadPhotoFile(const std::string& path, RgbaImage& out, std::string& error,
                   PhotoRefusal* refusal = nullptr);

// Makes the level. `progress` (may be empty) gets a fraction 0..1 at each step.
bool MakePhotoLevel(const RgbaImage& photo, const PhotoOptions& options, MadeLevel& out,
                    std::string& error, const std::function<void(double)>& progress = {});

// The quantised, smoothed picture alone (flat colours, no outlines), for inspection and tests.
RgbaImage QuantisePhoto(const RgbaImage& photo, const PhotoOptions& options);

}  // namespace tintaro::levelmaker
