// Components that show one remote picture each: RandomImageLoader (one picture picked at random
// from a list of names), LoadTexture (a picture that is also saved as "02.png" in the private data
// folder) and LoadGifFromUrl (the first frame of a GIF, or any picture, as a still raw image).
// Every download is bounded (PictureLimits) and a refused picture is logged with its reason.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "content/picture_download.h"
#include "platform/scene.h"

namespace tintaro {

class Image;
class RawImage;
class Text;

class RandomImageLoader : public Component {
 public:
  Text* textComponent = nullptr;  // the file names, one per line
  Image* imageComponent = nullptr;
  std::string remoteDomain;
  std::vector<std::string> imageFileNames;
  PictureLimits limits;
  // Picks an index in 0..count-1; the default is uniform.
  std::function<int(int count)> pickIndex;

  // The address shown, once it is.
  const std::string& ShownAddress() const { return shown_; }

 protected:
  void Start() override;

 private:
  Routine Load();
  std::string shown_;
};

class LoadTexture : public Component {
 public:
  // The file the picture is saved to, under the private data folder.
  static constexpr const char* kSavedFileName = "02.png";

  std::string url;
  PictureLimits limits;

  bool Shown() const { return shown_; }

 protected:
  void Start() override;

 private:
  Routine Load();
  bool shown_ = false;
};

class LoadGifFromUrl : public Component {
 public:
  std::string url;
  // Null: the raw image on the same object.
  RawImage* rawImage = nullptr;
  PictureLimits limits{std::int64_t{8} << 20, {4096, 4096, std::int64_t{4096} * 4096}, true};

  bool Shown() const { return shown_; }

 protected:
  void Start() override;

 private:
  Routine Load();
  bool shown_ = false;
};

}  // namespace tintaro
