/*
 * Reads zip archives through libzip, judging the whole directory before any entry is unpacked.
 * Open checks every entry's name and stated size and refuses the archive at the first that fails.
 * `names_` and `sizes_` run parallel in libzip's entry order, so the position IndexOf finds is
 * also the index Read hands to libzip. Read then holds the unpacked bytes against the stated size.
 * Failures come back as an empty result, with the reason in `error` if the caller gave one.
 */
#include "platform/zip_archive.h"

#include <zip.h>

#include <algorithm>

namespace tintaro {

namespace {

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

std::string ZipErrorText(int code) {
  // zip_open reports only a code, so a temporary error object turns it into text. The object owns
  // that text, hence the copy before zip_error_fini.
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

// Owns the libzip archive from the moment Open has it, so each early return there closes it too.
struct ZipArchive::Handle {
  zip_t* zip = nullptr;
  ~Handle() {
    if (zip) zip_discard(zip);  // read only: nothing to write back
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle, std::vector<std::string> names,
                       std::vector<std::int64_t> sizes, ZipLimits limits)
    : handle_(std::move(handle)),
      names_(std::move(names)),
      sizes_(std::move(sizes)),
      limits_(limits) {}

ZipArchive::~ZipArchive() = default;

// Refuses names that are empty, absolute, drive-prefixed, hold control characters or have ".." as
// a whole path part. "a/../b" fails, while "a..b" passes. Both slashes separate parts, whatever
// the platform.
bool IsSafeZipEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..." unpacks elsewhere on Windows
  // Unsigned, because bytes of 0x80 and above would be negative in a signed char and every
  // non-ASCII name would be refused.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  std::size_t start = 0;
  // `start` may equal the size after a trailing slash; that last part is empty and passes. The
  // step past it ends the loop.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::filesystem::path& path, std::string* error,
                                             const ZipLimits& limits) {
  int code = 0;
  auto handle = std::make_unique<Handle>();
  // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and fail the open
  // when they disagree.
  handle->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!handle->zip) {
    SetError(error, "cannot open " + path.string() + " as a zip archive: " + ZipErrorText(code));
    return nullptr;
  }
  const zip_int64_t count = zip_get_num_entries(handle->zip, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries) {
    SetError(error, path.string() + " has " + std::to_string(count) +
                        " entries, over the limit of " + std::to_string(limits.maxEntries));
    return nullptr;
  }
  std::vector<std::string> names;
  std::vector<std::int64_t> sizes;
  names.reserve(static_cast<std::size_t>(count));
  sizes.reserve(static_cast<std::size_t>(count));
  std::int64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The raw flag returns names as the archive stores them, without charset conversion, so
    // lookups must use the same bytes. A stat field counts only when its `valid` bit is set.
    if (zip_stat_index(handle->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
      SetError(error, path.string() + ": entry " + std::to_string(i) + " cannot be read");
      return nullptr;
    }
    std::string name = stat.name;
    if (!IsSafeZipEntryName(name)) {
      SetError(error, path.string() + ": the entry \"" + name +
                          "\" would land outside the archive's folder");
      return nullptr;
    }
    // Stated sizes are unsigned 64-bit; capping first keeps the signed value from turning
    // negative.
    const auto size = static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
    // One entry adds at most the limit plus one, enough to trip the check without a huge stated
    // size overflowing the sum. With a limit of 100 and a total of 60, such an entry gives 161.
    total += std::min(size, limits.maxTotalBytes + 1);
    if (total > limits.maxTotalBytes) {
      SetError(error, path.string() + " unpacks to more than " +
                          std::to_string(limits.maxTotalBytes) + " bytes");
      return nullptr;
    }
    names.push_back(std::move(name));
    sizes.push_back(size);
  }
  return std::unique_ptr<ZipArchive>(
      new ZipArchive(std::move(handle), std::move(names), std::move(sizes), limits));
}

// A linear search, run anew by each lookup; for duplicate names the first entry wins.
std::optional<std::size_t> ZipArchive::IndexOf(std::string_view name) const {
  auto found = std::find(names_.begin(), names_.end(), name);
  if (found == names_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names_.begin());
}

bool ZipArchive::Contains(std::string_view name) const {
  return IndexOf(name).has_value();
}

// -1 means no such entry, as 0 is a valid size.
std::int64_t ZipArchive::EntrySize(std::string_view name) const {
  std::optional<std::size_t> index = IndexOf(name);
  return index ? sizes_[*index] : -1;
}

std::optional<std::string> ZipArchive::Read(std::string_view name, std::string* error) const {
  std::optional<std::size_t> index = IndexOf(name);
  if (!index) {
    SetError(error, "no entry \"" + std::string(name) + "\"");
    return std::nullopt;
  }
  const std::int64_t size = sizes_[*index];
  // Checked here, not in Open, so an archive with one oversized entry still opens and its other
  // entries stay readable. It must precede the buffer, which is allocated from the stated size.
  if (size > limits_.maxEntryBytes) {
    SetError(error, "the entry \"" + std::string(name) + "\" has " + std::to_string(size) +
                        " bytes, over the limit of " + std::to_string(limits_.maxEntryBytes));
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen_index(handle_->zip, *index, 0);
  if (!file) {
    SetError(error,
             "cannot read the entry \"" + std::string(name) + "\": " + zip_strerror(handle_->zip));
    return std::nullopt;
  }
  // One byte more than stated, so a stream longer than its stated size is caught, not kept.
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t got = 0;
  bool failed = false;
  // zip_fread may return less than asked, so it is repeated until the end, an error or a full
  // buffer. With 10 bytes stated the buffer holds 11: only a count of 10 is accepted, and 7 or 11
  // means damage.
  while (got < bytes.size()) {
    const zip_int64_t n = zip_fread(file, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Taken before zip_fclose, which frees the file the error text belongs to.
  const std::string reason = failed ? zip_file_strerror(file) : "";
  zip_fclose(file);
  if (failed || got != static_cast<std::size_t>(size)) {
    SetError(error, "the entry \"" + std::string(name) + "\" is damaged" +
                        (failed ? ": " + reason
                                : " (" + std::to_string(got) + " bytes, stated " +
                                      std::to_string(size) + ")"));
    return std::nullopt;
  }
  // Drops the spare byte.
  bytes.resize(got);
  return bytes;
}

}  // namespace tintaro
