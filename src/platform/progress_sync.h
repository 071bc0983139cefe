// The kind that keeps the player's progress on their game backend account: told when the local
// save was written, it uploads (debounced) and merges what other devices uploaded. The app fills
// engine.Services().progressSync; an empty slot answers with a null twin that keeps nothing.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tintaro {

struct ProgressSyncStatus {
  bool signedIn = false;
  // The generation of the account's document last read or written; 0 before any.
  std::int64_t generation = 0;
  // Local progress that is not yet on the account.
  bool pending = false;
  // A download or upload is under way.
  bool busy = false;
  // Why the last attempt failed, in the player's words; empty once one succeeds.
  std::string lastError;
  int downloads = 0;  // documents read from the account
  int uploads = 0;    // documents stored on the account
};

class ProgressSyncService {
 public:
  virtual ~ProgressSyncService() = default;
  // The local save was written: its progress is uploaded soon.
  virtual void LocalSaved() = 0;
  // The player asked to try again now (after an error).
  virtual void Retry() = 0;
  // The app stops in order: uploads what is pending, waiting at most `limit`.
  virtual void Finish(std::chrono::milliseconds limit) = 0;
  virtual ProgressSyncStatus Status() const = 0;
};

}  // namespace tintaro
