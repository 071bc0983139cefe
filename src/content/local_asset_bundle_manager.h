// The asset bundle cache: content bundles (zip archives of resources) downloaded from a URL into
// the app's private folder "AssetBundles" unless already there, opened, checked for and cleared.
// A bundle is known by its file name and its presence is its only record, so a download that
// fails or runs out of time leaves no file behind, a download cut off by the end of the program
// leaves its partial file outside the cache (removed by the next download), and a name that is not
// a plain file name is refused. A ready facility for bundles served outside the content service.
// Main thread only: the download is a frame routine that waits frame by frame on the engine's
// shared HTTP client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/routine.h"
#include "platform/zip_archive.h"

namespace tintaro {

class Engine;

class LocalAssetBundleManager {
 public:
  // The longest a download may take, in scaled frame time.
  static constexpr double downloadTimeout = 15;
  // The largest bundle accepted; a longer body fails the download.
  static constexpr std::int64_t kMaxBundleBytes = std::int64_t{256} << 20;

  // The cache folder: the private data folder + "/AssetBundles".
  static std::filesystem::path LocalAssetBundlePath();

  // A frame routine (start it on the component that waits for it, or co_await it): `done` gets
  // true when the bundle is stored at the end (already present or downloaded), false when the name
  // is refused or the download failed or timed out.
  static Routine DownloadAssetBundleAsync(Engine& engine, std::string assetBundleName,
                                          std::string url, std::function<void(bool)> done = {});
  // The stored bundle, opened and checked (every entry stays inside the bundle's folder); none
  // when it is not stored or cannot be opened (logged).
  static std::unique_ptr<ZipArchive> LoadAssetBundle(const std::string& assetBundleName);
  static bool IsAssetBundleAvailable(const std::string& assetBundleName);
  // Deletes the cache folder with its content (and downloads still in progress).
  static void ClearCache();

  // A plain file name: not empty, not "." or "..", at most 255 bytes, no '/' or '\' and no
  // control character.
  static bool IsPlainBundleName(std::string_view name);
};

}  // namespace tintaro
