// Folder watcher: tells the app when files in a folder appear, change or go away (a cache folder
// filled by another process, assets edited while the app runs). The inotify watcher reads events on
// its own thread and queues them; Deliver runs the callbacks on the main thread, once per frame
// from the services' frame hook. The manual watcher is the twin for tests. Watch, Unwatch and
// Deliver: main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tintaro {

struct FolderEvent {
  enum class Kind {
    Created,   // a file or folder appeared (also moved in)
    Changed,   // a file was written and closed
    Removed,   // a file or folder went away (also moved out)
    Overflow,  // events were lost: look at the folder again
  };
  Kind kind = Kind::Changed;
  // The entry (watched folder / name); the folder itself for Overflow and its own removal.
  std::filesystem::path path;
};

class FolderWatcher {
 public:
  using Callback = std::function<void(const FolderEvent&)>;
  using Handle = std::uint64_t;

  static constexpr std::size_t kMaxQueuedEvents = 4096;

  FolderWatcher() = default;
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;
  virtual ~FolderWatcher() = default;

  // Watches the entries directly inside `folder` (not deeper). 0 when it cannot be watched
  // (logged).
  virtual Handle Watch(const std::filesystem::path& folder, Callback callback) = 0;
  // Stops a watch; its queued events are not delivered.
  virtual void Unwatch(Handle handle) = 0;
  // Runs the callbacks of every event queued so far, in order.
  virtual void Deliver() = 0;
};

// The inotify watcher; none when inotify cannot be used (logged). `maxQueued` events wait for
// Deliver at the most; beyond that a watch's further events become one Overflow event.
std::unique_ptr<FolderWatcher> CreateInotifyFolderWatcher(
    std::size_t maxQueued = FolderWatcher::kMaxQueuedEvents);

// The twin for tests: Post queues an event for every watch of that folder.
class ManualFolderWatcher : public FolderWatcher {
 public:
  Handle Watch(const std::filesystem::path& folder, Callback callback) override;
  void Unwatch(Handle handle) override;
  void Deliver() override;
  void Post(const std::filesystem::path& folder, FolderEvent event);

 private:
  struct Entry {
    std::filesystem::path folder;
    Callback callback;
  };
  std::map<Handle, Entry> watches_;
  std::vector<std::pair<Handle, FolderEvent>> queue_;
  Handle next_ = 1;
};

}  // namespace tintaro
