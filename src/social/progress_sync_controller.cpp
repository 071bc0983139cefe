/*
 * Keeps three things in step: the progress in the running game, the account's document last seen
 * (remote_ at generation_), and the uploads between them. Tick, called every frame, starts a
 * download while remote_ is empty and otherwise an upload when pending_ is set. Answers come back
 * through OnDownloaded, OnUploaded or OnFailed, which update remote_, pending_ and wait_ for the
 * next Tick to read. busy_ holds back a second request from Tick, and epoch_ separates the answers
 * of the current sign-in from those of earlier ones.
 */
#include "social/progress_sync_controller.h"

#include <thread>

#include "coloring/game_manager.h"
#include "economy/currency_manager.h"
#include "platform/backend.h"
#include "platform/http.h"
#include "platform/log.h"
#include "social/game_progress.h"

namespace tintaro {
namespace {

constexpr const char* kTag = "[ProgressSync] ";

}  // namespace

// The game.

std::optional<SyncDocument> GameProgressSource::Capture() {
  // Both managers are needed, since levels and currencies go into one document. With none
  // returned, the controller falls back on its last capture.
  if (!GameManager::Exists() || !CurrencyManager::Exists()) return std::nullopt;
  return CaptureGameProgress(*GameManager::Instance(), *CurrencyManager::Instance());
}

bool GameProgressSource::Apply(const SyncDocument& remote) {
  if (!GameManager::Exists() || !CurrencyManager::Exists()) return false;
  ApplyGameProgress(remote, *GameManager::Instance(), *CurrencyManager::Instance());
  return true;
}

// The controller.

ProgressSyncController::ProgressSyncController(BackendClient& backend, HttpClient& http,
                                               ProgressSource& source, Settings settings)
    : backend_(backend), http_(http), source_(source), settings_(settings), clock_([] {
        return std::chrono::steady_clock::now();
      }) {}

ProgressSyncController::~ProgressSyncController() {
  *alive_ = false;
}

void ProgressSyncController::Tick() {
  const bool signedIn = backend_.IsSignedIn();
  if (!signedIn) {
    if (signedIn_) Stop();
    return;
  }
  // The session number also catches a new sign-in that happened between two frames, when
  // IsSignedIn was not seen to turn false. Stop then drops the former session's document, so it is
  // not merged into the new account.
  if (!signedIn_ || backend_.SessionNumber() != session_) {
    // A sign-in (at start or later): read the account's progress first.
    Stop();
    signedIn_ = true;
    session_ = backend_.SessionNumber();
    Log::Info(std::string(kTag) + "Signed in: reading the progress kept on the account.");
  }
  // Runs ahead of the busy and wait checks, because applying a document already held needs no
  // request and should not be delayed by one.
  ApplyIfDue();
  if (busy_) return;
  if (wait_ == Wait::Blocked || wait_ == Wait::Refused) return;
  if (wait_ == Wait::Backoff && clock_() < nextAttempt_) return;
  if (!remote_) {
    Download();
  } else if (pending_ && (!uploadedOnce_ || clock_() >= lastUpload_ + settings_.minUploadGap)) {
    Upload();
  }
}

void ProgressSyncController::Stop() {
  if (signedIn_) Log::Info(std::string(kTag) + "Signed out: progress is no longer synced.");
  // Requests still travelling cannot be recalled. Raising the epoch makes their callbacks return
  // early, which is why busy_ can be cleared here without waiting for them.
  ++epoch_;
  signedIn_ = false;
  busy_ = false;
  remote_.reset();
  generation_ = 0;
  needsApply_ = false;
  wait_ = Wait::None;
  backoff_ = std::chrono::milliseconds(0);
  conflictRounds_ = 0;
  lastError_.clear();
  // What was played meanwhile is uploaded after the next sign-in's download.
  pending_ = true;
}

void ProgressSyncController::LocalSaved() {
  // What the last merge left for later (the level that was open) is brought in on the next frame.
  if (remote_) needsApply_ = true;
  if (std::optional<SyncDocument> now = source_.Capture()) lastCapture_ = std::move(now);
  if (!lastCapture_) return;
  // Nothing new since the account's document: nothing to upload.
  std::optional<SyncDocument> merged = Merged();
  if (!remote_ || !merged || *merged != *remote_) pending_ = true;
  // A change after a refused upload is worth another try.
  if (wait_ == Wait::Refused && pending_) wait_ = Wait::None;
}

// Lifts Blocked and Refused as well as Backoff. With no remote_ the Tick below downloads again;
// otherwise pending_ asks for an upload even when nothing changed, still subject to the upload gap
// and to a request in flight.
void ProgressSyncController::Retry() {
  wait_ = Wait::None;
  backoff_ = std::chrono::milliseconds(0);
  conflictRounds_ = 0;
  if (remote_) pending_ = true;
  Tick();
}

// Captures afresh where it can and keeps the previous capture when there is no game, so an upload
// can still go out between scenes. Without remote_ the result is the local progress alone.
std::optional<SyncDocument> ProgressSyncController::Merged() {
  if (std::optional<SyncDocument> now = source_.Capture()) lastCapture_ = std::move(now);
  if (!lastCapture_) return std::nullopt;
  return remote_ ? MergeProgress(*lastCapture_, *remote_) : *lastCapture_;
}

void ProgressSyncController::Download() {
  busy_ = true;
  const std::uint64_t epoch = epoch_;
  std::weak_ptr<bool> alive = alive_;
  backend_.GetProgress(
      [this, alive, epoch](const BackendProgress& progress) {
        // The weak pointer must be tested first: epoch_ is read through `this`, which no longer
        // exists once the controller is destroyed.
        if (alive.expired() || epoch != epoch_) return;
        OnDownloaded(progress.generation, progress.document);
      },
      [this, alive, epoch](const BackendError& error) {
        if (alive.expired() || epoch != epoch_) return;
        OnFailed(error, false);
      });
}

void ProgressSyncController::OnDownloaded(std::int64_t generation, const std::string& document) {
  busy_ = false;
  ++downloads_;
  std::string reason;
  std::optional<SyncDocument> remote = SyncDocument::FromJson(document, &reason);
  if (!remote) {
    // Nothing here changes and nothing is uploaded over it: a newer build may read it.
    Log::Error(std::string(kTag) + "The account's progress document is refused: " + reason);
    lastError_ = "The progress on your account cannot be read (" + reason +
                 "). Your progress on this device is kept.";
    wait_ = Wait::Blocked;
    return;
  }
  // remote_ and generation_ change together, because an upload merged from this document has to
  // name the generation it was read at. Applying comes before Merged() so that the new capture
  // already includes what the account added.
  remote_ = std::move(*remote);
  generation_ = generation;
  needsApply_ = true;
  ApplyIfDue();
  std::optional<SyncDocument> merged = Merged();
  pending_ = merged && *merged != *remote_;
  // After a refused stale upload, the merged progress goes up again at once.
  if (pending_ && conflictRounds_ > 0) {
    Upload();
    return;
  }
  conflictRounds_ = 0;
  lastError_.clear();
  wait_ = Wait::None;
}

void ProgressSyncController::ApplyIfDue() {
  // needsApply_ stays set while Apply returns false, so Tick repeats the attempt each frame until
  // a game exists.
  if (needsApply_ && remote_ && source_.Apply(*remote_)) needsApply_ = false;
}

void ProgressSyncController::Upload() {
  std::optional<SyncDocument> merged = Merged();
  if (!merged) return;
  std::string text = merged->ToJson();
  if (text.size() > settings_.maxDocumentBytes) {
    auto megabytes = [](std::size_t bytes) {
      // Rounds to the nearest tenth of 1,048,576 bytes using integers. For 1,310,720 bytes:
      // 13,107,200 + 524,288 = 13,631,488, shifted right by 20 gives 13, shown as "1.3 MB".
      const std::size_t tenths = (bytes * 10 + (1 << 19)) >> 20;
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    };
    Log::Error(std::string(kTag) + "The progress document has " + std::to_string(text.size()) +
               " bytes, more than the account keeps; not sent.");
    lastError_ = "Your progress is too large to keep on your account (" + megabytes(text.size()) +
                 "; at most " + megabytes(settings_.maxDocumentBytes) +
                 "). It is kept on this device.";
    pending_ = true;
    wait_ = Wait::Refused;
    return;
  }
  busy_ = true;
  // Cleared before sending, not on success, so that a LocalSaved during the transfer can set it
  // again and OnUploaded leaves that request standing.
  pending_ = false;
  lastUpload_ = clock_();
  uploadedOnce_ = true;
  const std::uint64_t epoch = epoch_;
  std::weak_ptr<bool> alive = alive_;
  backend_.PutProgress(
      text, generation_,
      [this, alive, epoch, text, document = *merged](std::int64_t generation) {
        if (alive.expired() || epoch != epoch_) return;
        OnUploaded(generation, text, document);
      },
      [this, alive, epoch](const BackendError& error) {
        if (alive.expired() || epoch != epoch_) return;
        OnFailed(error, true);
      });
}

void ProgressSyncController::OnUploaded(std::int64_t generation, const std::string& text,
                                        const SyncDocument& document) {
  busy_ = false;
  ++uploads_;
  Log::Info(std::string(kTag) + "Stored the progress on the account (generation " +
            std::to_string(generation) + ", " + std::to_string(text.size()) + " bytes).");
  generation_ = generation;
  remote_ = document;
  conflictRounds_ = 0;
  backoff_ = std::chrono::milliseconds(0);
  wait_ = Wait::None;
  lastError_.clear();
  // Brings in what another device added (the merge happened at upload time) and anything left
  // for later, such as the level that was open.
  needsApply_ = true;
  ApplyIfDue();
  // Played on while it travelled.
  if (std::optional<SyncDocument> merged = Merged(); merged && *merged != *remote_) pending_ = true;
}

void ProgressSyncController::OnFailed(const BackendError& error, bool uploading) {
  busy_ = false;
  Log::Warning(std::string(kTag) + (uploading ? "Upload" : "Download") +
               " failed: " + error.Report());
  if (uploading) pending_ = true;
  switch (error.error) {
    case kBackendProgressConflict:
      // Another device uploaded first: read its progress, merge, upload again.
      if (++conflictRounds_ <= settings_.maxConflictRounds) {
        Download();
        return;
      }
      conflictRounds_ = 0;
      lastError_ = "Your progress could not be merged with your other devices' yet.";
      break;
    case kBackendNotSignedIn:
      lastError_ = "Sign in again to keep your progress on your account.";
      wait_ = Wait::Blocked;
      return;
    case kBackendInvalidParameters:
      // Trying the same document again would be refused again: wait for a change or the player.
      lastError_ = "The game server refused your progress: " + error.errorMessage + ".";
      wait_ = Wait::Refused;
      return;
    default:
      lastError_ =
          "The game server cannot be reached. Your progress is kept on this device and synced "
          "later.";
      break;
  }
  // With the default settings, successive failures wait 10, 20, 40, 80 and then 120 seconds, the
  // doubled 160 being capped.
  backoff_ =
      backoff_.count() == 0 ? settings_.firstRetry : std::min(backoff_ * 2, settings_.longestRetry);
  wait_ = Wait::Backoff;
  nextAttempt_ = clock_() + backoff_;
}

void ProgressSyncController::Finish(std::chrono::milliseconds limit) {
  LocalSaved();
  if (!backend_.IsSignedIn() || !signedIn_ || wait_ == Wait::Blocked || wait_ == Wait::Refused)
    return;
  // Measured on the real clock, not clock_, because the loop sleeps in real time and a replaced
  // clock might stand still.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // An orderly stop uploads once, whatever the gap since the last upload.
  uploadedOnce_ = false;
  wait_ = Wait::None;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!busy_) {
      if (remote_ && !pending_) return;
      Tick();
      // Tick started nothing, for example because a failure has just set a new backoff, so waiting
      // longer would bring no answer.
      if (!busy_) return;
    }
    // Answers are delivered inside Poll, so without this call busy_ would stay set until the
    // deadline.
    http_.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Log::Warning(std::string(kTag) + "Stopped before the progress was stored on the account.");
}

ProgressSyncStatus ProgressSyncController::Status() const {
  ProgressSyncStatus status;
  status.signedIn = signedIn_;
  status.generation = generation_;
  status.pending = pending_;
  status.busy = busy_;
  status.lastError = lastError_;
  status.downloads = downloads_;
  status.uploads = uploads_;
  return status;
}

}  // namespace tintaro
