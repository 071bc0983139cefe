// The time-lapse of a picture: its line art filling region by region in the order the player
// filled them, drawn in software from the regions' pixel runs at a chosen size (two by two samples
// a pixel, so thin outlines stay visible when the picture is scaled down). No renderer and no
// scene: any thread, as long as the level file data it was made from stays loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintaro {

struct LevelFileData;

class TimeLapse {
 public:
  // `order`: region ids in fill order. Ids outside the level, repeats and never-coloured regions
  // are skipped. `longSide`: the output's longer side in pixels (the picture's aspect is kept).
  TimeLapse(const LevelFileData& file, const std::vector<int>& order, int longSide);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t Fills() const { return fillCount_; }

  // The picture after `fills` fills (RGBA, rows from the top): the regions before floor(fills)
  // in their colours, the next one blended in by the fraction, the rest white, lines dark.
  void Render(double fills, std::uint8_t* rgba) const;

 private:
  static constexpr int kSamples = 2;  // per axis

  int width_ = 0, height_ = 0;
  std::size_t fillCount_ = 0;
  // Per sample (kSamples x kSamples per pixel, row by row): 0 for line, else 1 + region position.
  std::vector<std::uint32_t> samples_;
  // Per region position: its place in the fill order (fillCount_ when never filled).
  std::vector<std::uint32_t> fillStep_;
  std::vector<std::uint8_t> colors_;  // per region position, RGB
};

// How the replay moves: `frames` frames from the line art (0 fills) to the finished picture
// (`fills`), eased so the first and last fills are not rushed. Frame k's value for Render().
std::vector<double> TimeLapsePlan(std::size_t fills, int frames);

}  // namespace tintaro
