// An animated WebP encoder for the time-lapse of a finished picture: frames of one size are added
// one by one, then the file is assembled. Touches no renderer: any thread, one writer per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tintaro::webp {

struct AnimationOptions {
  // 0..100; lossy pictures of flat colours stay crisp from about 80.
  float quality = 82;
  // 0 (fastest) .. 6 (smallest).
  int method = 2;
  int loopCount = 0;  // 0: forever
};

class AnimationWriter {
 public:
  AnimationWriter(int width, int height, const AnimationOptions& options = {});
  ~AnimationWriter();
  AnimationWriter(const AnimationWriter&) = delete;
  AnimationWriter& operator=(const AnimationWriter&) = delete;

  // Adds a frame of RGBA pixels (rows top to bottom, width * 4 bytes each) shown for
  // `durationMs`. False (with the reason in Error()) when the encoder refuses it.
  bool AddFrame(const std::uint8_t* rgba, int durationMs);
  // The whole file image, or none (with the reason in Error()). Ends the writer.
  std::optional<std::string> Finish();
  int Frames() const { return frames_; }
  const std::string& Error() const { return error_; }

 private:
  struct Encoder;
  std::unique_ptr<Encoder> encoder_;
  int width_, height_;
  int frames_ = 0;
  int timestampMs_ = 0;
  std::string error_;
};

}  // namespace tintaro::webp
