/*
 * Turns a folder of files into a list of addresses with sizes and hashes, writes that list as
 * JSON, and reads it back with a check of each entry. CatalogFolder collects and sorts the paths,
 * hashes each file and fills a ContentCatalog through Add, which WriteCatalog then saves; Parse
 * goes the other way and also ends in Add. Both directions share IsSafeRelativePath, so a path
 * that the folder walk accepts also passes when the list is parsed. Hashes are compared as text,
 * so their lowercase hex form matters.
 */
#include "platform/content/content_catalog.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>

#include "platform/files.h"
#include "platform/json.h"

namespace tintaro::content {

namespace {

// The high four bits come first, so the byte 0xAF becomes "af" and 32 digest bytes become the 64
// digits IsContentHash expects.
std::string Hex(const unsigned char* digest, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return text;
}

void EnsureSodium() {
  // A static local is initialised once even when several threads arrive together, so hashing can
  // start on any thread without a separate setup call.
  static const int ready = sodium_init();
  (void)ready;
}

}  // namespace

// ContentCatalog.

void ContentCatalog::Add(CatalogEntry entry) {
  auto found = index_.find(entry.address);
  if (found != index_.end()) {
    // The new entry takes the old one's position, so the catalogue order and the positions stored
    // in index_ stay valid.
    entries_[found->second] = std::move(entry);
    return;
  }
  // The position is the size before the push, and the address must be copied into the index before
  // the entry is moved away.
  index_[entry.address] = entries_.size();
  entries_.push_back(std::move(entry));
}

// The pointer leads into entries_, so a later Add may leave it dangling when the vector grows. The
// same holds for the pointers from WithLabel.
const CatalogEntry* ContentCatalog::Find(std::string_view address) const {
  auto found = index_.find(std::string(address));
  return found == index_.end() ? nullptr : &entries_[found->second];
}

std::vector<const CatalogEntry*> ContentCatalog::WithLabel(std::string_view label) const {
  std::vector<const CatalogEntry*> found;
  for (const CatalogEntry& entry : entries_)
    if (std::find(entry.labels.begin(), entry.labels.end(), label) != entry.labels.end())
      found.push_back(&entry);
  return found;
}

std::string ContentCatalog::ToJsonText() const {
  JsonValue entries = JsonValue::MakeArray();
  for (const CatalogEntry& entry : entries_) {
    JsonValue labels = JsonValue::MakeArray();
    for (const std::string& label : entry.labels)
      labels.Append(label);
    entries.Append(JsonValue::MakeObject({{"address", entry.address},
                                          {"path", entry.path},
                                          {"size", entry.size},
                                          {"hash", entry.hash},
                                          {"labels", labels}}));
  }
  return JsonValue::MakeObject({{"version", version}, {"entries", entries}}).Dump(1) + "\n";
}

// On success `error` is left untouched. A repeated address is no error: Add lets the later entry
// win, in the place of the first.
std::optional<ContentCatalog> ContentCatalog::Parse(std::string_view text, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<ContentCatalog> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::string jsonError;
  std::optional<JsonValue> root = JsonValue::Parse(text, &jsonError);
  if (!root) return fail("the catalogue is not JSON: " + jsonError);
  if (!root->IsObject() || !(*root)["entries"].IsArray())
    return fail("the catalogue has no \"entries\" array");
  ContentCatalog catalog;
  catalog.version = (*root)["version"].AsString();
  std::size_t index = 0;
  for (const JsonValue& item : (*root)["entries"].Items()) {
    CatalogEntry entry;
    entry.address = item["address"].AsString();
    entry.path = item["path"].AsString();
    entry.size = item["size"].AsInt();
    entry.hash = item["hash"].AsString();
    for (const JsonValue& label : item["labels"].Items())
      entry.labels.push_back(label.AsString());
    // Built before the checks so that each refusal can name the entry; the index counts from zero.
    std::string where =
        "catalogue entry " + std::to_string(index++) + " (\"" + entry.address + "\")";
    if (entry.address.empty()) return fail(where + " has no address");
    if (!IsSafeRelativePath(entry.path)) return fail(where + " has an unsafe path");
    // An empty file is valid, so a size of 0 passes and only negative or non-numeric sizes are
    // refused.
    if (!item["size"].IsNumber() || entry.size < 0) return fail(where + " has no valid size");
    if (!IsContentHash(entry.hash)) return fail(where + " has no valid SHA-256 hash");
    catalog.Add(std::move(entry));
  }
  return catalog;
}

// Hashes and paths.

std::string ContentHash(std::string_view bytes) {
  EnsureSodium();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return Hex(digest, sizeof digest);
}

std::optional<std::string> HashFile(const std::filesystem::path& file) {
  EnsureSodium();
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // Reading in blocks of 65536 bytes keeps memory use constant however large the file is.
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last block is usually short and sets the stream's fail state, yet its bytes still count.
    // A file of 100000 bytes gives 65536, then 34464, and then the loop ends.
    std::streamsize got = in.gcount();
    if (got > 0)
      crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                static_cast<unsigned long long>(got));
  }
  // Reaching the end also sets failbit, so only badbit tells a real read error from a normal
  // finish.
  if (in.bad()) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return Hex(digest, sizeof digest);
}

// Uppercase digits are refused because hashes are compared as strings with Hex's lowercase output.
bool IsContentHash(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
  // control characters.
  for (char c : path)
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  // Checks one part per round: "a/b" passes as "a" and "b", while "a//b" and "a/" fail on an empty
  // part.
  while (true) {
    std::size_t cut = path.find('/');
    std::string_view part = path.substr(0, cut);
    if (part.empty() || part == "." || part == "..") return false;
    if (cut == std::string_view::npos) return true;
    path.remove_prefix(cut + 1);
  }
}

// Folders.

ContentCatalog CatalogFolder(
    const std::filesystem::path& folder,
    const std::function<std::vector<std::string>(const std::string&)>& labelsFor) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  std::error_code ec;
  // The error code keeps a missing folder from throwing; the loop then never starts and the
  // catalogue is empty.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::string relative = fs::relative(it->path(), folder).generic_string();
    // The whole relative path is compared, so only the catalogue at the top is skipped; a
    // "catalog.json" in a subfolder is listed.
    if (relative == kCatalogFileName || !IsSafeRelativePath(relative)) continue;
    paths.push_back(relative);
  }
  // Directory iteration has no fixed order; sorting makes the same files give the same version.
  std::sort(paths.begin(), paths.end());
  ContentCatalog catalog;
  std::string summary;
  for (const std::string& path : paths) {
    std::optional<std::string> hash = HashFile(folder / path);
    if (!hash) continue;
    CatalogEntry entry;
    entry.address = path;
    entry.path = path;
    entry.size = static_cast<std::int64_t>(fs::file_size(folder / path, ec));
    entry.hash = *hash;
    if (labelsFor) entry.labels = labelsFor(path);
    // The version covers paths, hashes and labels, so changing a label alone changes it too. The
    // size needs no line of its own, as the hash already depends on the bytes.
    summary += path + '\n' + entry.hash + '\n';
    for (const std::string& label : entry.labels)
      summary += label + '\n';
    catalog.Add(std::move(entry));
  }
  catalog.version = ContentHash(summary).substr(0, 16);
  return catalog;
}

bool WriteCatalog(const std::filesystem::path& folder, const ContentCatalog& catalog,
                  std::string* error) {
  return files::WriteFileAtomic(folder / kCatalogFileName, catalog.ToJsonText(), error);
}

}  // namespace tintaro::content
