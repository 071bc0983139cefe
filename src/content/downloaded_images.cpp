/*
 * Shows pictures from a folder below the data folder and fetches a package file into that same
 * folder. ImageLoader loads the listed names that are already there, then reacts to folder events
 * for later ones; both paths end in LoadFile, which puts the picture on the object's Image.
 * ImageManager works on its own: its routine downloads the package unless the file is present. The
 * two share only the folder name, ImageLoader::downloadFolderPath.
 */
#include "content/downloaded_images.h"

#include <strings.h>

#include <system_error>

#include "content/file_download.h"
#include "content/remote_image_manager.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace tintaro {

// ImageLoader.

void ImageLoader::Start() {
  const std::filesystem::path folder = files::DataFolder() / downloadFolderPath;
  std::error_code ec;
  // Without the folder nothing is watched either, so a folder created later is not noticed by this
  // component.
  if (!std::filesystem::is_directory(folder, ec)) {
    Log::Error("Directory does not exist: " + folder.string());
    return;
  }
  watcher_ = GetEngine().Services().folderWatcher.get();
  if (watcher_) {
    Ref<ImageLoader> self(this);
    // The watch starts before the existing files are loaded, so a picture arriving in between is
    // not missed, though it may be loaded twice.
    watch_ = watcher_->Watch(folder, [self](const FolderEvent& event) {
      if (ImageLoader* loader = self.Get()) loader->OnFolderEvent(event);
    });
  } else {
    Log::Warning("[ImageLoader] No folder watcher: new pictures in " + folder.string() +
                 " are not picked up.");
  }
  // Each picture goes to the same Image, so the last listed one that loads stays visible.
  for (const std::string& name : imageFileNames) {
    const std::filesystem::path path = folder / (name + ".jpg");
    if (std::filesystem::exists(path, ec)) LoadFile(path);
  }
}

void ImageLoader::OnDestroy() {
  // A watch_ of 0 means that no watch is held.
  if (watcher_ && watch_) watcher_->Unwatch(watch_);
  watch_ = 0;
}

void ImageLoader::OnFolderEvent(const FolderEvent& event) {
  // A file written in place shows up as created (still empty) and then as changed when it is
  // closed; one moved in arrives whole as created.
  if (event.kind != FolderEvent::Kind::Created && event.kind != FolderEvent::Kind::Changed) return;
  const std::string name = event.path.filename().string();
  std::error_code ec;
  // When the size cannot be read the result is not 0, so the event goes on to LoadFile, which logs
  // the error.
  if (event.kind == FolderEvent::Kind::Created && std::filesystem::file_size(event.path, ec) == 0)
    return;
  for (const std::string& wanted : imageFileNames)
    if (strcasecmp(name.c_str(), (wanted + ".jpg").c_str()) == 0) {
      LoadFile(event.path);
      return;
    }
}

void ImageLoader::LoadFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::string error;
  std::optional<PixelBuffer> pixels;
  // The size is checked before decoding, so an oversized file is not decoded; one of exactly
  // maxFileBytes passes. After a failure the Image keeps what it showed.
  if (ec)
    error = ec.message();
  else if (size > static_cast<std::uintmax_t>(maxFileBytes))
    error = std::to_string(size) + " bytes, over the limit of " + std::to_string(maxFileBytes);
  else
    pixels = codec::DecodeFile(path, &error, limits);
  if (!pixels) {
    Log::Error("[ImageLoader] Cannot load " + path.string() + ": " + error);
    return;
  }
  Image* image = GetComponent<Image>();
  if (!image) {
    Log::Error("[ImageLoader] No image element on " + Object().Name() + ".");
    return;
  }
  ShowWholeTexture(*image, MakeTexture(*pixels));
  loaded_ = path;
  Log::Info("[ImageLoader] Loaded " + path.string());
}

// ImageManager.

void ImageManager::Start() {
  StartRoutine(Download());
}

Routine ImageManager::Download() {
  downloadFolderPath = files::DataFolder() / ImageLoader::downloadFolderPath;
  const std::filesystem::path path = downloadFolderPath / kPackageFileName;
  std::error_code ec;
  // Presence alone decides: while the file is there, a changed packageUrl does not start a new
  // download.
  if (std::filesystem::exists(path, ec)) {
    Log::Info("Package file already exists. Skipping download.");
    finished_ = true;
    co_return;
  }
  FileDownload download(GetEngine().Services().http.get(), packageUrl, path,
                        downloadFolderPath / (std::string(kPackageFileName) + ".part"),
                        kMaxPackageBytes);
  while (!download.IsDone())
    co_await NextFrame();
  if (!download.Succeeded()) Log::Error("Failed to download image package: " + download.Error());
  // Set after a failure too, so it tells that the routine has ended, not that the package arrived.
  finished_ = true;
}

}  // namespace tintaro
