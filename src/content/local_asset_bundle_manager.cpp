/*
 * Keeps downloaded zip bundles as plain files in one cache folder and holds no record of them in
 * memory. DownloadAssetBundleAsync answers at once for a file already present; otherwise it runs a
 * FileDownload and polls it once per frame until it ends or the deadline passes. LoadAssetBundle
 * and IsAssetBundleAvailable look only at the disk. All three apply the same name rule before
 * joining a name to the folder path.
 */
#include "content/local_asset_bundle_manager.h"

#include <cstdio>
#include <random>
#include <system_error>

#include "content/file_download.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace tintaro {

namespace {

constexpr std::string_view kTag = "[LocalAssetBundleManager] ";

// Downloads are written here and renamed into the cache only when complete, so a file in the
// cache is always a whole bundle, even after the app was killed mid-download.
std::filesystem::path PartialFolder() {
  // Beside the cache folder, not inside it, so no bundle name can reach a partial file. A rename
  // works only within one file system, which two folders under the same parent normally share.
  return files::DataFolder() / "AssetBundles.partial";
}

// The name as it can be shown in a log line: control characters escaped.
std::string Printable(std::string_view name) {
  std::string out;
  // At most 300 bytes are shown, which bounds the log line. As unsigned char, UTF-8 bytes above
  // 0x7F are not negative, so they fail the test for control characters and pass through
  // unchanged.
  for (unsigned char c : name.substr(0, 300)) {
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool RefusedName(const std::string& name) {
  if (LocalAssetBundleManager::IsPlainBundleName(name)) return false;
  Log::Error(std::string(kTag) + "Refused the bundle name \"" + Printable(name) +
             "\": a bundle name is a plain file name");
  return true;
}

}  // namespace

std::filesystem::path LocalAssetBundleManager::LocalAssetBundlePath() {
  return files::DataFolder() / "AssetBundles";
}

bool LocalAssetBundleManager::IsPlainBundleName(std::string_view name) {
  // Joined to the cache folder, "../x" would lead out of it and an empty name would mean the
  // folder itself. Only the whole names "." and ".." are refused, so "a..b" is accepted.
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// The name, URL and callback are taken by value because the routine outlives the call that starts
// it. `engine` is only a reference and must live until the routine ends.
Routine LocalAssetBundleManager::DownloadAssetBundleAsync(Engine& engine,
                                                          std::string assetBundleName,
                                                          std::string url,
                                                          std::function<void(bool)> done) {
  auto report = [&done](bool result) {
    if (done) done(result);
  };
  if (RefusedName(assetBundleName)) {
    report(false);
    co_return;
  }
  const std::filesystem::path path = LocalAssetBundlePath() / assetBundleName;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    Log::Info(std::string(kTag) + "AssetBundle " + assetBundleName + " already exists locally.");
    report(true);
    co_return;
  }
  Log::Info(std::string(kTag) + "Downloading AssetBundle " + assetBundleName + " from " + url +
            ".");
  // A run killed mid-download left its partial file; it is never taken as a bundle (the cache
  // holds only renamed, whole downloads) and would be kept for good.
  FileDownload::RemoveAbandoned(PartialFolder(), ".part");
  // Two random numbers, as in "17-42.part", keep simultaneous downloads of the same bundle from
  // normally sharing a partial file. The ending must match the suffix given to RemoveAbandoned
  // above.
  const std::filesystem::path partial =
      PartialFolder() / (std::to_string(std::random_device{}()) + "-" +
                         std::to_string(std::random_device{}()) + ".part");
  FileDownload download(engine.Services().http.get(), url, path, partial, kMaxBundleBytes);
  // Started at time 100, the download may run until 115; while scaled time stands still, so does
  // the timeout.
  const double deadline = engine.Time().time + downloadTimeout;
  while (true) {
    // Tested before the deadline, so a download that completed during one long frame still counts
    // as a success.
    if (download.IsDone()) {
      if (!download.Succeeded()) {
        Log::Error(std::string(kTag) + "Failed to download " + assetBundleName + ": " +
                   download.Error());
        report(false);
        co_return;
      }
      Log::Info(std::string(kTag) + "AssetBundle " + assetBundleName + " downloaded successfully.");
      report(true);
      co_return;
    }
    if (engine.Time().time > deadline) {
      Log::Error(std::string(kTag) + "Timeout while downloading " + assetBundleName);
      // Leaving the routine destroys `download`, which cancels the request and removes the partial
      // file.
      report(false);
      co_return;
    }
    co_await NextFrame();
  }
}

std::unique_ptr<ZipArchive> LocalAssetBundleManager::LoadAssetBundle(
    const std::string& assetBundleName) {
  if (RefusedName(assetBundleName)) return nullptr;
  const std::filesystem::path path = LocalAssetBundlePath() / assetBundleName;
  std::error_code ec;
  // A folder of that name does not count as a bundle. With the error code, a failed lookup reads
  // as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    Log::Error(std::string(kTag) + "AssetBundle " + assetBundleName + " does not exist locally.");
    return nullptr;
  }
  std::string error;
  std::unique_ptr<ZipArchive> bundle = ZipArchive::Open(path, &error);
  if (!bundle)
    Log::Error(std::string(kTag) + "AssetBundle " + assetBundleName +
               " cannot be opened: " + error);
  return bundle;
}

bool LocalAssetBundleManager::IsAssetBundleAvailable(const std::string& assetBundleName) {
  std::error_code ec;
  return IsPlainBundleName(assetBundleName) &&
         std::filesystem::is_regular_file(LocalAssetBundlePath() / assetBundleName, ec);
}

void LocalAssetBundleManager::ClearCache() {
  std::error_code ec;
  // Comes before the early return, since partial files can exist when the cache folder does not.
  std::filesystem::remove_all(PartialFolder(), ec);
  if (!std::filesystem::exists(LocalAssetBundlePath(), ec)) return;
  std::filesystem::remove_all(LocalAssetBundlePath(), ec);
  if (ec)
    Log::Error(std::string(kTag) + "Cannot clear the cache: " + ec.message());
  else
    Log::Info(std::string(kTag) + "Local asset bundle cache cleared.");
}

}  // namespace tintaro
