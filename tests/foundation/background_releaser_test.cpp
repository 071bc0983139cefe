#include "foundation/background_releaser.h"

#include <gtest/gtest.h>

#include <atomic>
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
