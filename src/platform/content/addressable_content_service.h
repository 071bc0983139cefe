// The content service over a catalogue: addresses resolve to files below a base address, which is
// a local folder (a path or file://, the embedded default: content built beside the program) or
// an HTTP(S) location. Remote files are downloaded into a cache folder, named by their hash, and
// checked against the catalogue's size and SHA-256 before use; a damaged or cut-off download is
// deleted, never kept. Main thread only; transfers and completions run in Poll(), which the engine
// calls at the start of every frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content_catalog.h"
#include "platform/content/content_reader.h"
#include "platform/content/loaded_resources.h"
#include "platform/content_service.h"
#include "platform/http.h"
#include "platform/scene.h"

namespace tintaro {

struct ContentSettings {
  // "/path/to/content", "file:///path/to/content" or "https://host/some/prefix".
  std::string baseAddress;
  // Where downloaded files are kept; empty: files::CacheFolder() / "content".
  std::filesystem::path cacheFolder;
  // Limits of every transfer from a remote host: a host that stalls or trickles fails the
  // download with that reason instead of keeping "Loading..." up.
  std::chrono::milliseconds stallTimeout{15'000};
  std::int64_t minBytesPerSecond = 2048;
  std::chrono::milliseconds speedWindow{15'000};
  std::chrono::milliseconds totalTimeout{600'000};
};

// The largest catalogue accepted; a longer one fails the initialisation.
inline constexpr std::int64_t kMaxCatalogBytes = 16 * 1024 * 1024;
// The largest resource loaded into memory (a level file, an atlas, a template); larger entries
// fail their load with the reason, so a catalogue cannot make the app allocate without bound.
inline constexpr std::int64_t kMaxLoadedResourceBytes = 32 * 1024 * 1024;

// Turns encoded picture bytes into RGBA pixels; null (and a reason in `error`) when it cannot.
using ImageDecoder =
    std::function<std::shared_ptr<const ContentImage>(std::string_view bytes, std::string* error)>;

// PNG and JPEG through the platform's codec.
std::shared_ptr<const ContentImage> DecodeContentImage(std::string_view bytes, std::string* error);

class AddressableContentService final : public ContentService {
 public:
  // The id of the one catalogue, as CheckForCatalogUpdates lists it.
  static constexpr std::string_view kCatalogId = "catalog";
  // The cached catalogue's ETag and Last-Modified, for the conditional check.
  static constexpr std::string_view kCatalogValidatorsFile = "catalog.validators.json";

  // With an engine, Poll() runs in every frame's input stage; without one the owner calls it.
  // `http` defaults to the engine's shared client (Services().http, a curl client put there when
  // empty), without an engine to a private curl client; `decoder` to DecodeContentImage.
  AddressableContentService(Engine* engine, ContentSettings settings, HttpClient* http = nullptr,
                            ImageDecoder decoder = {});
  ~AddressableContentService() override;

  // ContentService.
  ContentOperationPtr Initialize() override;
  ContentOperationPtr LoadBytes(const std::string& address) override;
  ContentOperationPtr LoadImage(const std::string& address) override;
  void Release(const ContentOperationPtr& operation) override;
  ContentOperationPtr GetDownloadSize(const std::vector<std::string>& keys) override;
  ContentOperationPtr DownloadDependencies(const std::vector<std::string>& keys) override;
  ContentOperationPtr CheckForCatalogUpdates() override;
  ContentOperationPtr UpdateCatalogs(const std::vector<std::string>& catalogIds) override;
  ContentOperationPtr ClearDependencyCache(const std::string& key) override;
  std::size_t LoadedResourceCount() const override;
  std::string CatalogVersion() const override { return catalog_ ? catalog_->version : ""; }
  std::optional<bool> HasContent(const std::string& address) const override {
    if (!catalog_) return std::nullopt;
    return catalog_->Find(address) != nullptr;
  }
  std::string BaseAddress() const override { return settings_.baseAddress; }
  // Local folders always; a remote host when it is this machine or the device has a network.
  bool IsContentReachable() const override;

  // Runs file reads, transfers and completions that are due.
  void Poll();

  bool IsRemote() const { return remote_; }
  // The catalogue once read, else null.
  const content::ContentCatalog* Catalog() const { return catalog_ ? &*catalog_ : nullptr; }
  std::filesystem::path CacheFolder() const { return cacheFolder_; }
  // Where a remote entry is kept once downloaded.
  std::filesystem::path CachedPath(const content::CatalogEntry& entry) const;

 private:
  // Bytes and Image load a resource; Size and Download are the keyed operations; Fetch brings one
  // file into the cache (a part of a Download) without keeping its bytes.
  // Check, Update and Clear are the catalogue update's steps and the cache clear.
  enum class Kind { Bytes, Image, Size, Download, Fetch, Check, Update, Clear };
  struct Request {
    ContentOperationPtr op;
    Kind kind;
    std::vector<std::string> keys;  // Size and Download
  };
  struct DiskRead {
    Request request;
    std::string hash;  // expected; empty: no entry (the catalogue itself)
    std::int64_t size = 0;
    std::filesystem::path path;
    bool downloadWhenBad = false;  // a cached copy that may be stale or damaged
  };
  // A DownloadDependencies operation and the fetches it is made of.
  struct Batch {
    ContentOperationPtr op;
    std::vector<ContentOperationPtr> parts;
    std::vector<std::int64_t> weights;
  };
  struct Download {
    HttpClient::RequestId id = 0;
    content::CatalogEntry entry;
    std::filesystem::path partPath;
    std::vector<Request> waiting;
    // Non-zero while the arrived file's hash is checked on the reader's threads (the reader job's
    // id); loads of the same file asked for meanwhile still join it.
    std::uint64_t checkId = 0;
  };

  ContentOperationPtr Load(const std::string& address, Kind kind);
  void StartInitialize();
  // `parsed`: the text's catalogue when the caller parsed it already (it is not parsed twice).
  void CatalogArrived(std::optional<std::string> text, const std::string& fetchError,
                      std::optional<content::ContentCatalog> parsed = std::nullopt);
  void Submit(Request request);
  void Resolve(Request request);
  // The entries that keys name (addresses or labels), each once; false and `unknown` for a key
  // that is neither.
  bool EntriesFor(const std::vector<std::string>& keys,
                  std::vector<const content::CatalogEntry*>& out, std::string& unknown) const;
  // Whether a remote entry's file is in the cache and matches its hash (checked once per run).
  bool IsCached(const content::CatalogEntry& entry);
  void StartBatch(Request request);
  void UpdateBatches();
  void StartDownload(Request request, const content::CatalogEntry& entry);
  void DownloadFinished(const std::string& hash, HttpResponse& response);
  // The reader's answer on a downloaded file's hash (results of other jobs are ignored).
  void DownloadChecked(const content::ContentReader::Result& result);
  // Keeps the downloaded file and reads it for every waiting load, or fails them with `failure`.
  void DownloadDone(const std::string& hash, const std::string& failure);
  void RunDiskReads();
  // Completes the disk reads the reader has finished.
  void FinishReads();
  // Whether the file at `path` was verified against its hash, in this run or (for the cache) in
  // an earlier one, and has kept its size and time since.
  bool IsVerified(const std::filesystem::path& path);
  void MarkVerified(const std::filesystem::path& path);
  // Completes a request from the file's verified bytes.
  void Complete(Request& request, std::shared_ptr<const std::string> bytes);
  std::string RemoteUrl(std::string_view path) const;
  // Catalogue updates.
  std::optional<std::string> ReadCatalogFile(const std::filesystem::path& path,
                                             std::string& error) const;
  void KeepCatalogValidators(const HttpResponse& response);
  void StartCatalogCheck(Request request);
  void CatalogChecked(ContentOperation& op, std::string text, const HttpResponse* response);
  void ApplyCatalogUpdate(Request& request);
  void ClearCached(Request& request);
  void RunDeferred();
  // A request to the host with the settings' time and speed limits.
  HttpRequest RemoteRequest(std::string_view path) const;
  // Removes partial downloads a killed run left in the cache folder.
  void RemoveStalePartFiles();

  Engine* engine_;
  Engine::HookHandle hook_ = 0;
  ContentSettings settings_;
  std::string base_;  // folder path or URL prefix, without a trailing '/'
  bool remote_ = false;
  std::filesystem::path cacheFolder_;
  HttpClient* http_ = nullptr;
  std::unique_ptr<HttpClient> ownHttp_;  // without an engine only
  ImageDecoder decoder_;

  enum class InitState { NotStarted, Running, Done };
  InitState initState_ = InitState::NotStarted;
  std::optional<content::ContentCatalog> catalog_;
  // The hash of the text catalog_ was read from (0: none): a check that reads the same text again
  // needs no parse.
  std::size_t catalogTextHash_ = 0;
  std::vector<ContentOperationPtr> initOps_;
  std::vector<Request> waitingForCatalog_;
  // A catalogue file (the folder's, or the cached copy of the host's) read and parsed on a thread
  // of its own, taken by a later Poll: a start's frames do not wait for the disk or the parse.
  struct CatalogRead {
    std::filesystem::path path;
    std::optional<std::string> text;
    std::optional<content::ContentCatalog> parsed;
    std::string error;
  };
  std::future<CatalogRead> catalogRead_;
  bool catalogReadPending_ = false;  // the read starts in the next Poll

  std::vector<DiskRead> diskReads_;
  std::vector<Request> tooLarge_;
  std::vector<Request> deferred_;  // local catalogue checks, updates, cache clears
  // A changed catalogue found by the last check, applied by UpdateCatalogs.
  std::optional<content::ContentCatalog> pendingCatalog_;
  std::string pendingCatalogText_;
  std::optional<HttpResponse> pendingValidators_;  // loads of entries over kMaxLoadedResourceBytes
  std::vector<Request> sizeQueries_;
  std::vector<Batch> batches_;
  std::map<std::string, Download> downloads_;  // by hash
  // Paths whose hash was checked, with the size and time they had then.
  std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> verified_;
  // Reads, hashes and decodes run on the reader's threads; the reads in flight by job id.
  std::unique_ptr<content::ContentReader> reader_;
  std::map<std::uint64_t, DiskRead> reading_;
  std::map<std::uint64_t, content::ContentReader::Result> readResults_;  // done, not completed
  std::map<std::uint64_t, std::string> checking_;  // reader job id -> hash of the download
  std::uint64_t nextReadId_ = 0;
  std::uint64_t partCounter_ = 0;

  content::LoadedResources loaded_;
};

}  // namespace tintaro
