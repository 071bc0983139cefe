// Keeps the player's progress on their game backend account while they are signed in. The local
// save stays the game's own; after it is written the controller uploads the progress merged with
// the account's document (at most one upload in flight, at most one every `minUploadGap`), and it
// downloads and merges at each sign-in (the start's included). An upload from a stale generation
// is refused by the server (code 1020): the controller downloads, merges and uploads again.
// Offline play goes on; failures are retried later and reported in `Status().lastError`. Signing
// out stops it. Main thread only: backend answers arrive in the HTTP client's Poll().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/progress_sync.h"
#include "social/progress_sync.h"

namespace tintaro {

class BackendClient;
class HttpClient;
struct BackendError;

// Where the progress comes from and goes to: the game (GameProgressSource) or a test's device.
class ProgressSource {
 public:
  virtual ~ProgressSource() = default;
  // The progress now; none while there is no game to read (between scenes).
  virtual std::optional<SyncDocument> Capture() = 0;
  // Merges `remote` into the local progress; false (nothing changed) while there is no game.
  virtual bool Apply(const SyncDocument& remote) = 0;
};

// The scene's game manager and currency manager.
class GameProgressSource : public ProgressSource {
 public:
  std::optional<SyncDocument> Capture() override;
  bool Apply(const SyncDocument& remote) override;
};

class ProgressSyncController : public ProgressSyncService {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Settings {
    std::chrono::milliseconds minUploadGap{5'000};
    // After a failure to reach the server: the first wait, doubled up to the longest.
    std::chrono::milliseconds firstRetry{10'000};
    std::chrono::milliseconds longestRetry{120'000};
    // Refused stale uploads merged again in a row before giving up until the next change.
    int maxConflictRounds = 5;
    // The account keeps request bodies up to 1 MiB; a larger document (with room for the body's
    // other members) is not sent.
    std::size_t maxDocumentBytes = (1 << 20) - 1024;
  };

  ProgressSyncController(BackendClient& backend, HttpClient& http, ProgressSource& source,
                         Settings settings);
  ProgressSyncController(BackendClient& backend, HttpClient& http, ProgressSource& source)
      : ProgressSyncController(backend, http, source, Settings{}) {}
  ~ProgressSyncController() override;

  // Once per frame: notices sign-in and sign-out and starts what is due.
  void Tick();

  void LocalSaved() override;
  void Retry() override;
  void Finish(std::chrono::milliseconds limit) override;
  ProgressSyncStatus Status() const override;

  // Tests move time.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 private:
  // Backoff: the server was not reached, tried again later. Blocked: until the player retries or
  // signs in again (an unreadable document, an expired session). Refused: the upload was refused,
  // tried again when the progress changes or the player retries.
  enum class Wait { None, Backoff, Blocked, Refused };

  void Download();
  void Upload();
  void OnDownloaded(std::int64_t generation, const std::string& document);
  void OnUploaded(std::int64_t generation, const std::string& text, const SyncDocument& document);
  void OnFailed(const BackendError& error, bool uploading);
  void ApplyIfDue();
  // The local progress merged with the account's document.
  std::optional<SyncDocument> Merged();
  void Stop();

  BackendClient& backend_;
  HttpClient& http_;
  ProgressSource& source_;
  Settings settings_;
  Clock clock_;

  bool signedIn_ = false;
  std::uint64_t session_ = 0;
  // Bumped at each sign-in and sign-out; answers to requests of an older one are dropped.
  std::uint64_t epoch_ = 0;
  bool busy_ = false;
  bool pending_ = false;
  bool needsApply_ = false;
  std::optional<SyncDocument> remote_;  // the account's document at generation_
  std::int64_t generation_ = 0;
  std::optional<SyncDocument> lastCapture_;
  Wait wait_ = Wait::None;
  std::chrono::steady_clock::time_point nextAttempt_{};
  std::chrono::milliseconds backoff_{0};
  std::chrono::steady_clock::time_point lastUpload_{};
  bool uploadedOnce_ = false;
  int conflictRounds_ = 0;
  std::string lastError_;
  int downloads_ = 0;
  int uploads_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tintaro
