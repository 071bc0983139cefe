// The web download of a picture as a texture, for the components that show remote pictures:
// an http(s) address through the engine's shared HTTP client, or a file:// address of the local
// content folder read from disk. Whatever arrives is bounded before it costs memory: the bytes by
// the HTTP client's cap (or the file's size), the picture's size by its header before it is
// decoded; anything larger, damaged or of another format is refused with the reason. The bytes
// are read (a file) and decoded on a thread of their own. Main thread only; the download ends
// with the object (destroying it cancels the request, or lets a decode's result go).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/codec.h"
#include "platform/http.h"

namespace tintaro {

class Engine;
class Texture;

struct PictureLimits {
  std::int64_t maxBytes = std::int64_t{8} << 20;
  codec::ImageLimits pixels{4096, 4096, std::int64_t{4096} * 4096};
  // Also accept a GIF and take its first frame as a still picture.
  bool gifFirstFrame = false;
};

class PictureDownload {
 public:
  // Starts at once; the result arrives in a later frame (a file over the byte limit, or missing,
  // is refused at once).
  PictureDownload(Engine& engine, std::string url, PictureLimits limits = {});
  ~PictureDownload();
  PictureDownload(const PictureDownload&) = delete;
  PictureDownload& operator=(const PictureDownload&) = delete;

  const std::string& Url() const;
  bool IsDone() const;
  // The transfer itself failed (network, server status, a limit on the bytes); Error() says why.
  bool NetworkFailed() const;
  // Done with a texture. Done without one and without a network failure: the bytes arrived but
  // are no picture within the limits, and Error() says why.
  bool Succeeded() const;
  const std::string& Error() const;
  // The decoded picture; null unless Succeeded().
  std::shared_ptr<Texture> GetTexture() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// `domain` + `name` where `domain` may be relative to the content host ("images/"): then it is
// resolved against the content service's base address (a folder becomes a file:// address).
std::string ResolvePictureAddress(const std::string& contentBase, const std::string& domain);

}  // namespace tintaro
