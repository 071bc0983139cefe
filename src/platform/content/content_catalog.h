// The content catalogue: which addresses exist, where their files lie relative to the base
// address, their size and SHA-256 hash, and their labels (download groups). The level maker's
// content build writes it; the content service reads it. Any thread.
//
// The catalogue file "catalog.json" lies at the base address:
//   {"version": "<changes whenever the content changes>",
//    "entries": [{"address": "levels/animals/cat/bytes.bytes",
//                 "path": "levels/animals/cat/bytes.bytes",
//                 "size": 92, "hash": "<64 lowercase hex digits>", "labels": ["1"]}, ...]}
// Paths are relative, separated by '/', without "." or ".." parts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tintaro::content {

inline constexpr std::string_view kCatalogFileName = "catalog.json";

struct CatalogEntry {
  std::string address;
  std::string path;
  std::int64_t size = 0;
  std::string hash;
  std::vector<std::string> labels;
};

class ContentCatalog {
 public:
  std::string version;

  const std::vector<CatalogEntry>& Entries() const { return entries_; }
  // Replaces an entry of the same address.
  void Add(CatalogEntry entry);
  const CatalogEntry* Find(std::string_view address) const;
  // Entries that carry `label`, in catalogue order.
  std::vector<const CatalogEntry*> WithLabel(std::string_view label) const;

  std::string ToJsonText() const;
  // Refuses the whole catalogue when an entry is malformed (no address, an unsafe path, a bad
  // hash), naming the entry in `error`.
  static std::optional<ContentCatalog> Parse(std::string_view text, std::string* error = nullptr);

 private:
  std::vector<CatalogEntry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// SHA-256 of the bytes, 64 lowercase hex digits.
std::string ContentHash(std::string_view bytes);
// SHA-256 of a file's bytes, or nothing when it cannot be read.
std::optional<std::string> HashFile(const std::filesystem::path& file);
bool IsContentHash(std::string_view text);
// A relative '/'-separated path without empty, "." or ".." parts, backslashes or control
// characters.
bool IsSafeRelativePath(std::string_view path);

// A catalogue of every file under `folder` (the catalogue file itself excepted), each addressed by
// its relative path, with the labels `labelsFor(address)` gives (none when not given). The
// version is a hash over the entries, so it changes exactly when the content does.
ContentCatalog CatalogFolder(
    const std::filesystem::path& folder,
    const std::function<std::vector<std::string>(const std::string&)>& labelsFor = {});
// Writes `catalog` as folder/catalog.json, atomically.
bool WriteCatalog(const std::filesystem::path& folder, const ContentCatalog& catalog,
                  std::string* error = nullptr);

}  // namespace tintaro::content
