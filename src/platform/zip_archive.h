// Zip archives opened for reading through libzip: the asset bundles the bundle cache keeps, and
// any other packed resources. An archive is checked whole when it opens (entry count, sizes,
// every entry name stays inside the folder the archive would unpack to), so a hostile archive is
// refused before anything is read. Any thread; one archive is used by one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro {

struct ZipLimits {
  std::size_t maxEntries = 65'536;
  // The largest entry read into memory, and all entries together (as the archive states them).
  std::int64_t maxEntryBytes = std::int64_t{64} << 20;
  std::int64_t maxTotalBytes = std::int64_t{1} << 30;
};

class ZipArchive {
 public:
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens and checks the archive; none, with the reason in `error`, when it is not a readable zip
  // archive, passes a limit, or has an entry whose name is not a safe relative path.
  static std::unique_ptr<ZipArchive> Open(const std::filesystem::path& path,
                                          std::string* error = nullptr,
                                          const ZipLimits& limits = {});

  // Entry names as stored ("images/a.png"; folders end with '/').
  const std::vector<std::string>& EntryNames() const { return names_; }
  bool Contains(std::string_view name) const;
  // The uncompressed size the archive states, or -1 for an unknown entry.
  std::int64_t EntrySize(std::string_view name) const;
  // The entry's bytes; none when it is unknown, damaged (checksum, length) or too large.
  std::optional<std::string> Read(std::string_view name, std::string* error = nullptr) const;

 private:
  struct Handle;
  ZipArchive(std::unique_ptr<Handle> handle, std::vector<std::string> names,
             std::vector<std::int64_t> sizes, ZipLimits limits);
  std::optional<std::size_t> IndexOf(std::string_view name) const;

  std::unique_ptr<Handle> handle_;
  std::vector<std::string> names_;
  std::vector<std::int64_t> sizes_;
  ZipLimits limits_;
};

// Whether an entry unpacked below a folder stays inside it: not empty, relative (no leading '/',
// no drive letter), no ".." component (with '/' or '\' as separators) and no control character.
bool IsSafeZipEntryName(std::string_view name);

}  // namespace tintaro
