/*
 * Runs the inotify watcher against real temporary folders and the manual watcher against made-up
 * paths. In both, Watch registers a callback for one folder, and events wait in the watcher until
 * Deliver hands them to the callbacks. The inotify tests change the folder on disk and then pump
 * Deliver, because a background thread picks the changes up at its own pace. The manual watcher
 * needs no waiting: Post queues an event and a single Deliver hands it out.
 */
#include "platform/folder_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using Kind = FolderEvent::Kind;
using testing::TempFolder;

// Delivers until `done` holds, for at most five seconds of wall time (the watcher's thread runs at
// its own pace).
bool DeliverUntil(FolderWatcher& watcher, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The condition is tested before the first Deliver, so one that already holds returns at once
  // and leaves queued events where they are. One Deliver may hand over several events, so callers
  // wait for "at least" a count.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    watcher.Deliver();
  }
  return true;
}

TEST(InotifyFolderWatcher, EventsArriveOnlyWhenDeliveredOnTheCallingThread) {
  TempFolder folder;
  auto watcher = CreateInotifyFolderWatcher();
  ASSERT_TRUE(watcher);
  std::vector<FolderEvent> events;
  std::thread::id mainThread = std::this_thread::get_id();
  bool otherThread = false;
  ASSERT_NE(watcher->Watch(folder.Path(),
                           [&](const FolderEvent& e) {
                             // The |= keeps a single call on a wrong thread visible to the check
                             // at the end, whatever later calls do.
                             otherThread |= std::this_thread::get_id() != mainThread;
                             events.push_back(e);
                           }),
            0u);

  { std::ofstream(folder.Path() / "a.txt") << "x"; }
  // Gives the background thread time to read the change; without the pause the list could be empty
  // merely because nothing had been noticed yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(events.empty()) << "nothing is delivered before Deliver";
  ASSERT_TRUE(DeliverUntil(*watcher, [&] { return events.size() >= 2; }));
  EXPECT_EQ(events[0].kind, Kind::Created);
  EXPECT_EQ(events[0].path, folder.Path() / "a.txt");
  EXPECT_EQ(events[1].kind, Kind::Changed);

  fs::remove(folder.Path() / "a.txt");
  // Index 2 is the removal only because creating and writing the file gave exactly two events,
  // Created and Changed.
  ASSERT_TRUE(DeliverUntil(*watcher, [&] { return events.size() >= 3; }));
  EXPECT_EQ(events[2].kind, Kind::Removed);
  EXPECT_FALSE(otherThread);
}

TEST(InotifyFolderWatcher, UnwatchedFolderDeliversNothingMoreAndOtherWatchesGoOn) {
  TempFolder folder;
  auto watcher = CreateInotifyFolderWatcher();
  int first = 0, second = 0;
  FolderWatcher::Handle a = watcher->Watch(folder.Path(), [&](const FolderEvent&) { ++first; });
  watcher->Watch(folder.Path(), [&](const FolderEvent&) { ++second; });
  { std::ofstream(folder.Path() / "one") << "1"; }
  ASSERT_TRUE(DeliverUntil(*watcher, [&] { return second >= 2; }));
  EXPECT_EQ(first, second);
  watcher->Unwatch(a);
  int before = first;
  { std::ofstream(folder.Path() / "two") << "2"; }
  // The second watch acts as the clock: once its count goes from 2 to 4, the events of the new
  // file have been handed out, so an unchanged first count means something.
  ASSERT_TRUE(DeliverUntil(*watcher, [&] { return second >= 4; }));
  EXPECT_EQ(first, before);
}

TEST(InotifyFolderWatcher, AFullQueueTurnsIntoOneOverflowEvent) {
  TempFolder folder;
  auto watcher = CreateInotifyFolderWatcher(4);
  std::vector<Kind> kinds;
  watcher->Watch(folder.Path(), [&](const FolderEvent& e) {
    kinds.push_back(e.kind);
    if (e.kind == Kind::Overflow) {
      EXPECT_EQ(e.path, folder.Path());
    }
  });
  // Folders are made rather than files because each gives a single Created event, while a written
  // file gives two. Ten events thus meet a queue of four: four are kept, and the other six become
  // one Overflow that carries the watched folder's path.
  for (int i = 0; i < 10; ++i)
    fs::create_directory(folder.Path() / std::to_string(i));
  // The watcher's thread reads all ten in one go; give it ample time before delivering.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  watcher->Deliver();
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Created, Kind::Created, Kind::Created, Kind::Created,
                                      Kind::Overflow}));
}

TEST(InotifyFolderWatcher, AFolderThatCannotBeWatchedAnswersZero) {
  TempFolder folder;
  auto watcher = CreateInotifyFolderWatcher();
  EXPECT_EQ(watcher->Watch(folder.Path() / "missing", [](const FolderEvent&) {}), 0u);
}

TEST(ManualFolderWatcher, PostedEventsReachTheWatchesOfThatFolderOnDeliver) {
  ManualFolderWatcher watcher;
  std::vector<fs::path> seen;
  watcher.Watch("/a", [&](const FolderEvent& e) { seen.push_back(e.path); });
  FolderWatcher::Handle b =
      watcher.Watch("/b", [&](const FolderEvent& e) { seen.push_back(e.path); });
  watcher.Post("/a", {Kind::Created, "/a/x"});
  watcher.Post("/b", {Kind::Created, "/b/y"});
  // The event for "/b" is already queued here, so this also checks that Unwatch holds back events
  // posted before it.
  watcher.Unwatch(b);
  EXPECT_TRUE(seen.empty());
  watcher.Deliver();
  EXPECT_EQ(seen, std::vector<fs::path>{"/a/x"});
}

}  // namespace
}  // namespace tintaro
