/*
 * Turns inotify events into callbacks on the thread that calls Deliver. A reader thread blocks in
 * poll, translates what it reads and appends it to a bounded queue; Deliver swaps that queue out
 * and matches each event to the current watches. The mutex guards the queue and the overflow
 * marks, while the watch map has no lock and belongs to the calling thread alone. The manual
 * watcher follows the same queue-then-deliver path without a thread, fed by Post.
 */
#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/log.h"

namespace tintaro {
namespace {

constexpr const char* kTag = "[FolderWatcher] ";

class InotifyFolderWatcher : public FolderWatcher {
 public:
  InotifyFolderWatcher(int inotify, int wake, std::size_t maxQueued)
      : inotify_(inotify), wake_(wake), maxQueued_(maxQueued) {
    // Started in the constructor body, once all members exist: Run uses the mutex and the queue,
    // which are declared after `thread_`.
    thread_ = std::thread([this] { Run(); });
  }

  ~InotifyFolderWatcher() override {
    std::uint64_t one = 1;
    // Makes the eventfd readable, which ends the endless poll. The join comes before the closes so
    // that the thread never uses a closed descriptor.
    ssize_t ignored = ::write(wake_, &one, sizeof one);
    (void)ignored;
    thread_.join();
    ::close(inotify_);
    ::close(wake_);
  }

  Handle Watch(const std::filesystem::path& folder, Callback callback) override {
    constexpr std::uint32_t kMask = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    // inotify returns the same descriptor when a folder is added again, so several handles may
    // share one `wd`. That is why handles are numbered separately, from 1, leaving 0 for failure.
    int wd = ::inotify_add_watch(inotify_, folder.c_str(), kMask);
    if (wd < 0) {
      Log::Error(std::string(kTag) + "Cannot watch " + folder.string() + ": " +
                 std::strerror(errno));
      return 0;
    }
    Handle handle = next_++;
    watches_[handle] = {wd, folder, std::move(callback)};
    return handle;
  }

  void Unwatch(Handle handle) override {
    auto it = watches_.find(handle);
    if (it == watches_.end()) return;
    int wd = it->second.wd;
    watches_.erase(it);
    // Watches of the same folder share one inotify watch.
    bool shared = std::any_of(watches_.begin(), watches_.end(),
                              [wd](const auto& entry) { return entry.second.wd == wd; });
    // While another handle shares the descriptor its queued events must stay; Deliver then simply
    // no longer finds the removed handle.
    if (!shared) {
      ::inotify_rm_watch(inotify_, wd);
      std::lock_guard lock(mutex_);
      std::erase_if(queue_, [wd](const Queued& q) { return q.wd == wd; });
      overflowed_.erase(wd);
    }
  }

  void Deliver() override {
    std::vector<Queued> events;
    {
      // The lock covers only the hand-over. Callbacks run without it, so they may call Unwatch,
      // which locks the same mutex, and the reader is not held up.
      std::lock_guard lock(mutex_);
      events.swap(queue_);
      // Overflow goes after the queued events, so a rescan follows the older news.
      for (int wd : overflowed_)
        events.push_back({wd, {FolderEvent::Kind::Overflow, {}}});
      overflowed_.clear();
      if (overflowAll_) {
        for (const auto& [handle, watch] : watches_)
          events.push_back({watch.wd, {FolderEvent::Kind::Overflow, {}}});
        overflowAll_ = false;
      }
    }
    for (const Queued& queued : events) {
      // A callback may unwatch: look every handle up again.
      std::vector<Handle> handles;
      for (const auto& [handle, watch] : watches_)
        if (watch.wd == queued.wd) handles.push_back(handle);
      for (Handle handle : handles) {
        auto it = watches_.find(handle);
        if (it == watches_.end()) continue;
        // Each handle gets its own copy, because the path is completed with that watch's folder:
        // "a.png" under /x becomes /x/a.png, and an empty name becomes /x itself.
        FolderEvent event = queued.event;
        event.path = event.path.empty() ? it->second.folder : it->second.folder / event.path;
        // Copied so that a callback which unwatches itself does not destroy the function it is
        // running in.
        Callback callback = it->second.callback;
        callback(event);
      }
    }
  }

 private:
  struct Watched {
    int wd = -1;
    std::filesystem::path folder;
    Callback callback;
  };
  // The path is only the entry's name until Deliver adds the folder; the reader thread must not
  // look into `watches_`.
  struct Queued {
    int wd;
    FolderEvent event;
  };

  void Run() {
    // Aligned because the bytes are read in place as inotify_event structures.
    alignas(inotify_event) char buffer[16384];
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Shutdown takes precedence over events still unread.
      if (fds[1].revents) return;
      ssize_t length = ::read(inotify_, buffer, sizeof buffer);
      if (length <= 0) continue;
      std::lock_guard lock(mutex_);
      for (char* at = buffer; at < buffer + length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // The name follows the header and `len` includes its padding, so this lands on the next
        // event.
        at += sizeof(inotify_event) + event->len;
        Queue(*event);
      }
    }
  }

  // Under the lock.
  void Queue(const inotify_event& event) {
    // The kernel's own queue overflowed; such an event names no watch, so Deliver tells all of
    // them.
    if (event.mask & IN_Q_OVERFLOW) {
      overflowAll_ = true;
      return;
    }
    // A rename within the folder arrives as Removed for the old name and Created for the new one.
    // Other events, such as the notice that a watch has ended, are dropped.
    FolderEvent::Kind kind;
    if (event.mask & (IN_CREATE | IN_MOVED_TO))
      kind = FolderEvent::Kind::Created;
    else if (event.mask & IN_CLOSE_WRITE)
      kind = FolderEvent::Kind::Changed;
    else if (event.mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF))
      kind = FolderEvent::Kind::Removed;
    else
      return;
    // Bounds memory when Deliver is not called for long. With a limit of 2, a third event only
    // marks its descriptor, and further ones add nothing to the set.
    if (queue_.size() >= maxQueued_) {
      overflowed_.insert(event.wd);
      return;
    }
    // Events about the watched folder itself carry no name.
    std::filesystem::path name = event.len > 0 ? std::filesystem::path(event.name) : "";
    queue_.push_back({event.wd, {kind, std::move(name)}});
  }

  int inotify_;
  int wake_;
  std::size_t maxQueued_;
  std::thread thread_;
  std::map<Handle, Watched> watches_;  // main thread
  Handle next_ = 1;
  std::mutex mutex_;
  std::vector<Queued> queue_;
  std::set<int> overflowed_;
  bool overflowAll_ = false;
};

}  // namespace

std::unique_ptr<FolderWatcher> CreateInotifyFolderWatcher(std::size_t maxQueued) {
  int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0) {
    Log::Error(std::string(kTag) + "inotify cannot be used: " + std::strerror(errno));
    return nullptr;
  }
  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    Log::Error(std::string(kTag) + "Cannot make a wake-up descriptor: " + std::strerror(errno));
    ::close(inotify);
    return nullptr;
  }
  // From here the watcher owns both descriptors and closes them in its destructor.
  return std::make_unique<InotifyFolderWatcher>(inotify, wake, maxQueued);
}

// ManualFolderWatcher.

FolderWatcher::Handle ManualFolderWatcher::Watch(const std::filesystem::path& folder,
                                                 Callback callback) {
  Handle handle = next_++;
  watches_[handle] = {folder, std::move(callback)};
  return handle;
}

void ManualFolderWatcher::Unwatch(Handle handle) {
  watches_.erase(handle);
  std::erase_if(queue_, [handle](const auto& q) { return q.first == handle; });
}

// Folders are compared as written, so "/x" and "/x/" do not match. The event's path is delivered
// as given, without the folder being added.
void ManualFolderWatcher::Post(const std::filesystem::path& folder, FolderEvent event) {
  for (const auto& [handle, entry] : watches_)
    if (entry.folder == folder) queue_.push_back({handle, event});
}

void ManualFolderWatcher::Deliver() {
  // Events posted by a callback land in the emptied queue and wait for the next Deliver.
  std::vector<std::pair<Handle, FolderEvent>> events;
  events.swap(queue_);
  for (const auto& [handle, event] : events) {
    auto it = watches_.find(handle);
    if (it == watches_.end()) continue;
    Callback callback = it->second.callback;
    callback(event);
  }
}

}  // namespace tintaro
