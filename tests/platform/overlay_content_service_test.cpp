// The two-layer content service: the player's folder under its prefix, the rest from the inner
// service, on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/codec.h"
#include "platform/content/overlay_content_service.h"
#include "platform/files.h"
#include "platform/memory_content_service.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;

// Sets up an OverlayContentService over a real temporary folder for "user/" addresses, with an
// in-memory service holding one built-in file behind it. The engine comes from the base fixture,
// and stepping it is what lets the folder's loads complete.
class OverlayContentServiceTest : public testing::SceneTest {
 protected:
  OverlayContentServiceTest() {
    auto inner = std::make_unique<MemoryContentService>();
    inner->files["levels/cat/bytes.bytes"] = std::make_shared<const std::string>("built-in");
    // The raw pointer is taken before ownership moves into the overlay. It stays usable only as
    // long as service keeps the inner service alive.
    memory = inner.get();
    service = std::make_unique<OverlayContentService>(engine, std::move(inner), "user/",
                                                      folder.Path() / "levels");
  }

  // Steps the engine until the operation is done. On a timeout it records a failure and still
  // returns the operation, so callers check Succeeded themselves.
  ContentOperationPtr Wait(ContentOperationPtr op) {
    EXPECT_TRUE(StepUntil([&] { return op->IsDone(); }, 10)) << op->Address();
    return op;
  }

  testing::TempFolder folder;
  MemoryContentService* memory = nullptr;
  // Declared after folder, so it is destroyed first and the service is gone before its files are.
  std::unique_ptr<OverlayContentService> service;
};

TEST_F(OverlayContentServiceTest, ServesThePlayersFilesAndPassesEveryOtherAddressOn) {
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "levels/own_1/bytes.bytes", "mine"));
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "levels/own_1/atlas_0.png",
                                     *codec::EncodePng(PixelBuffer(3, 2, Rgba8{1, 2, 3, 255}))));

  ContentOperationPtr own = service->LoadBytes("user/own_1/bytes.bytes");
  EXPECT_FALSE(own->IsDone()) << "files are read off the main thread";
  Wait(own);
  ASSERT_TRUE(own->Succeeded()) << own->Error();
  EXPECT_EQ(*own->Bytes(), "mine");

  ContentOperationPtr atlas = Wait(service->LoadImage("user/own_1/atlas_0.png"));
  ASSERT_TRUE(atlas->Succeeded()) << atlas->Error();
  EXPECT_EQ(atlas->Image()->width, 3);

  ContentOperationPtr builtIn = service->LoadBytes("levels/cat/bytes.bytes");
  // No Wait is needed here: the in-memory service completes its loads at once, and the overlay
  // passes its operation on.
  ASSERT_TRUE(builtIn->Succeeded());
  EXPECT_EQ(*builtIn->Bytes(), "built-in");
  // The overlay's count covers both layers: two files from the folder plus one from the inner
  // service, 2 + 1 = 3.
  EXPECT_EQ(service->LoadedResourceCount(), 3u);
  EXPECT_EQ(memory->LoadedResourceCount(), 1u);

  // All three go back through the overlay, which has to bring the inner service's count down as
  // well as its own.
  for (const ContentOperationPtr& op : {own, atlas, builtIn})
    service->Release(op);
  EXPECT_EQ(service->LoadedResourceCount(), 0u);
  // Releasing drops the bytes even though the test still holds the operation, so content must not
  // be read after Release.
  EXPECT_EQ(own->Bytes(), nullptr);
}

TEST_F(OverlayContentServiceTest, LoadsOfOneFileShareItsBytesWhileAnyHoldsThem) {
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "levels/own_1/bytes.bytes", "mine"));
  ContentOperationPtr first = Wait(service->LoadBytes("user/own_1/bytes.bytes"));
  ASSERT_TRUE(first->Succeeded()) << first->Error();
  // The file changes while first still holds the old bytes, so a second read of the disk would be
  // noticed.
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "levels/own_1/bytes.bytes", "changed"));
  ContentOperationPtr second = service->LoadBytes("user/own_1/bytes.bytes");
  EXPECT_FALSE(second->IsDone()) << "a shared resource completes in the frame loop too";
  Wait(second);
  // This compares pointers, not text: both operations must refer to the same bytes in memory. They
  // therefore count as one resource, although each needs its own Release.
  EXPECT_EQ(second->Bytes(), first->Bytes());
  EXPECT_EQ(service->LoadedResourceCount(), 1u);
  service->Release(first);
  service->Release(second);
  EXPECT_EQ(service->LoadedResourceCount(), 0u);
  // With no holder left, the next load reads the file again.
  ContentOperationPtr third = Wait(service->LoadBytes("user/own_1/bytes.bytes"));
  EXPECT_EQ(*third->Bytes(), "changed");
}

TEST_F(OverlayContentServiceTest, RefusesMissingFilesAndPathsOutsideTheFolder) {
  // A file beside the folder that an address must never reach.
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "secret.txt", "no"));
  // With the prefix removed, "user//etc/passwd" leaves the absolute path "/etc/passwd", and
  // joining an absolute path to a folder would discard the folder. The two ".." forms lead to
  // secret.txt, one level above "levels", and the last two addresses name no file.
  for (const char* address :
       {"user/own_2/bytes.bytes", "user/../secret.txt", "user/own_1/../../secret.txt",
        "user//etc/passwd", "user/", "user/own_1/"}) {
    ContentOperationPtr op = service->LoadBytes(address);
    EXPECT_FALSE(op->IsDone()) << "a refusal completes in the frame loop too: " << address;
    Wait(op);
    EXPECT_FALSE(op->Succeeded()) << address;
    // The error must contain the address as it was requested, so a failed load can be traced to
    // its caller.
    EXPECT_NE(op->Error().find(address), std::string::npos) << op->Error();
  }
}

TEST_F(OverlayContentServiceTest, AReleasedLoadNeverCompletes) {
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "levels/own_1/bytes.bytes", "mine"));
  ContentOperationPtr op = service->LoadBytes("user/own_1/bytes.bytes");
  bool called = false;
  op->OnCompleted([&](ContentOperation&) { called = true; });
  // Nothing steps the engine between the load and this release, so completion cannot have been
  // delivered yet. The steps that follow give the background read time to finish and show that its
  // result is dropped.
  service->Release(op);
  StepSeconds(0.2);
  EXPECT_FALSE(called);
  EXPECT_EQ(service->LoadedResourceCount(), 0u);
}

TEST(OverlayContentService, WorksWithoutAnInnerService) {
  testing::TempFolder folder;
  Engine engine;
  OverlayContentService service(engine, nullptr, "user/", folder.Path());
  ASSERT_TRUE(files::WriteFileAtomic(folder.Path() / "a/bytes.bytes", "x"));
  ContentOperationPtr op = service.LoadBytes("user/a/bytes.bytes");
  // With no inner service, an address outside the prefix must still give an operation that
  // finishes with a failure, rather than a null pointer or an endless wait.
  ContentOperationPtr other = service.LoadBytes("levels/cat/bytes.bytes");
  ASSERT_TRUE(testing::StepUntil(
      engine, [&] { return op->IsDone() && other->IsDone(); }, 1.0 / 60, 10));
  EXPECT_TRUE(op->Succeeded()) << op->Error();
  EXPECT_FALSE(other->Succeeded());
  // Without an inner service these calls answer for themselves: initialising is done at once,
  // there is nothing to download, and the base address is empty.
  EXPECT_TRUE(service.Initialize()->IsDone());
  EXPECT_EQ(service.GetDownloadSize({"1"})->DownloadSize(), 0);
  EXPECT_EQ(service.BaseAddress(), "");
}

}  // namespace
}  // namespace tintaro
