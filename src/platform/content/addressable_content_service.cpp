/*
 * Serves bytes and pictures by address from a catalogue, read from a local folder or from a remote
 * host through a disk cache. Submit holds requests until the catalogue is there; Resolve then
 * sorts them into queues that Poll works through. A remote file goes to a part file, is hashed on
 * the reader's threads and is renamed into the cache, after which its waiting requests are read
 * from disk like local ones. Completion callbacks may call back into the service, so the queues
 * are moved out and the state is set before callbacks run.
 */
#include "platform/content/addressable_content_service.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/codec.h"
#include "platform/content/content_reader.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/thread_priority.h"

namespace tintaro {

namespace fs = std::filesystem;
using content::CatalogEntry;
using content::ContentCatalog;

namespace {

// substr stops at the end of the text, so a text shorter than the prefix just compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Slashes stay as they are, so folders remain path segments: "maps/a b.png" becomes
// "maps/a%20b.png", a space being 0x20. Letters are tested by range, which keeps the result
// independent of the locale.
std::string PercentEncodePath(std::string_view path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

}  // namespace

// The default decoder. It is handed to the reader's threads and is also called directly by
// Complete, so it, and a decoder given in its place, must not rely on running on the main thread.
std::shared_ptr<const ContentImage> DecodeContentImage(std::string_view bytes, std::string* error) {
  // Content pictures are region atlases and screen images: never larger than an atlas.
  std::optional<PixelBuffer> decoded = codec::Decode(bytes, error, codec::kAtlasLimits);
  if (!decoded) return nullptr;
  return std::make_shared<const ContentImage>(std::move(*decoded));
}

// Set-up.

AddressableContentService::AddressableContentService(Engine* engine, ContentSettings settings,
                                                     HttpClient* http, ImageDecoder decoder)
    : engine_(engine), settings_(settings), http_(http), decoder_(std::move(decoder)) {
  std::string base = settings.baseAddress;
  // Stops at one character, so the root folder "/" survives, while "/srv/pack//" becomes
  // "/srv/pack".
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  // Decided once for the life of the service; downloads, the cache folder and the kept validators
  // matter only when it is true.
  remote_ = StartsWith(base, "http://") || StartsWith(base, "https://");
  if (StartsWith(base, "file://")) base = base.substr(7);
  base_ = base;
  cacheFolder_ =
      settings.cacheFolder.empty() ? files::CacheFolder() / "content" : settings.cacheFolder;
  if (remote_ && !http_) {
    // The engine's one shared client (made here when the app has not set one), polled by the
    // services at the start of each frame; without an engine a private one polled by Poll().
    if (engine_) {
      if (!engine_->Services().http) engine_->Services().http.Set(CreateCurlHttpClient());
      http_ = engine_->Services().http.get();
    } else {
      ownHttp_ = CreateCurlHttpClient();
      http_ = ownHttp_.get();
    }
  }
  if (remote_) RemoveStalePartFiles();
  if (!decoder_) decoder_ = &DecodeContentImage;
  reader_ = std::make_unique<content::ContentReader>();
  // Hooked last, when the reader and the decoder are in place. Without an engine the owner has to
  // call Poll, or queued requests do not complete.
  if (engine_) hook_ = engine_->AddHook(FrameStage::Input, [this] { Poll(); });
}

AddressableContentService::~AddressableContentService() {
  // The hook captures this object, so it is removed before the downloads are taken down.
  if (engine_ && hook_) engine_->RemoveHook(hook_);
  // A part file that cannot be removed is left for RemoveStalePartFiles of the next service with
  // this cache folder.
  for (auto& [hash, download] : downloads_) {
    if (http_) http_->Cancel(download.id);
    std::error_code ec;
    fs::remove(download.partPath, ec);
  }
}

fs::path AddressableContentService::CachedPath(const CatalogEntry& entry) const {
  // Named by content: a new version of a file is a new name, and the hash was validated when the
  // catalogue was read, so the name cannot leave the cache folder.
  return cacheFolder_ / entry.hash;
}

std::string AddressableContentService::RemoteUrl(std::string_view path) const {
  return base_ + "/" + PercentEncodePath(path);
}

// Holds the address and the time limits that catalogue and content requests share. The size limit
// is left to the caller: kMaxCatalogBytes for the catalogue, the exact entry size for a file.
HttpRequest AddressableContentService::RemoteRequest(std::string_view path) const {
  HttpRequest request;
  request.url = RemoteUrl(path);
  request.stallTimeout = settings_.stallTimeout;
  request.minBytesPerSecond = settings_.minBytesPerSecond;
  request.speedWindow = settings_.speedWindow;
  request.totalTimeout = settings_.totalTimeout;
  return request;
}

void AddressableContentService::RemoveStalePartFiles() {
  // Part files are named "<hash>.part<n>"; only this service writes them, and a new service
  // starts with no transfer of its own.
  std::error_code ec;
  // The increment overwrites ec, so a file that cannot be removed does not end the sweep. A
  // missing cache folder sets ec at the start and the loop does not run.
  for (fs::directory_iterator it(cacheFolder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find(".part") != std::string::npos) fs::remove(it->path(), ec);
  }
}

// Catalogue.

ContentOperationPtr AddressableContentService::Initialize() {
  auto op = std::make_shared<ContentOperation>(std::string(content::kCatalogFileName));
  // Operations asked for while the catalogue is being read share that one read; one asked for
  // after it has been read is completed by the next Poll.
  initOps_.push_back(op);
  if (initState_ == InitState::NotStarted) StartInitialize();
  return op;
}

void AddressableContentService::StartInitialize() {
  initState_ = InitState::Running;
  // A remote host's catalogue is taken from the cache when there is one: a start costs no request,
  // plays offline, and the update check (a conditional request) brings a new release.
  if (!remote_ || fs::exists(cacheFolder_ / content::kCatalogFileName)) {
    // Only a flag: the next Poll starts the read on another thread.
    catalogReadPending_ = true;
    return;
  }
  HttpRequest request = RemoteRequest(content::kCatalogFileName);
  request.maxBodyBytes = kMaxCatalogBytes;
  http_->Send(std::move(request), [this](HttpResponse& response) {
    if (response.Ok()) {
      CatalogArrived(std::move(response.body), {});
      // Kept only for a catalogue that parsed. Validators of an unusable one would let the host
      // answer later checks with "not modified", and the client would have nothing to use.
      if (catalog_) KeepCatalogValidators(response);
    } else {
      CatalogArrived(std::nullopt, response.Reason());
    }
  });
}

void AddressableContentService::KeepCatalogValidators(const HttpResponse& response) {
  JsonValue meta = JsonValue::MakeObject();
  // A header the host did not send is stored as an empty string, which StartCatalogCheck leaves
  // out of its request.
  meta.Set("etag", response.ETag().value_or(""));
  meta.Set("lastModified", response.LastModified().value_or(""));
  std::string error;
  if (!files::WriteFileAtomic(cacheFolder_ / kCatalogValidatorsFile, meta.Dump(), &error))
    Log::Warning("[ContentService] Cannot keep the catalogue's validators: " + error);
}

// Ends an attempt to get the catalogue, good or bad. `text` is empty when nothing could be
// fetched, and `fetchError` then holds the reason. `parsed` is filled when the background read has
// already parsed the text; otherwise the text is parsed here.
void AddressableContentService::CatalogArrived(std::optional<std::string> text,
                                               const std::string& fetchError,
                                               std::optional<ContentCatalog> parsed) {
  std::string error = fetchError;
  if (text) {
    catalog_ = parsed ? std::move(parsed) : ContentCatalog::Parse(*text, &error);
    // Lets a later check of local content recognise an unchanged file without parsing it; see
    // RunDeferred.
    catalogTextHash_ = catalog_ ? std::hash<std::string>{}(*text) : 0;
    // A cache that cannot be written is only a warning, since the catalogue in memory serves this
    // run.
    if (catalog_ && remote_) {
      std::string writeError;
      if (!files::WriteFileAtomic(cacheFolder_ / content::kCatalogFileName, *text, &writeError))
        Log::Warning("[ContentService] Cannot keep the catalogue in the cache: " + writeError);
    }
  }
  std::string where = remote_ ? RemoteUrl(content::kCatalogFileName)
                              : (fs::path(base_) / content::kCatalogFileName).string();
  if (!catalog_ && remote_ && !text) {
    // A damaged cached catalogue: dropped, and the host asked at the next load.
    Log::Warning("[ContentService] The cached catalogue cannot be used: " + error);
  }

  // Both lists are moved out first, because the callbacks below may call Initialize or start
  // loads, which add to them.
  std::vector<ContentOperationPtr> ops = std::move(initOps_);
  initOps_.clear();
  std::vector<Request> waiting = std::move(waitingForCatalog_);
  waitingForCatalog_.clear();
  if (!catalog_) {
    // A later load tries again.
    initState_ = InitState::NotStarted;
    // The state is already back at NotStarted here, so a load started inside a failure callback
    // begins a new attempt.
    std::string message = "Cannot read the content catalogue " + where + ": " + error;
    for (const ContentOperationPtr& op : ops)
      op->Fail(message);
    for (Request& request : waiting)
      request.op->Fail(message);
    return;
  }
  // Set before the callbacks, so that a load started in one of them is resolved at once instead of
  // waiting for a catalogue that is already here. Initialisation callbacks run before the waiting
  // loads are resolved.
  initState_ = InitState::Done;
  for (const ContentOperationPtr& op : ops)
    op->Succeed();
  for (Request& request : waiting)
    Resolve(std::move(request));
}

// Loading.

ContentOperationPtr AddressableContentService::LoadBytes(const std::string& address) {
  return Load(address, Kind::Bytes);
}

ContentOperationPtr AddressableContentService::LoadImage(const std::string& address) {
  return Load(address, Kind::Image);
}

// The operation is shared by the caller and the queues. Releasing it only sets a mark on it, which
// the queues test when they reach the request.
ContentOperationPtr AddressableContentService::Load(const std::string& address, Kind kind) {
  auto op = std::make_shared<ContentOperation>(address);
  Submit({op, kind, {}});
  return op;
}

// Sorts a request by kind into the queue or routine that handles it. It uses catalog_ unchecked,
// so it may run only when the state is Done; from then on the catalogue is replaced but not taken
// away.
void AddressableContentService::Resolve(Request request) {
  if (request.op->Released()) return;
  if (request.kind == Kind::Size) {
    sizeQueries_.push_back(std::move(request));
    return;
  }
  if (request.kind == Kind::Download) {
    StartBatch(std::move(request));
    return;
  }
  if (request.kind == Kind::Check) {
    StartCatalogCheck(std::move(request));
    return;
  }
  if (request.kind == Kind::Update || request.kind == Kind::Clear) {
    // Completed in the next Poll, like every other outcome.
    deferred_.push_back(std::move(request));
    return;
  }
  const CatalogEntry* entry = catalog_->Find(request.op->Address());
  if (!entry) {
    // Completed in the next Poll like every other outcome, so callers never see a callback from
    // inside their own call.
    diskReads_.push_back(DiskRead{std::move(request), {}, -1, {}, false});
    return;
  }
  // Fetch is let through, because it only brings the file to disk; the limit is for resources held
  // in memory.
  if (request.kind != Kind::Fetch && entry->size > kMaxLoadedResourceBytes) {
    tooLarge_.push_back(std::move(request));
    return;
  }
  if (!remote_) {
    // Fetch requests are made only in StartBatch, so the operation completed here is a batch's own
    // part and not one a caller was given.
    if (request.kind == Kind::Fetch) {
      // Local content needs no download.
      request.op->Succeed();
      return;
    }
    // The last field, downloadWhenBad, is false: a bad local file has no host to be fetched from
    // again.
    diskReads_.push_back(DiskRead{std::move(request), entry->hash, entry->size,
                                  fs::path(base_) / entry->path, false});
    return;
  }
  fs::path cached = CachedPath(*entry);
  std::error_code ec;
  // A file that is already on its way is not fetched twice: StartDownload adds the request to the
  // running transfer.
  if (downloads_.contains(entry->hash) || !fs::exists(cached, ec)) {
    StartDownload(std::move(request), *entry);
    return;
  }
  // downloadWhenBad is true here, so a cached copy that turns out bad is removed and fetched
  // again.
  diskReads_.push_back(DiskRead{std::move(request), entry->hash, entry->size, cached, true});
}

// Downloads are keyed by content hash, so two addresses with the same bytes share one transfer and
// one cached file.
void AddressableContentService::StartDownload(Request request, const CatalogEntry& entry) {
  auto found = downloads_.find(entry.hash);
  if (found != downloads_.end()) {
    found->second.waiting.push_back(std::move(request));
    return;
  }
  std::error_code ec;
  fs::create_directories(cacheFolder_, ec);
  Download& download = downloads_[entry.hash];
  download.entry = entry;
  // The counter gives a restarted download a name of its own, so it does not share a part file
  // with an earlier, cancelled attempt.
  download.partPath = cacheFolder_ / (entry.hash + ".part" + std::to_string(++partCounter_));
  download.waiting.push_back(std::move(request));

  // The catalogue's size bounds the transfer exactly: a host that sends more, less or forever
  // costs at most that much disk.
  HttpRequest http = RemoteRequest(entry.path);
  http.toFile = download.partPath;
  http.expectedBytes = entry.size;
  http.maxBodyBytes = entry.size;
  // Copied for the callbacks, which run later, when `entry` may belong to a catalogue that has
  // been replaced. They look the download up by hash because it may have been dropped by then.
  std::string hash = entry.hash;
  std::int64_t size = entry.size;
  download.id = http_->Send(
      std::move(http), [this, hash](HttpResponse& response) { DownloadFinished(hash, response); },
      [this, hash, size](std::int64_t received, std::int64_t) {
        auto it = downloads_.find(hash);
        if (it == downloads_.end() || size <= 0) return;
        // Held at 0.99 at most, because the hash check and the read still follow: 500 of 1000
        // bytes shows 0.5, and 1000 of 1000 shows 0.99.
        float fraction = static_cast<float>(received) / static_cast<float>(size);
        for (Request& waiting : it->second.waiting)
          waiting.op->SetProgress(fraction < 1 ? fraction : 0.99f);
      });
}

// First of three steps: the size is checked here, the hash in DownloadChecked, and DownloadDone
// renames the file. A failed transfer or a wrong size skips the hash and goes straight to
// DownloadDone with the reason.
void AddressableContentService::DownloadFinished(const std::string& hash, HttpResponse& response) {
  auto found = downloads_.find(hash);
  if (found == downloads_.end()) return;
  Download& download = found->second;
  const CatalogEntry& entry = download.entry;
  std::error_code ec;
  std::string error;
  if (!response.Ok()) {
    error = response.Reason();
  } else {
    std::uintmax_t size = fs::file_size(download.partPath, ec);
    if (ec)
      error = "the downloaded file cannot be read";
    else if (static_cast<std::int64_t>(size) != entry.size)
      error = "got " + std::to_string(size) + " bytes of " + std::to_string(entry.size);
  }
  if (error.empty()) {
    // The hash of a file as large as an atlas takes tens of milliseconds: it is checked on the
    // reader's threads, and DownloadChecked keeps the file once it matches.
    download.checkId = ++nextReadId_;
    // The id comes from the same counter as the disk reads, so no number stands for both a read
    // and a check when FinishReads sorts the results.
    checking_.emplace(download.checkId, hash);
    reader_->Submit({download.checkId,
                     download.partPath,
                     entry.size,
                     entry.hash,
                     {},
                     /*keepBytes=*/false});
    return;
  }
  DownloadDone(hash, error);
}

void AddressableContentService::DownloadChecked(const content::ContentReader::Result& result) {
  auto found = checking_.find(result.id);
  if (found == checking_.end()) return;
  // Moved out before the erase destroys the stored string.
  const std::string hash = std::move(found->second);
  checking_.erase(found);
  // A download dropped meanwhile (nobody waited for it) may have been started again.
  auto download = downloads_.find(hash);
  // If the dropped attempt was check 7, the new one has another id, so the late result of 7 is
  // ignored and cannot finish the wrong part file.
  if (download == downloads_.end() || download->second.checkId != result.id) return;
  std::string error;
  if (!result.problem.empty())
    error = result.hashMismatch ? "the downloaded bytes do not match the catalogue's hash"
                                : "the downloaded file cannot be read";
  DownloadDone(hash, error);
}

void AddressableContentService::DownloadDone(const std::string& hash, const std::string& failure) {
  // Taken out of the map first, so that a callback asking for the same file starts a new download
  // instead of joining this finished one. The node keeps the download, and the references into it,
  // alive until the function returns.
  auto node = downloads_.extract(hash);
  if (node.empty()) return;
  Download& download = node.mapped();
  const CatalogEntry& entry = download.entry;
  std::error_code ec;
  std::string error = failure;
  fs::path cached = CachedPath(entry);
  if (error.empty()) {
    // Only now does the file get its hash as its name, so an interrupted transfer leaves nothing
    // that CachedPath could find.
    fs::rename(download.partPath, cached, ec);
    if (ec) error = "cannot keep the file in the cache: " + ec.message();
  }
  if (!error.empty()) {
    // The cache never keeps a damaged or partial file.
    fs::remove(download.partPath, ec);
    std::string message =
        "Download of '" + entry.address + "' from " + RemoteUrl(entry.path) + " failed: " + error;
    for (Request& request : download.waiting)
      request.op->Fail(message);
    return;
  }
  // Marked under its final path, so that the reads queued next do not hash the file a second time.
  MarkVerified(cached);
  // downloadWhenBad is false: a file just fetched that still cannot be read fails its requests
  // instead of being downloaded over and over.
  for (Request& request : download.waiting)
    diskReads_.push_back(DiskRead{std::move(request), entry.hash, entry.size, cached, false});
}

void AddressableContentService::RunDiskReads() {
  // Taken as one lot: reads that callbacks add meanwhile wait for the next call.
  std::vector<DiskRead> reads = std::move(diskReads_);
  diskReads_.clear();
  for (DiskRead& read : reads) {
    ContentOperationPtr& op = read.request.op;
    if (op->Released()) continue;
    const std::string& address = op->Address();
    if (read.size < 0) {
      op->Fail("No content at address '" + address + "' in the catalogue");
      continue;
    }
    if (read.request.kind == Kind::Fetch) {
      // Looked up again, because an update may have replaced the catalogue since the request was
      // queued.
      const CatalogEntry* entry = catalog_ ? catalog_->Find(address) : nullptr;
      std::error_code ec;
      if (entry && IsVerified(read.path)) {
        op->Succeed();
      } else if (entry && fs::exists(read.path, ec)) {
        // Checked against its hash on the reader's threads; a bad copy is fetched again.
        const std::uint64_t id = ++nextReadId_;
        reader_->Submit({id, read.path, entry->size, entry->hash, {}});
        reading_.emplace(id, std::move(read));
      } else if (entry && read.downloadWhenBad) {
        // The cached file has gone since the request was queued, so it is downloaded instead.
        StartDownload(std::move(read.request), *entry);
      } else {
        op->Fail("Cannot bring '" + address + "' into the cache");
      }
      continue;
    }
    // Shared while another operation holds the same resource.
    if (read.request.kind == Kind::Image) {
      if (auto image = loaded_.Image(address)) {
        op->SucceedWithImage(std::move(image));
        continue;
      }
    }
    // An image request can also use bytes that another operation loaded raw; Complete then decodes
    // them here and not on the reader's threads.
    if (auto bytes = loaded_.Bytes(address)) {
      Complete(read.request, std::move(bytes));
      continue;
    }

    // The read, the hash (only for a file not verified yet) and the decode run on the reader's
    // threads; FinishReads completes the operation.
    content::ContentReader::Job job;
    job.id = ++nextReadId_;
    job.path = read.path;
    job.size = read.size;
    if (!IsVerified(read.path)) job.hash = read.hash;
    if (read.request.kind == Kind::Image) job.decoder = decoder_;
    reader_->Submit(std::move(job));
    // nextReadId_ still holds the id given to the job above; the request stays in reading_ until
    // FinishReads takes it out.
    reading_.emplace(nextReadId_, std::move(read));
  }
}

void AddressableContentService::FinishReads() {
  for (content::ContentReader::Result& result : reader_->Collect()) {
    // The reader returns two sorts of result: ids in reading_ are disk reads, the others are hash
    // checks of downloads.
    if (reading_.contains(result.id))
      readResults_[result.id] = std::move(result);
    else
      DownloadChecked(result);
  }
  // Operations complete in the order they were asked for, as they did when reads were done in
  // the frame: a later small file waits for an earlier large one.
  while (!reading_.empty()) {
    // The first entry must be the oldest request, which needs reading_ to iterate in rising id
    // order. If reads 4 and 5 are out and 5 is ready first, its result stays in readResults_ until
    // 4 has come.
    auto found = reading_.begin();
    auto ready = readResults_.find(found->first);
    if (ready == readResults_.end()) break;
    content::ContentReader::Result result = std::move(ready->second);
    readResults_.erase(ready);
    // Both maps let go of the read before a callback can run, so a callback that starts another
    // load meets no half-finished entry.
    DiskRead read = std::move(found->second);
    reading_.erase(found);
    ContentOperationPtr& op = read.request.op;
    if (op->Released()) continue;
    const std::string& address = op->Address();
    if (!result.problem.empty()) {
      // Not only a wrong hash but also a failed read gets here. The read that follows the new
      // download has downloadWhenBad off, so a request goes round this way only once.
      if (read.downloadWhenBad) {
        std::error_code ec;
        fs::remove(read.path, ec);
        const CatalogEntry* entry = catalog_ ? catalog_->Find(address) : nullptr;
        if (entry) {
          StartDownload(std::move(read.request), *entry);
          continue;
        }
      }
      op->Fail("Cannot load '" + address + "': " + result.problem);
      continue;
    }
    // Done before the outcome is sorted by kind, since a picture that does not decode can still
    // have the right bytes and need not be hashed again.
    if (result.hashChecked) MarkVerified(read.path);
    if (read.request.kind == Kind::Fetch) {
      op->Succeed();
      continue;
    }
    if (read.request.kind == Kind::Image) {
      if (!result.image) {
        op->Fail("Cannot decode the picture at '" + address + "': " + result.decodeError);
        continue;
      }
      // Kept first, because the next line moves the pointer away.
      loaded_.Keep(address, result.image);
      op->SucceedWithImage(std::move(result.image));
      continue;
    }
    Complete(read.request, std::move(result.bytes));
  }
}

// A verified file keeps its stamp (size and modification time); a cached file's stamp is also
// kept on disk beside it, so that it is hashed once when it enters the cache, not at every start.
namespace {

// Nothing when the file is missing or cannot be examined; IsVerified takes that as not verified.
// The time is a raw clock count, meant only to be compared for equality.
std::optional<std::pair<std::uintmax_t, std::int64_t>> StampOf(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return std::pair<std::uintmax_t, std::int64_t>{
      size, static_cast<std::int64_t>(time.time_since_epoch().count())};
}

std::string StampText(const std::pair<std::uintmax_t, std::int64_t>& stamp) {
  return std::to_string(stamp.first) + " " + std::to_string(stamp.second);
}

}  // namespace

// Compares stamps and hashes nothing. Memory is asked first, then, for files directly in the cache
// folder, the stamp kept on disk.
bool AddressableContentService::IsVerified(const fs::path& path) {
  const std::optional<std::pair<std::uintmax_t, std::int64_t>> now = StampOf(path);
  if (!now) return false;
  const std::string key = path.string();
  // A known file whose size or time has changed is refused here, without a look at the stamp on
  // disk.
  if (auto found = verified_.find(key); found != verified_.end()) return found->second == *now;
  if (!remote_ || path.parent_path() != cacheFolder_) return false;
  std::optional<std::string> kept = files::ReadFile(cacheFolder_ / "verified" / path.filename());
  if (!kept || *kept != StampText(*now)) return false;
  // Copied into memory, so that the stamp file is read only once for a file that stays as it is.
  verified_[key] = *now;
  return true;
}

void AddressableContentService::MarkVerified(const fs::path& path) {
  // Records the file as it is at this moment, so call it only after the content has been checked.
  const std::optional<std::pair<std::uintmax_t, std::int64_t>> now = StampOf(path);
  if (!now) return;
  verified_[path.string()] = *now;
  // Local content is remembered in memory only, so its files are hashed again in the next run.
  if (!remote_ || path.parent_path() != cacheFolder_) return;
  // A lost or torn stamp only means one more hash of the file.
  std::error_code ec;
  fs::create_directories(cacheFolder_ / "verified", ec);
  files::WriteFileAtomic(cacheFolder_ / "verified" / path.filename(), StampText(*now));
}

// Finishes a byte or image request from bytes already in memory. Fetch requests must not come
// here, as anything that is not Bytes is decoded as a picture.
void AddressableContentService::Complete(Request& request,
                                         std::shared_ptr<const std::string> bytes) {
  ContentOperation& op = *request.op;
  if (request.kind == Kind::Bytes) {
    loaded_.Keep(op.Address(), bytes);
    op.SucceedWithBytes(std::move(bytes));
    return;
  }
  std::string error;
  // Runs on the thread that called, unlike the decode of a picture fresh from disk.
  std::shared_ptr<const ContentImage> image = decoder_(*bytes, &error);
  if (!image) {
    op.Fail("Cannot decode the picture at '" + op.Address() + "': " + error);
    return;
  }
  loaded_.Keep(op.Address(), image);
  op.SucceedWithImage(std::move(image));
}

// Downloads ahead of use.

ContentOperationPtr AddressableContentService::GetDownloadSize(
    const std::vector<std::string>& keys) {
  // The name is not an address; the keys travel in the request and are looked up when Poll answers
  // it.
  auto op = std::make_shared<ContentOperation>("download size");
  Submit({op, Kind::Size, keys});
  return op;
}

ContentOperationPtr AddressableContentService::DownloadDependencies(
    const std::vector<std::string>& keys) {
  auto op = std::make_shared<ContentOperation>("download");
  Submit({op, Kind::Download, keys});
  return op;
}

void AddressableContentService::Submit(Request request) {
  // Requests made before the catalogue is read wait for it.
  if (initState_ != InitState::Done) {
    // Queued before the read is started, so the request is already on the list when the attempt
    // ends.
    waitingForCatalog_.push_back(std::move(request));
    if (initState_ == InitState::NotStarted) StartInitialize();
  } else {
    Resolve(std::move(request));
  }
}

bool AddressableContentService::EntriesFor(const std::vector<std::string>& keys,
                                           std::vector<const CatalogEntry*>& out,
                                           std::string& unknown) const {
  // An address wins over a label of the same name. The set drops repeats, so an address given
  // together with a label that covers it yields one entry. The pointers lead into catalog_ and
  // hold only until it is replaced. After a return of false, `out` may still hold the entries of
  // earlier keys.
  std::set<std::string> seen;
  for (const std::string& key : keys) {
    std::vector<const CatalogEntry*> found;
    if (const CatalogEntry* entry = catalog_->Find(key))
      found.push_back(entry);
    else
      found = catalog_->WithLabel(key);
    if (found.empty()) {
      unknown = key;
      return false;
    }
    for (const CatalogEntry* entry : found)
      if (seen.insert(entry->address).second) out.push_back(entry);
  }
  return true;
}

// Runs the cheap tests first: stamp, existence, size. Only a file that passes them without a stamp
// is hashed, on the calling thread, and a match is marked so that the next query stops at the
// stamp.
bool AddressableContentService::IsCached(const CatalogEntry& entry) {
  fs::path cached = CachedPath(entry);
  if (IsVerified(cached)) return true;
  std::error_code ec;
  if (!fs::exists(cached, ec)) return false;
  std::uintmax_t size = fs::file_size(cached, ec);
  if (ec || static_cast<std::int64_t>(size) != entry.size) return false;
  std::optional<std::string> hash = content::HashFile(cached);
  if (!hash || *hash != entry.hash) return false;
  MarkVerified(cached);
  return true;
}

// Makes one inner operation per entry and leaves it to UpdateBatches to sum them up. An unknown
// key fails the whole batch before a transfer is started.
void AddressableContentService::StartBatch(Request request) {
  std::vector<const CatalogEntry*> entries;
  std::string unknown;
  if (!EntriesFor(request.keys, entries, unknown)) {
    request.op->Fail("No content at address or label '" + unknown + "' in the catalogue");
    return;
  }
  Batch batch;
  batch.op = request.op;
  for (const CatalogEntry* entry : entries) {
    auto part = std::make_shared<ContentOperation>(entry->address);
    batch.parts.push_back(part);
    // At least 1, so that an empty file still has a share and the total is not 0 while there are
    // parts.
    batch.weights.push_back(std::max<std::int64_t>(entry->size, 1));
    Request fetch{part, Kind::Fetch, {}};
    std::error_code ec;
    if (!remote_ || downloads_.contains(entry->hash) || !fs::exists(CachedPath(*entry), ec))
      Resolve(std::move(fetch));
    else
      // A cached copy is checked against its hash in the next Poll, and fetched again if bad.
      diskReads_.push_back(
          DiskRead{std::move(fetch), entry->hash, entry->size, CachedPath(*entry), true});
  }
  // A batch without keys has no parts and succeeds at the next UpdateBatches.
  batches_.push_back(std::move(batch));
}

void AddressableContentService::UpdateBatches() {
  std::vector<std::pair<ContentOperationPtr, std::string>> finished;
  for (auto it = batches_.begin(); it != batches_.end();) {
    Batch& batch = *it;
    // Releasing the parts lets Release cancel transfers that nobody else waits for. The parts are
    // moved out and the batch erased before that.
    if (batch.op->Released()) {
      std::vector<ContentOperationPtr> parts = std::move(batch.parts);
      it = batches_.erase(it);
      for (const ContentOperationPtr& part : parts)
        Release(part);
      continue;
    }
    std::int64_t total = 0;
    double done = 0;
    bool allDone = true;
    std::string error;
    for (std::size_t i = 0; i < batch.parts.size(); ++i) {
      const ContentOperation& part = *batch.parts[i];
      total += batch.weights[i];
      // Weighted by size: with files of 300 and 100 bytes, the first half done and the second not
      // begun, the batch shows 150 / 400 = 0.375.
      done += part.PercentComplete() * static_cast<double>(batch.weights[i]);
      allDone = allDone && part.IsDone();
      // The first failure in part order is the one reported, and only once the other parts have
      // ended too; files that did arrive stay in the cache.
      if (error.empty() && part.Status() == ContentStatus::Failed) error = part.Error();
    }
    if (!allDone) {
      batch.op->SetProgress(total > 0 ? static_cast<float>(done / static_cast<double>(total)) : 0);
      ++it;
      continue;
    }
    finished.emplace_back(batch.op, error);
    it = batches_.erase(it);
  }
  // Completion callbacks may start new operations: call them once the list is settled.
  for (auto& [op, error] : finished) {
    if (error.empty())
      op->Succeed();
    else
      op->Fail(error);
  }
}

void AddressableContentService::Release(const ContentOperationPtr& operation) {
  // Releasing null, or the same operation twice, does nothing.
  if (!operation || operation->Released()) return;
  // Marked before the loop, which would otherwise still count this operation as waiting.
  operation->MarkReleased();
  // A download nobody waits for any more is dropped.
  for (auto it = downloads_.begin(); it != downloads_.end();) {
    bool wanted = false;
    // One live request is enough to keep a shared transfer going.
    for (const Request& request : it->second.waiting)
      wanted = wanted || !request.op->Released();
    if (wanted) {
      ++it;
      continue;
    }
    http_->Cancel(it->second.id);
    std::error_code ec;
    fs::remove(it->second.partPath, ec);
    it = downloads_.erase(it);
  }
}

bool AddressableContentService::IsContentReachable() const {
  if (!remote_) return true;
  // A host on this device needs no network, so it counts as reachable while the device is offline.
  return IsLoopbackHost(UrlHost(base_)) || DeviceHasNetwork();
}

std::size_t AddressableContentService::LoadedResourceCount() const {
  return loaded_.Count();
}

// Frame.

void AddressableContentService::Poll() {
  // The steps follow the path of a request: catalogue, deferred work, transfers, disk reads, size
  // queries. Batches come last, so that parts finished in this call count in the same call.
  if (catalogReadPending_) {
    catalogReadPending_ = false;
    const fs::path path = remote_ ? cacheFolder_ / content::kCatalogFileName
                                  : fs::path(base_) / content::kCatalogFileName;
    // The thread works on its own copy of the path and returns a CatalogRead; the service's
    // catalogue and state change only below, on the thread that polls.
    catalogRead_ = std::async(std::launch::async, [this, path] {
      LowerThisThreadsPriority();
      CatalogRead read;
      read.path = path;
      read.text = ReadCatalogFile(path, read.error);
      if (read.text) read.parsed = ContentCatalog::Parse(*read.text, &read.error);
      return read;
    });
  }
  // A wait of zero only asks whether the result is there, so the frame is not held up by a slow
  // disk.
  if (catalogRead_.valid() &&
      catalogRead_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    CatalogRead read = catalogRead_.get();
    const fs::path& path = read.path;
    std::string& readError = read.error;
    std::optional<std::string>& text = read.text;
    if (!text && remote_) {
      // The cached copy is unreadable or damaged: ask the host instead.
      Log::Warning("[ContentService] The cached catalogue cannot be used: " + readError);
      std::error_code ec;
      fs::remove(path, ec);
      // With the cached file gone, StartInitialize takes its other branch and sends a request.
      StartInitialize();
    } else {
      std::optional<ContentCatalog>& parsed = read.parsed;
      if (!parsed && remote_) {
        Log::Warning("[ContentService] The cached catalogue cannot be used: " + readError);
        std::error_code ec;
        fs::remove(path, ec);
        StartInitialize();
      } else {
        // Local content comes here even when the file could not be read or parsed: there is no
        // host to turn to, so CatalogArrived fails the waiting operations.
        CatalogArrived(std::move(text), readError, std::move(parsed));
      }
    }
  }
  RunDeferred();
  // Serves an Initialize made after the catalogue was read: its operation completes here and not
  // inside the call.
  if (initState_ == InitState::Done && !initOps_.empty()) {
    std::vector<ContentOperationPtr> ops = std::move(initOps_);
    initOps_.clear();
    for (const ContentOperationPtr& op : ops)
      op->Succeed();
  }
  if (ownHttp_) ownHttp_->Poll();
  // Moved out first, as a failure callback may ask for another resource over the limit; that one
  // waits for the next call.
  std::vector<Request> tooLarge = std::move(tooLarge_);
  tooLarge_.clear();
  for (Request& request : tooLarge)
    request.op->Fail(
        "Cannot load '" + request.op->Address() + "': the catalogue gives it more than " +
        std::to_string(kMaxLoadedResourceBytes) + " bytes, the limit of a loaded resource");
  RunDiskReads();
  FinishReads();

  std::vector<Request> sizes = std::move(sizeQueries_);
  sizeQueries_.clear();
  for (Request& query : sizes) {
    if (query.op->Released()) continue;
    std::vector<const CatalogEntry*> entries;
    std::string unknown;
    if (!EntriesFor(query.keys, entries, unknown)) {
      query.op->Fail("No content at address or label '" + unknown + "' in the catalogue");
      continue;
    }
    // Local content answers 0. For a remote host only files without a good cached copy count: of
    // two files of 300 and 200 bytes with the first cached, the answer is 200.
    std::int64_t bytes = 0;
    if (remote_)
      for (const CatalogEntry* entry : entries)
        if (!IsCached(*entry)) bytes += entry->size;
    query.op->SucceedWithSize(bytes);
  }
  UpdateBatches();
}

// Catalogue updates.

std::optional<std::string> AddressableContentService::ReadCatalogFile(const fs::path& path,
                                                                      std::string& error) const {
  // Also called from the background thread that Poll starts, so it must not touch the service's
  // changing state. A file over kMaxCatalogBytes is refused with a reason.
  std::string problem;
  std::optional<std::string> text =
      files::ReadFileUpTo(path, static_cast<std::uintmax_t>(kMaxCatalogBytes), &problem);
  if (!text) error = path.string() + ": " + problem;
  return text;
}

ContentOperationPtr AddressableContentService::CheckForCatalogUpdates() {
  auto op = std::make_shared<ContentOperation>("catalogue check");
  Submit({op, Kind::Check, {}});
  return op;
}

ContentOperationPtr AddressableContentService::UpdateCatalogs(
    const std::vector<std::string>& catalogIds) {
  auto op = std::make_shared<ContentOperation>("catalogue update");
  Submit({op, Kind::Update, catalogIds});
  return op;
}

ContentOperationPtr AddressableContentService::ClearDependencyCache(const std::string& key) {
  auto op = std::make_shared<ContentOperation>(key);
  Submit({op, Kind::Clear, {key}});
  return op;
}

void AddressableContentService::StartCatalogCheck(Request request) {
  if (!remote_) {
    // There is no host to ask, so RunDeferred reads the catalogue file in the next Poll.
    deferred_.push_back(std::move(request));
    return;
  }
  HttpRequest http = RemoteRequest(content::kCatalogFileName);
  http.maxBodyBytes = kMaxCatalogBytes;
  // Conditional: an unchanged catalogue answers 304 with no body.
  if (std::optional<std::string> text = files::ReadFile(cacheFolder_ / kCatalogValidatorsFile)) {
    if (std::optional<JsonValue> meta = JsonValue::Parse(*text)) {
      const std::string& etag = (*meta)["etag"].AsString();
      const std::string& lastModified = (*meta)["lastModified"].AsString();
      // Validators are the host's own texts, kept only if they fit in a header line.
      auto safe = [](const std::string& v) {
        // A line break inside a value would start a header of its own; an empty value means the
        // host sent none.
        return !v.empty() && v.size() < 256 && v.find_first_of("\r\n") == std::string::npos;
      };
      if (safe(etag)) http.headers.push_back("If-None-Match: " + etag);
      if (safe(lastModified)) http.headers.push_back("If-Modified-Since: " + lastModified);
    }
  }
  // The callback holds this shared pointer, which keeps the operation alive until the answer
  // comes.
  ContentOperationPtr op = request.op;
  http_->Send(std::move(http), [this, op](HttpResponse& response) {
    if (op->Released()) return;
    // Handled before the failure test: for a conditional request 304 means that nothing is new, so
    // the check succeeds with an empty list.
    if (response.error.empty() && response.status == 304) {
      op->SucceedWithCatalogIds({});
      return;
    }
    if (!response.Ok()) {
      op->Fail("Cannot check the content catalogue " + RemoteUrl(content::kCatalogFileName) + ": " +
               response.Reason());
      return;
    }
    CatalogChecked(*op, std::move(response.body), &response);
  });
}

// Decides by the catalogue's version whether there is an update. A different version is only set
// aside: loads go on with the current catalogue until ApplyCatalogUpdate puts the new one in
// place.
void AddressableContentService::CatalogChecked(ContentOperation& op, std::string text,
                                               const HttpResponse* response) {
  std::string error;
  std::optional<ContentCatalog> parsed = ContentCatalog::Parse(text, &error);
  if (!parsed) {
    op.Fail("The new content catalogue cannot be read: " + error);
    return;
  }
  if (catalog_ && parsed->version == catalog_->version) {
    // The same version may come with new validators; keeping them lets the next check end in a
    // 304.
    if (response) KeepCatalogValidators(*response);
    op.SucceedWithCatalogIds({});
    return;
  }
  pendingCatalog_ = std::move(parsed);
  pendingCatalogText_ = std::move(text);
  pendingValidators_.reset();
  // Held back until the update is applied. Stored now, they would make the next check answer "not
  // modified" although the update has not been taken.
  if (response) pendingValidators_ = *response;
  op.SucceedWithCatalogIds({std::string(kCatalogId)});
}

void AddressableContentService::ApplyCatalogUpdate(Request& request) {
  std::vector<ContentLocator> locators;
  // All ids are tested before anything changes, so a wrong one leaves both the current and the
  // waiting catalogue as they were.
  for (const std::string& id : request.keys) {
    if (id != kCatalogId || !pendingCatalog_) {
      request.op->Fail("No update of the catalogue '" + id + "' is waiting; check first");
      return;
    }
  }
  // An empty list is no error: it succeeds and leaves a waiting update waiting.
  if (request.keys.empty()) {
    request.op->SucceedWithLocators({});
    return;
  }
  ContentLocator locator{std::string(kCatalogId), {}};
  // Compared while catalog_ is still the old one. New addresses and changed hashes are listed:
  // with A the same, B changed and C added, the keys are B and C. Addresses that the update
  // dropped are not listed.
  for (const CatalogEntry& entry : pendingCatalog_->Entries()) {
    const CatalogEntry* old = catalog_ ? catalog_->Find(entry.address) : nullptr;
    if (!old || old->hash != entry.hash) locator.keys.push_back(entry.address);
  }
  if (remote_) {
    std::string error;
    if (!files::WriteFileAtomic(cacheFolder_ / content::kCatalogFileName, pendingCatalogText_,
                                &error))
      Log::Warning("[ContentService] Cannot keep the catalogue in the cache: " + error);
    if (pendingValidators_) KeepCatalogValidators(*pendingValidators_);
  }
  catalog_ = std::move(pendingCatalog_);
  // Taken before the text is cleared below, so that the next local check compares against the
  // catalogue now in use.
  catalogTextHash_ = std::hash<std::string>{}(pendingCatalogText_);
  pendingCatalog_.reset();
  pendingCatalogText_.clear();
  pendingValidators_.reset();
  // New loads read the new catalogue's files; holders of old resources keep theirs.
  loaded_.Forget();
  request.op->SucceedWithLocators({std::move(locator)});
}

void AddressableContentService::ClearCached(Request& request) {
  std::vector<const CatalogEntry*> entries;
  std::string unknown;
  if (!EntriesFor(request.keys, entries, unknown)) {
    request.op->Fail("No content at address or label '" + unknown + "' in the catalogue");
    return;
  }
  // Local files are the content itself and not a cache, so they are left alone and the request
  // succeeds.
  if (remote_) {
    for (const CatalogEntry* entry : entries) {
      if (downloads_.contains(entry->hash)) continue;  // a running download finishes whole
      const fs::path cached = CachedPath(*entry);
      std::error_code ec;
      // Removing a file that does not exist sets no error, so clearing content that was never
      // downloaded succeeds.
      fs::remove(cached, ec);
      if (ec) {
        // Files removed before this one stay removed; the request ends at the first that fails.
        request.op->Fail("Cannot remove " + cached.string() + ": " + ec.message());
        return;
      }
      verified_.erase(cached.string());
    }
  }
  request.op->Succeed();
}

void AddressableContentService::RunDeferred() {
  // Moved out first, so that requests made by the callbacks below run in the next Poll and not in
  // this loop.
  std::vector<Request> due = std::move(deferred_);
  deferred_.clear();
  for (Request& request : due) {
    if (request.op->Released()) continue;
    switch (request.kind) {
      // Only checks of local content get here; StartCatalogCheck sends those of a remote host over
      // HTTP.
      case Kind::Check: {
        std::string error;
        std::optional<std::string> text =
            ReadCatalogFile(fs::path(base_) / content::kCatalogFileName, error);
        if (!text)
          request.op->Fail("Cannot check the content catalogue: " + error);
        else if (catalog_ && catalogTextHash_ == std::hash<std::string>{}(*text))
          request.op->SucceedWithCatalogIds({});  // the same text: no parse
        else
          CatalogChecked(*request.op, std::move(*text), nullptr);
        break;
      }
      case Kind::Update:
        ApplyCatalogUpdate(request);
        break;
      case Kind::Clear:
        ClearCached(request);
        break;
      // Nothing but Check, Update and Clear is put on this list.
      default:
        break;
    }
  }
}

}  // namespace tintaro
