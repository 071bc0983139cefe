#include "foundation/background_releaser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tintaro {
namespace {

// Notes the thread its destructor ran on.
struct Tracked {
  Tracked(std::thread::id* freedOn_, std::atomic<int>* freed_) : freedOn(freedOn_), freed(freed_) {}
  Tracked(const Tracked&) = delete;
  std::thread::id* freedOn;
  std::atomic<int>* freed;
  ~Tracked() {
    *freedOn = std::this_thread::get_id();
    ++*freed;
  }
};

TEST(BackgroundReleaser, TheLastReferenceIsFreedOnTheReleasersThreadAndFlushWaitsForIt) {
  std::thread::id freedOn;
  std::atomic<int> freed{0};
  BackgroundReleaser releaser;
  releaser.Dispose(std::make_shared<const Tracked>(&freedOn, &freed));
  releaser.Flush();
  EXPECT_EQ(freed.load(), 1);
  EXPECT_NE(freedOn, std::this_thread::get_id());
  EXPECT_EQ(releaser.Disposed(), 1u);

  // A reference that is not the last only goes down by one; the object stays with its holder.
  auto kept = std::make_shared<const Tracked>(&freedOn, &freed);
  releaser.Dispose(kept);
  releaser.Flush();
  EXPECT_EQ(freed.load(), 1);
  EXPECT_EQ(kept.use_count(), 1);
  EXPECT_EQ(releaser.Disposed(), 2u);
  releaser.Dispose(nullptr);  // nothing to do
  EXPECT_EQ(releaser.Disposed(), 2u);
}

TEST(BackgroundReleaser, SaysOnceWhenItHasBeenQuietLongEnoughAfterDroppingSomething) {
  using std::chrono::seconds;
  std::thread::id freedOn;
  std::atomic<int> freed{0};
  BackgroundReleaser releaser;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(releaser.QuietAfterRelease(start + seconds(10), seconds(1)));  // nothing dropped

  releaser.Dispose(std::make_shared<const Tracked>(&freedOn, &freed));
  releaser.Flush();
  const auto dropped = std::chrono::steady_clock::now();
  EXPECT_FALSE(releaser.QuietAfterRelease(dropped, seconds(1)));  // not quiet long enough yet
  EXPECT_TRUE(releaser.QuietAfterRelease(dropped + seconds(2), seconds(1)));
  EXPECT_FALSE(releaser.QuietAfterRelease(dropped + seconds(3), seconds(1)));  // once

  // Something handed over and not yet dropped is not quiet, however long ago it came.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  struct Blocking {
    explicit Blocking(std::shared_ptr<std::atomic<bool>> g) : gate(std::move(g)) {}
    std::shared_ptr<std::atomic<bool>> gate;
    ~Blocking() {
      while (!*gate)
        std::this_thread::yield();
    }
  };
  releaser.Dispose(std::make_shared<const Blocking>(gate));
  EXPECT_FALSE(releaser.QuietAfterRelease(dropped + seconds(100), seconds(1)));
  *gate = true;
  releaser.Flush();
  EXPECT_TRUE(
      releaser.QuietAfterRelease(std::chrono::steady_clock::now() + seconds(2), seconds(1)));
}

TEST(BackgroundReleaser, DestructionFreesEverythingStillQueued) {
  std::thread::id freedOn;
  std::atomic<int> freed{0};
  {
    BackgroundReleaser releaser;
    for (int i = 0; i < 100; ++i)
      releaser.Dispose(std::make_shared<const Tracked>(&freedOn, &freed));
  }
  EXPECT_EQ(freed.load(), 100);
}

}  // namespace
}  // namespace tintaro
