/*
 * Encodes RGBA frames into an animated WebP through libwebp's animation encoder. The constructor
 * checks settings and size before starting the encoder; when it fails, the encoder stays null and
 * `error_` holds the reason, which AddFrame and Finish look for first. `timestampMs_` carries the
 * running time from frame to frame. Finish deletes the encoder whether or not it succeeds, so a
 * writer yields one file at most.
 */
#include "platform/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

namespace tintaro::webp {

// Keeps the config next to the encoder because every added frame passes it again. The destructor
// covers a writer dropped without Finish.
struct AnimationWriter::Encoder {
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config{};
  ~Encoder() {
    if (encoder) WebPAnimEncoderDelete(encoder);
  }
};

AnimationWriter::AnimationWriter(int width, int height, const AnimationOptions& options)
    : encoder_(std::make_unique<Encoder>()), width_(width), height_(height) {
  WebPAnimEncoderOptions animation;
  if (!WebPAnimEncoderOptionsInit(&animation) || !WebPConfigInit(&encoder_->config)) {
    error_ = "the WebP library does not match its headers";
    return;
  }
  animation.anim_params.loop_count = options.loopCount;
  // Every frame is a full picture that changes in a few regions: let the encoder pick sub-frames.
  animation.allow_mixed = 0;
  encoder_->config.quality = options.quality;
  encoder_->config.method = options.method;
  if (!WebPValidateConfig(&encoder_->config)) {
    error_ = "invalid WebP settings";
    return;
  }
  if (width <= 0 || height <= 0 || width > 16383 || height > 16383) {
    error_ = "a WebP animation is 1 to 16383 pixels on each side, not " + std::to_string(width) +
             " x " + std::to_string(height);
    return;
  }
  encoder_->encoder = WebPAnimEncoderNew(width, height, &animation);
  if (!encoder_->encoder) error_ = "the WebP animation encoder could not start";
}

// Defaulted here because `encoder_` can only be deleted where Encoder is a complete type.
AnimationWriter::~AnimationWriter() = default;

bool AnimationWriter::AddFrame(const std::uint8_t* rgba, int durationMs) {
  if (!encoder_->encoder || !rgba) {
    if (error_.empty()) error_ = "no frame pixels";
    return false;
  }
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) {
    error_ = "the WebP library does not match its headers";
    return false;
  }
  // Set before the import, which allocates and fills the ARGB pixels or the YUV planes according
  // to this flag.
  picture.use_argb = 1;
  picture.width = width_;
  picture.height = height_;
  bool ok = WebPPictureImportRGBA(&picture, rgba, width_ * 4) != 0;
  ok = ok && WebPAnimEncoderAdd(encoder_->encoder, &picture, timestampMs_, &encoder_->config) != 0;
  if (!ok) error_ = WebPAnimEncoderGetError(encoder_->encoder);
  WebPPictureFree(&picture);
  if (!ok) return false;
  // The next frame's start. Durations 40, 0 and 100 give starts 0, 40 and 41 and an end of 141;
  // the minimum of 1 keeps timestamps rising. A refused frame does not move the clock.
  timestampMs_ += durationMs > 0 ? durationMs : 1;
  ++frames_;
  return true;
}

std::optional<std::string> AnimationWriter::Finish() {
  if (!encoder_->encoder) {
    if (error_.empty()) error_ = "the writer has ended";
    return std::nullopt;
  }
  // The end timestamp gives the last frame its duration.
  WebPData data;
  WebPDataInit(&data);
  const bool ok = WebPAnimEncoderAdd(encoder_->encoder, nullptr, timestampMs_, nullptr) != 0 &&
                  WebPAnimEncoderAssemble(encoder_->encoder, &data) != 0;
  if (!ok) error_ = WebPAnimEncoderGetError(encoder_->encoder);
  std::optional<std::string> file;
  // Copies the bytes out before WebPDataClear frees them.
  if (ok) file.emplace(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder_->encoder);
  // Null marks the writer as ended and keeps ~Encoder from deleting the encoder twice.
  encoder_->encoder = nullptr;
  return file;
}

}  // namespace tintaro::webp
