/*
 * Gives each component one routine that starts a bounded PictureDownload, checks it once per frame
 * and, on success, hands the texture to an image element. A failure is logged and leaves the
 * element as it was. The download is a local of the routine, so it lasts no longer than the
 * routine does.
 */
#include "content/remote_pictures.h"

#include <random>

#include "content/remote_image_manager.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tintaro {

// RandomImageLoader.

void RandomImageLoader::Start() {
  StartRoutine(Load());
}

Routine RandomImageLoader::Load() {
  if (!textComponent || !imageComponent) {
    Log::Error("[RandomImageLoader] The text or the image element is not set.");
    co_return;
  }
  imageFileNames.clear();
  const std::string& text = textComponent->GetText();
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    imageFileNames.push_back(
        text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // At least 1, since splitting an empty text still gives one empty name; the range 0 to count - 1
  // below is therefore valid.
  const int count = static_cast<int>(imageFileNames.size());
  int index = 0;
  if (pickIndex) {
    index = pickIndex(count);
  } else {
    std::mt19937 random(std::random_device{}());
    index = std::uniform_int_distribution<int>(0, count - 1)(random);
  }
  // pickIndex comes from outside and may return any number; one outside the list falls back to the
  // first name.
  if (index < 0 || index >= count) index = 0;
  // The name is used as written (not trimmed).
  const std::string address = remoteDomain + imageFileNames[static_cast<std::size_t>(index)];
  Ref<Image> image(imageComponent);
  PictureDownload download(GetEngine(), address, limits);
  while (!download.IsDone())
    co_await NextFrame();
  if (!download.Succeeded()) {
    Log::Error("Failed to load image: " + download.Error());
    co_return;
  }
  // The element may have been destroyed during the download.
  if (!image) co_return;
  ShowWholeTexture(*image.Get(), download.GetTexture());
  shown_ = address;
}

// LoadTexture.

void LoadTexture::Start() {
  StartRoutine(Load());
}

Routine LoadTexture::Load() {
  PictureDownload download(GetEngine(), url, limits);
  while (!download.IsDone())
    co_await NextFrame();
  if (!download.Succeeded()) {
    Log::Error("Error: " + download.Error() + ", URL: " + url);
    co_return;
  }
  std::string error;
  const auto path = files::DataFolder() / kSavedFileName;
  // A failed save is only logged, and the picture is still shown. Every LoadTexture saves to this
  // same path.
  if (!codec::WriteFile(path, PixelsOf(*download.GetTexture()), &error))
    Log::Error("[LoadTexture] Cannot save " + path.string() + ": " + error);
  if (Image* image = GetComponent<Image>()) {
    ShowWholeTexture(*image, download.GetTexture());
    shown_ = true;
  } else {
    Log::Error("[LoadTexture] No image element on " + Object().Name() + ".");
  }
}

// LoadGifFromUrl.

void LoadGifFromUrl::Start() {
  StartRoutine(Load());
}

Routine LoadGifFromUrl::Load() {
  // Chosen before the download, but a missing target is reported only after the download succeeds.
  // The Ref also covers an element destroyed in between.
  Ref<RawImage> target(rawImage ? rawImage : GetComponent<RawImage>());
  PictureDownload download(GetEngine(), url, limits);
  while (!download.IsDone())
    co_await NextFrame();
  if (!download.Succeeded()) {
    Log::Error(download.Error());
    co_return;
  }
  if (!target) {
    Log::Error("[LoadGifFromUrl] No raw image element on " + Object().Name() + ".");
    co_return;
  }
  target->SetTexture(download.GetTexture());
  shown_ = true;
}

}  // namespace tintaro
