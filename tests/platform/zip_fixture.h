// Writes small zip archives for tests with libzip, entry names exactly as given (hostile ones
// included); `stored` keeps the bytes uncompressed, so a test can damage them in place.
#pragma once

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tintaro::testing {

inline bool WriteZip(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& entries,
                     bool stored = false) {
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) return false;
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_RAW) : -1;
    if (index < 0 || (stored && zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                                         ZIP_CM_STORE, 0) != 0)) {
      if (source && index < 0) zip_source_free(source);
      zip_discard(zip);
      return false;
    }
  }
  return zip_close(zip) == 0;
}

}  // namespace tintaro::testing
