/*
 * Serves addresses that begin with a prefix from a local folder and hands other requests to an
 * inner service, which may be absent. A local load is checked on the calling thread, then either
 * queued in known_ with its outcome or sent to the reader's worker and remembered in running_ by
 * job id. Poll, hooked to the engine's input stage, completes both kinds, so a local load never
 * finishes inside the call that started it. Resources handed out are noted in loaded_, which lets
 * later loads share them.
 */
#include "platform/content/overlay_content_service.h"

#include <algorithm>

#include "platform/content/addressable_content_service.h"
#include "platform/content/content_catalog.h"
#include "platform/content/content_reader.h"

namespace tintaro {
namespace {

// A done operation for the kinds the folder has no part in, when there is no inner service.
ContentOperationPtr Done(const std::string& address) {
  auto op = std::make_shared<ContentOperation>(address);
  // Already succeeded when the caller receives it, unlike the local loads, which wait for Poll.
  op->Succeed();
  return op;
}

}  // namespace

OverlayContentService::OverlayContentService(Engine& engine, std::unique_ptr<ContentService> inner,
                                             std::string prefix, std::filesystem::path folder)
    : engine_(engine),
      inner_(std::move(inner)),
      prefix_(std::move(prefix)),
      folder_(std::move(folder)),
      reader_(std::make_unique<content::ContentReader>(1)) {
  // The hook captures `this`, so it must be removed before the object goes.
  hook_ = engine_.AddHook(FrameStage::Input, [this] { Poll(); });
}

OverlayContentService::~OverlayContentService() {
  // Removed first so that no Poll can run once the reader is gone. Resetting the reader then joins
  // its worker, which may take as long as the job in progress.
  engine_.RemoveHook(hook_);
  reader_.reset();
}

bool OverlayContentService::IsLocal(const std::string& address) const {
  return address.rfind(prefix_, 0) == 0;
}

ContentOperationPtr OverlayContentService::Initialize() {
  return inner_ ? inner_->Initialize() : Done("");
}

ContentOperationPtr OverlayContentService::LoadBytes(const std::string& address) {
  // A local address never falls back to the inner service, even when the file is missing. Without
  // an inner service a foreign address still goes to LoadLocal, which reports the failure.
  if (!IsLocal(address) && inner_) return inner_->LoadBytes(address);
  return LoadLocal(address, false);
}

ContentOperationPtr OverlayContentService::LoadImage(const std::string& address) {
  if (!IsLocal(address) && inner_) return inner_->LoadImage(address);
  return LoadLocal(address, true);
}

ContentOperationPtr OverlayContentService::LoadLocal(const std::string& address, bool image) {
  auto op = std::make_shared<ContentOperation>(address);
  // Completed at the next poll with the reason, as every outcome.
  auto fail = [&](const std::string& why) {
    // With both resource pointers null, Poll treats the entry as a failure.
    known_.push_back({op, address + ": " + why, nullptr, nullptr});
    return op;
  };
  if (!IsLocal(address)) return fail("no content service serves this address");
  // Only plain relative paths inside the folder: no "..", no root, no empty parts.
  const std::string relative = address.substr(prefix_.size());
  // Must come before the join below: appending an absolute path to folder_ would replace the
  // folder altogether.
  if (!content::IsSafeRelativePath(relative)) return fail("not a file of the player's folder");
  // Shared while another holder keeps it (the thumbnail and the game read the same level file).
  if (image) {
    // Sharing starts only once Poll has completed an earlier load, so two loads of one address in
    // the same frame read the file twice. Bytes and pictures are kept apart, and held bytes do not
    // serve a picture load.
    if (std::shared_ptr<const ContentImage> kept = loaded_.Image(address)) {
      // The queued entry owns the resource, so it stays alive until Poll even if its other holders
      // let go.
      known_.push_back({op, {}, nullptr, std::move(kept)});
      return op;
    }
  } else if (std::shared_ptr<const std::string> kept = loaded_.Bytes(address)) {
    known_.push_back({op, {}, std::move(kept), nullptr});
    return op;
  }
  const std::filesystem::path path = folder_ / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail("cannot read it (" + ec.message() + ")");
  // The limit is checked before the job exists, so an oversized file never reaches the worker. The
  // shift turns bytes into MiB; 4194304 would read as 4.
  if (size > static_cast<std::uintmax_t>(kMaxFileBytes))
    return fail("the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
  content::ContentReader::Job job;
  job.id = nextJob_++;
  job.path = path;
  // The size seen now becomes the size the reader demands, so a file that changes length before
  // its turn fails. The job's hash stays empty, as no catalogue covers this folder, and the reader
  // skips that check.
  job.size = static_cast<std::int64_t>(size);
  if (image) job.decoder = &DecodeContentImage;
  running_[job.id] = op;
  reader_->Submit(std::move(job));
  return op;
}

void OverlayContentService::Poll() {
  // Taken out of the member first, so a load started while this loop runs joins a fresh list and
  // waits for the next poll.
  std::vector<Known> known = std::move(known_);
  known_.clear();
  for (Known& outcome : known) {
    if (outcome.op->Released()) continue;
    if (outcome.image)
      outcome.op->SucceedWithImage(std::move(outcome.image));
    else if (outcome.bytes)
      outcome.op->SucceedWithBytes(std::move(outcome.bytes));
    else
      outcome.op->Fail(std::move(outcome.failure));
  }
  // Spares idle frames the reader's lock.
  if (running_.empty()) return;
  for (content::ContentReader::Result& result : reader_->Collect()) {
    auto found = running_.find(result.id);
    // Release erased the entry while the worker was still busy, so the result has no taker.
    if (found == running_.end()) continue;
    // Copied before the erase, which drops the map's own reference.
    ContentOperationPtr op = found->second;
    running_.erase(found);
    if (op->Released()) continue;
    // The order matters: null bytes mean the file was unusable, while a decode error comes with
    // good bytes and would otherwise pass as a plain byte load.
    if (!result.bytes) {
      op->Fail(op->Address() + ": " + result.problem);
    } else if (!result.decodeError.empty()) {
      op->Fail(op->Address() + ": " + result.decodeError);
    } else if (result.image) {
      // Noted before the move empties the pointer. loaded_ holds it weakly, so this does not
      // extend the picture's life.
      loaded_.Keep(op->Address(), result.image);
      op->SucceedWithImage(std::move(result.image));
    } else {
      loaded_.Keep(op->Address(), result.bytes);
      op->SucceedWithBytes(std::move(result.bytes));
    }
  }
}

void OverlayContentService::Release(const ContentOperationPtr& operation) {
  // Releasing null or releasing twice does nothing.
  if (!operation || operation->Released()) return;
  if (!IsLocal(operation->Address()) && inner_) {
    inner_->Release(operation);
    return;
  }
  // Its resource goes with its last holder; a read or outcome still to come is dropped.
  operation->MarkReleased();
  // The worker is not interrupted; Poll later finds no entry for the job id. An outcome waiting in
  // known_ stays there until Poll sees the released mark and skips it.
  std::erase_if(running_, [&](const auto& entry) { return entry.second == operation; });
}

ContentOperationPtr OverlayContentService::GetDownloadSize(const std::vector<std::string>& keys) {
  // The qualified call picks the base class's own version; an unqualified one would dispatch back
  // here and recurse without end.
  return inner_ ? inner_->GetDownloadSize(keys) : ContentService::GetDownloadSize(keys);
}

ContentOperationPtr OverlayContentService::DownloadDependencies(
    const std::vector<std::string>& keys) {
  return inner_ ? inner_->DownloadDependencies(keys) : ContentService::DownloadDependencies(keys);
}

ContentOperationPtr OverlayContentService::CheckForCatalogUpdates() {
  return inner_ ? inner_->CheckForCatalogUpdates() : ContentService::CheckForCatalogUpdates();
}

ContentOperationPtr OverlayContentService::UpdateCatalogs(
    const std::vector<std::string>& catalogIds) {
  return inner_ ? inner_->UpdateCatalogs(catalogIds) : ContentService::UpdateCatalogs(catalogIds);
}

ContentOperationPtr OverlayContentService::ClearDependencyCache(const std::string& key) {
  // Local files are read straight from the folder, so the inner service is not asked to clear
  // anything for them.
  if (IsLocal(key)) return Done(key);
  return inner_ ? inner_->ClearDependencyCache(key) : ContentService::ClearDependencyCache(key);
}

ContentOperationPtr OverlayContentService::LoadTemplate(const std::string& address) {
  return inner_ ? inner_->LoadTemplate(address) : ContentService::LoadTemplate(address);
}

bool OverlayContentService::IsContentReachable() const {
  return !inner_ || inner_->IsContentReachable();
}

bool OverlayContentService::IsAddressReachable(const std::string& address) const {
  return IsLocal(address) || !inner_ || inner_->IsAddressReachable(address);
}

std::optional<bool> OverlayContentService::HasContent(const std::string& address) const {
  // Gives no answer for a local address; whether the file exists is found out by the load. A
  // foreign address without an inner service is a firm no, matching the failure in LoadLocal.
  if (IsLocal(address)) return std::nullopt;
  return inner_ ? inner_->HasContent(address) : std::optional<bool>(false);
}

std::string OverlayContentService::CatalogVersion() const {
  return inner_ ? inner_->CatalogVersion() : std::string();
}

std::string OverlayContentService::BaseAddress() const {
  return inner_ ? inner_->BaseAddress() : std::string();
}

std::size_t OverlayContentService::LoadedResourceCount() const {
  // Expired entries do not count, and a file held both as bytes and as a picture counts twice.
  return loaded_.Count() + (inner_ ? inner_->LoadedResourceCount() : 0);
}

}  // namespace tintaro
