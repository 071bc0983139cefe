// Remote pictures against a real host on 127.0.0.1: the least-recently-used cache, the remote image
// manager filling a view, the single-picture components, the bounds every downloaded picture is
// held to before it is decoded, and the DownloadedImages folder with its watcher.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "content/downloaded_images.h"
#include "content/lru_cache.h"
#include "content/picture_download.h"
#include "content/remote_image_manager.h"
#include "content/remote_pictures.h"
#include "content/template_builder.h"
#include "platform/codec.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "platform/folder_watcher.h"
#include "platform/http.h"
#include "platform/object_template.h"
#include "platform/ui.h"
#include "support/gif_pictures.h"
#include "support/hostile_pictures.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::ContentTestServer;

// The LRU cache, driven by a script: "+K" writes K (its value is the step number), "?K" reads K,
// "cK" asks whether K is cached.
TEST(LRUCache, KeepsTheMostRecentlyUsedEntriesWithinItsCapacity) {
  // A case passes when the keys left after the whole script match, in order. The script is a list
  // rather than one string, so each step pairs a one-letter action with a key of any length.
  struct Case {
    const char* what;
    int capacity;
    std::vector<std::string> script;
    std::vector<std::string> keys;  // most recent first
  };
  // First row traced with capacity 2: after +A and +B the order is B, A; ?A moves A to the front,
  // giving A, B; +C then pushes out B, the last one, and leaves C, A. The second row drops the
  // read, so A is last when C arrives and is the one that goes.
  const Case cases[] = {
      {"a read saves A from eviction", 2, {"+A", "+B", "?A", "+C"}, {"C", "A"}},
      {"without the read A goes first", 2, {"+A", "+B", "+C"}, {"C", "B"}},
      {"rewriting a key evicts nothing", 2, {"+A", "+B", "+A"}, {"A", "B"}},
      {"a rewritten key is the most recent", 2, {"+A", "+B", "+A", "+C"}, {"C", "A"}},
      {"asking does not refresh", 2, {"+A", "+B", "cA", "+C"}, {"C", "B"}},
      {"reading a missing key changes nothing", 2, {"+A", "?X", "+B"}, {"B", "A"}},
      {"capacity one", 1, {"+A", "+B"}, {"B"}},
      {"capacity zero keeps nothing", 0, {"+A", "?A"}, {}},
      {"the same key many times", 3, {"+A", "+A", "+A"}, {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LRUCache<std::string, int> cache(c.capacity);
    // Remembers the latest value given for each key and never forgets one, even after the cache
    // has evicted it. A key found here is therefore no proof that the cache still holds it.
    std::map<std::string, int> written;
    for (std::size_t step = 0; step < c.script.size(); ++step) {
      const std::string key = c.script[step].substr(1);
      switch (c.script[step][0]) {
        case '+':
          // Values start at 1 so that no written value equals 0, which is what a read of a missing
          // key returns.
          cache.Add(key, static_cast<int>(step) + 1);
          written[key] = static_cast<int>(step) + 1;
          break;
        case '?':
          // With capacity zero, "+A" records 1 in the map but the cache keeps nothing, so the
          // expected read is 0. The map alone would give the wrong expectation, hence the question
          // to the cache first.
          EXPECT_EQ(cache.Get(key), cache.ContainsKey(key) ? written[key] : 0);
          break;
        case 'c':
          // The answer is dropped on purpose: the step is there to show that asking leaves the
          // order alone. In +A, +B, cA, +C the key A is still the oldest and gives way to C.
          cache.ContainsKey(key);
          break;
      }
    }
    // The order is compared before the loop below, because the reads in that loop move entries to
    // the front.
    EXPECT_EQ(cache.Keys(), c.keys);
    EXPECT_EQ(cache.Count(), static_cast<int>(c.keys.size()));
    for (const std::string& key : c.keys) {
      EXPECT_TRUE(cache.ContainsKey(key));
      EXPECT_EQ(cache.Get(key), written[key]) << "the latest value of " << key;
    }
  }
}

// The encoder's result is dereferenced unchecked, so a size it cannot encode has no place here.
// The default colour matters to the saved-picture test, which looks for exactly 200, 40, 40 in the
// file it reads back.
std::string Png(int width, int height, Rgba8 colour = {200, 40, 40, 255}) {
  return *codec::EncodePng(PixelBuffer(width, height, colour));
}

class RemoteImagesTest : public testing::SceneTest {
 protected:
  // The engine gets a real HTTP client, so downloads pass through sockets to the host below. It is
  // set in the constructor, before a test body can create a component that needs it.
  RemoteImagesTest() { engine.Services().http.Set(CreateCurlHttpClient()); }

  // The folder written to is the one the host serves, so a file becomes reachable under Url(name)
  // without telling the host. A failed assertion here returns from this helper alone; the test
  // body carries on, marked as failed.
  void Host(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(files::WriteFileAtomic(hosted.Path() / name, bytes));
  }
  std::string Url(const std::string& name) const { return server.BaseUrl("/" + name); }
  // A view with `count` elements named "Image".
  SceneObject& View(int count, const std::string& name = "view") {
    SceneObject& view = Create(name);
    // Children are added in order, so Child(i) is the element meant for the name at index i. The
    // tests rely on this when they match names to elements.
    for (int i = 0; i < count; ++i)
      Create("Image", &view).AddComponent<Image>();
    return view;
  }
  // Gives the bare texture address so that tests can compare identity: two elements with equal
  // pointers share one texture, which equal sizes would not prove. An element without an image or
  // a sprite gives null. The pointer does not keep the texture alive.
  static const Texture* Shown(SceneObject& element) {
    const Image* image = element.GetComponent<Image>();
    return image && image->GetSprite() ? image->GetSprite()->texture.get() : nullptr;
  }
  RemoteImageManager& Manager(SceneObject& view, const std::string& names) {
    // Stays open until the return, so the text, the view and the domain are all set by the time
    // the build ends. Settings made on the returned manager must come before the next step.
    Engine::BuildScope build(engine);
    SceneObject& object = Create("manager");
    Text& text = Create("names", &object).AddComponent<Text>();
    text.SetText(names);
    RemoteImageManager& manager = object.AddComponent<RemoteImageManager>();
    manager.remoteImageText = &text;
    manager.scrollViewParent = &view;
    manager.domain = server.BaseUrl("/");
    return manager;
  }
  // Steps the engine until the condition holds, sleeping 300 microseconds before each check so
  // that the host and the transfer get real time between frames. If StepUntil gives up, the test
  // is marked failed but its body goes on, so pointers read afterwards still need their own
  // assertion.
  void WaitFor(const std::function<bool()>& done) {
    ASSERT_TRUE(StepUntil([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      return done();
    }));
  }

  // Must be declared before the server, which takes this folder's path while the members are
  // constructed in order. In the same way the server is gone before the folder is.
  testing::TempFolder hosted;
  ContentTestServer server{hosted.Path()};
};

TEST_F(RemoteImagesTest, TheManagerFillsElementsInOrderSkippingEmptyNamesAndReusingTheCache) {
  Host("a.png", Png(8, 4));
  Host("b.png", Png(6, 6));
  Host("bad.png", "this is not a picture");
  SceneObject& view = View(6);
  SceneObject& other = Create("Other", &view);  // not named "Image": never filled
  other.AddComponent<Image>();
  // Splits into six names: a.png, an empty one, b.png with spaces around it, a.png again,
  // missing.png and bad.png. The empty name uses up its element, so b.png lands in Child(2) and
  // not in Child(1), and the spaces are trimmed before the address is made.
  RemoteImageManager& manager = Manager(view, "a.png\n\n  b.png \na.png\nmissing.png\nbad.png");
  WaitFor([&] { return manager.Finished(); });

  EXPECT_EQ(
      log.Count(LogLevel::Warning, "Invalid or missing file name at index 1. Skipping image."), 1);
  ASSERT_NE(Shown(view.Child(0)), nullptr);
  EXPECT_EQ(Shown(view.Child(0))->Width(), 8);
  EXPECT_EQ(Shown(view.Child(1)), nullptr);
  EXPECT_EQ(Shown(view.Child(2))->Width(), 6);
  // Equal pointers show that the second a.png reuses the texture already made; the request count
  // below confirms that the host was asked once.
  EXPECT_EQ(Shown(view.Child(3)), Shown(view.Child(0))) << "served from the cache";
  EXPECT_EQ(log.Count(LogLevel::Info, "Image loaded from cache: " + Url("a.png")), 1);
  EXPECT_EQ(server.Requests("a.png"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "Failed to download image at " + Url("missing.png") + ": HTTP status 404"),
            1);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "Failed to create texture from downloaded image at " + Url("bad.png") + "."),
            1);
  EXPECT_EQ(Shown(view.Child(4)), nullptr);
  EXPECT_EQ(Shown(view.Child(5)), nullptr);
  EXPECT_EQ(Shown(other), nullptr);
  // Holds a.png and b.png: neither the 404 nor the undecodable file enters the cache. Those two
  // make up the failed count, while the skipped empty name is not counted as a failure.
  EXPECT_EQ(manager.imageCache->Count(), 2);
  EXPECT_EQ(manager.FailedCount(), 2);
}

TEST_F(RemoteImagesTest, APictureTheGpuLostIsDownloadedOnceAgainForEveryElementShowingIt) {
  Host("a.png", Png(8, 4));
  Host("b.png", Png(6, 6));
  SceneObject& view = View(3);
  // The first and third elements share one texture, so a single loss has to be repaired in two
  // places.
  RemoteImageManager& manager = Manager(view, "a.png\nb.png\na.png");
  WaitFor([&] { return manager.Finished(); });
  const Texture* lost = Shown(view.Child(0));
  ASSERT_NE(lost, nullptr);
  ASSERT_EQ(Shown(view.Child(2)), lost);
  // The view hands out a const texture; the cast reaches the upload calls that the graphics device
  // would normally make.
  auto* pixels = dynamic_cast<PixelTexture*>(const_cast<Texture*>(lost));
  ASSERT_NE(pixels, nullptr);
  // A precondition for the scene: if the pixels stayed in memory after the upload, they could be
  // uploaded again and no new download would be needed.
  ASSERT_TRUE(pixels->releaseAfterUpload);
  // What the device does: takes the pixels up (they are let go), then loses its copy in a reset.
  pixels->Uploaded();
  pixels->UploadLost();
  // The manager had already finished, so this also shows that it keeps watching its pictures
  // afterwards. The old pointer is merely compared from here on and no longer read. A cleared
  // element would end the wait too, which is why null is ruled out next.
  WaitFor([&] { return Shown(view.Child(0)) != lost; });
  const Texture* again = Shown(view.Child(0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Width(), 8);
  EXPECT_NE(again->Pixels(), nullptr);
  EXPECT_EQ(Shown(view.Child(2)), again);
  // Two requests in all: the first load and one reload, although two elements lost the picture.
  // b.png was not lost and stays at one.
  EXPECT_EQ(server.Requests("a.png"), 2);
  EXPECT_EQ(server.Requests("b.png"), 1);
  // Counts elements, so a.png appears twice and the total is 3; the cache counts distinct pictures
  // and holds 2.
  EXPECT_EQ(manager.ShownAddresses().size(), 3u);
  EXPECT_EQ(manager.imageCache->Count(), 2);
  EXPECT_EQ(log.Count(LogLevel::Info,
                      "[RemoteImageManager] The GPU lost " + Url("a.png") + "; loading it again."),
            1);
}

// The number filled is the smallest of names, elements and 70. For 100 elements and 75 names that
// is 70, so neither of the other two numbers decides the last case.
TEST_F(RemoteImagesTest, TheManagerStopsAtTheFewerOfNamesAndElementsAndAtSeventyElements) {
  struct Case {
    int elements, names, filled;
  };
  int view = 0;
  for (const Case c : {Case{3, 5, 3}, Case{5, 2, 2}, Case{100, 75, 70}}) {
    SCOPED_TRACE(std::to_string(c.elements) + " elements, " + std::to_string(c.names) + " names");
    // A prefix of its own for each case, such as v0p and v1p, keeps the file names apart; the host
    // counts requests by name and lives through all three cases. It is built before the counter is
    // raised on the next line.
    const std::string prefix = "v" + std::to_string(view) + "p";
    SceneObject& elements = View(c.elements, "view" + std::to_string(view++));
    std::string names;
    for (int i = 0; i < c.names; ++i) {
      Host(prefix + std::to_string(i) + ".png", Png(2, 2));
      names += prefix + std::to_string(i) + ".png\n";
    }
    // Removes the last line break, which would otherwise add an empty name to the list and change
    // the count under test.
    names.pop_back();
    RemoteImageManager& manager = Manager(elements, names);
    WaitFor([&] { return manager.Finished(); });
    int filled = 0;
    for (std::size_t i = 0; i < elements.ChildCount(); ++i) {
      // Checks position as well as number: the filled elements must be the first ones, without
      // gaps.
      EXPECT_EQ(Shown(elements.Child(i)) != nullptr, static_cast<int>(i) < c.filled) << i;
      filled += Shown(elements.Child(i)) != nullptr;
    }
    EXPECT_EQ(filled, c.filled);
    // File numbers start at 0, so the number filled is also the number of the first file that must
    // not be asked for. In the last case v2p69.png is the last one loaded and v2p70.png stays
    // untouched.
    EXPECT_EQ(server.Requests(prefix + std::to_string(c.filled) + ".png"), 0);
    EXPECT_LE(manager.imageCache->Count(), RemoteImageManager::maxCacheSize);
  }
}

TEST_F(RemoteImagesTest, HighMemoryUsePausesASecondBetweenPictures) {
  Host("a.png", Png(2, 2));
  Host("b.png", Png(3, 3));
  SceneObject& view = View(2);
  RemoteImageManager& manager = Manager(view, "a.png\nb.png");
  // Memory is reported as high at every check, so the pause does not depend on the machine running
  // the test. It is set before the first step, when no picture has been loaded yet.
  manager.memoryUsageIsHigh = [] { return true; };
  WaitFor([&] { return Shown(view.Child(0)) != nullptr; });
  // Engine time, not wall-clock time: the pause is measured in the time the frames advance by, so
  // the sleeps in WaitFor do not count towards the second.
  const double first = engine.Time().time;
  WaitFor([&] { return Shown(view.Child(1)) != nullptr; });
  EXPECT_GE(engine.Time().time - first, 1.0);
  // The warnings are counted after the manager has finished, since showing the second picture does
  // not yet mean that its run is over. There is one warning for each of the two pictures.
  WaitFor([&] { return manager.Finished(); });
  EXPECT_EQ(log.Count(LogLevel::Warning, "Memory usage is high. Pausing for a moment..."), 2);
}

TEST_F(RemoteImagesTest, AManagerWithoutItsTextOrViewSaysSo) {
  // Neither field is set here, and the message names the text.
  Create("unset").AddComponent<RemoteImageManager>();
  Step();
  EXPECT_EQ(log.Count(LogLevel::Error, "[RemoteImageManager] The remote image text is not set."),
            1);
}

TEST_F(RemoteImagesTest, EveryPictureIsBoundedBeforeItIsDecoded) {
  struct Case {
    const char* name;
    std::string bytes;
    PictureLimits limits;
    bool networkFailed;
    // An empty reason means the download must succeed. It also makes the search in the error text
    // pass trivially, as an empty string is found in any text; the success check carries those
    // rows.
    const char* reason;
  };
  PictureLimits small;
  small.maxBytes = 2000;
  PictureLimits gifs;
  gifs.gifFirstFrame = true;
  std::string hugeGif = testing::TwoFrameGif();
  // Bytes 6 to 9 of a GIF are the width and height of its canvas, two bytes each with the low one
  // first. All ones make 65535 x 65535, while the rest of the file stays as it was.
  hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = static_cast<char>(0xFF);
  std::string jpeg = *codec::EncodeJpeg(PixelBuffer(16, 16, {1, 2, 3, 255}));
  // The flags tell two kinds of failure apart. large.png passes 2000 bytes and is stopped as a
  // transfer, so it counts as a network failure; the others arrive whole and are refused for what
  // they contain. wide.png is a mere 50,000 pixels, yet its 5000 breaks the limit on one side. The
  // same GIF bytes are refused or accepted depending on the limits given.
  const Case cases[] = {
      {"ok.png", Png(16, 16), {}, false, ""},
      {"ok.jpg", jpeg, {}, false, ""},
      {"claims.png", testing::PngClaiming(60000, 60000), {}, false, "60000 x 60000 pixels"},
      {"wide.png", testing::PngClaiming(5000, 10), {}, false, "over the limit of 4096 x 4096"},
      {"large.png", Png(64, 64) + std::string(4000, '\0'), small, true, "2000"},
      {"text.png", "<html>not found</html>", {}, false, "not a PNG or JPEG"},
      {"cut.png", Png(64, 64).substr(0, 60), {}, false, "PNG"},
      {"still.gif", testing::TwoFrameGif(), {}, false, "not a PNG or JPEG"},
      {"first.gif", testing::TwoFrameGif(), gifs, false, ""},
      {"huge.gif", hugeGif, gifs, false, "65535 x 65535 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host(c.name, c.bytes);
    PictureDownload download(engine, Url(c.name), c.limits);
    WaitFor([&] { return download.IsDone(); });
    EXPECT_EQ(download.Succeeded(), std::string(c.reason).empty()) << download.Error();
    EXPECT_EQ(download.NetworkFailed(), c.networkFailed);
    EXPECT_NE(download.Error().find(c.reason), std::string::npos) << download.Error();
  }
  // The local content folder is read with the same bounds.
  PictureDownload local(engine, "file://" + (hosted.Path() / "large.png").string(), small);
  // No step has run since the constructor, so a file that is too large is refused at once. The
  // accepted file below needs frames before it is done.
  EXPECT_TRUE(local.IsDone());
  EXPECT_TRUE(local.NetworkFailed());
  PictureDownload file(engine, "file://" + (hosted.Path() / "ok.png").string());
  WaitFor([&] { return file.IsDone(); });
  ASSERT_TRUE(file.Succeeded()) << file.Error();
  // A damaged file read from disk is refused as no picture, not as a failed transfer.
  ASSERT_TRUE(files::WriteFileAtomic(hosted.Path() / "cut.png", Png(64, 64).substr(0, 60)));
  PictureDownload cut(engine, "file://" + (hosted.Path() / "cut.png").string());
  WaitFor([&] { return cut.IsDone(); });
  EXPECT_FALSE(cut.Succeeded());
  EXPECT_FALSE(cut.NetworkFailed());
  EXPECT_NE(cut.Error().find("PNG"), std::string::npos) << cut.Error();
  EXPECT_EQ(file.GetTexture()->Width(), 16);
}

TEST_F(RemoteImagesTest, ThePictureAddressResolvesAgainstTheContentHost) {
  EXPECT_EQ(ResolvePictureAddress("http://host:8080/content/", "images/"),
            "http://host:8080/content/images/");
  EXPECT_EQ(ResolvePictureAddress("http://host", "https://pictures.example/x/"),
            "https://pictures.example/x/");
  EXPECT_EQ(ResolvePictureAddress("/srv/content", "/images/"), "file:///srv/content/images/");
  EXPECT_EQ(ResolvePictureAddress("", "images/"), "images/");
}

TEST_F(RemoteImagesTest, TheTemplateKindFillsItsImagesFromTheContentHostAndStaysInsideIt) {
  // The file goes under images because that is the folder the kind uses when its settings name no
  // domain; the check on the manager's domain below depends on it.
  ASSERT_TRUE(files::WriteFileAtomic(hosted.Path() / "images" / "one.png", Png(30, 10)));
  TemplateComponents kinds;
  RegisterRemoteImageComponents(kinds, [this] { return server.BaseUrl(); });
  // Pastes the settings into the component's JSON, so they must be written as members without the
  // outer braces. The template has one child named "Image", the name the manager looks for when it
  // picks elements to fill.
  auto build = [&](const std::string& settings, std::string* error) {
    std::optional<ObjectTemplate> parsed = ObjectTemplate::Parse(
        R"({"format": 1, "root": {"name": "banner", "components": [{"type": "RemoteImageManager", )" +
        settings + R"(}], "children": [{"name": "Image", "components": [{"type": "Image"}]}]}})");
    EXPECT_TRUE(parsed);
    return BuildTemplate(engine, *parsed, nullptr, kinds, error);
  };
  std::string error;
  SceneObject* banner = build(R"("files": ["one.png"])", &error);
  ASSERT_NE(banner, nullptr) << error;
  RemoteImageManager* manager = banner->GetComponent<RemoteImageManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->domain, server.BaseUrl() + "/images/");
  WaitFor([&] { return manager->Finished(); });
  EXPECT_EQ(manager->ShownAddresses(), std::vector<std::string>{Url("images/one.png")});
  EXPECT_EQ(Shown(*engine.FindObject("Image"))->Width(), 30);

  struct Refused {
    const char* settings;
    const char* reason;
  };
  // Names that climb out with ".." or start at the root are refused, and so are domains that do
  // either. In the second row the \n is a JSON escape, so the string holds two names and the bad
  // one comes second: checking the first alone would let it through.
  for (const Refused& c : {
           Refused{R"("files": ["../catalog.json"])", "not a relative path"},
           Refused{R"("files": "one.png\n/etc/passwd")", "not a relative path"},
           Refused{R"("files": ["one.png"], "domain": "../../")", "\"domain\" must be"},
           Refused{R"("files": ["one.png"], "domain": "file:///etc/")", "\"domain\" must be"},
           Refused{R"("files": 3)", "\"files\" must be"},
       }) {
    SCOPED_TRACE(c.settings);
    EXPECT_EQ(build(c.settings, &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A full https address on another host is accepted and kept as written. The files may also be
  // given as one string instead of a list.
  SceneObject* remote =
      build(R"("files": "a.png", "domain": "https://pictures.example/x/")", &error);
  ASSERT_NE(remote, nullptr) << error;
  EXPECT_EQ(remote->GetComponent<RemoteImageManager>()->domain, "https://pictures.example/x/");
  // No step has run since the build, so the manager is switched off before a frame could advance
  // it.
  remote->SetActive(false);  // no request leaves this machine
}

TEST_F(RemoteImagesTest, SinglePictureComponentsShowSaveAndReportFailures) {
  Host("a.png", Png(5, 7));
  Host("b.png", Png(9, 3));
  Host("anim.gif", testing::TwoFrameGif());
  RandomImageLoader* random = nullptr;
  LoadTexture* texture = nullptr;
  LoadGifFromUrl* gif = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& r = Create("random");
    Text& names = Create("names", &r).AddComponent<Text>();
    names.SetText("a.png\nb.png");
    random = &r.AddComponent<RandomImageLoader>();
    random->textComponent = &names;
    random->imageComponent = &r.AddComponent<Image>();
    random->remoteDomain = server.BaseUrl("/");
    // Replaces the random choice so that the outcome is fixed: index 1 of the two names is b.png,
    // recognised later by its width of 9.
    random->pickIndex = [](int count) {
      EXPECT_EQ(count, 2);
      return 1;
    };
    SceneObject& t = Create("texture");
    t.AddComponent<Image>();
    texture = &t.AddComponent<LoadTexture>();
    texture->url = Url("a.png");
    SceneObject& g = Create("gif");
    g.AddComponent<RawImage>();
    gif = &g.AddComponent<LoadGifFromUrl>();
    gif->url = Url("anim.gif");
  }
  WaitFor([&] { return !random->ShownAddress().empty() && texture->Shown() && gif->Shown(); });
  EXPECT_EQ(random->ShownAddress(), Url("b.png"));
  EXPECT_EQ(random->imageComponent->GetSprite()->texture->Width(), 9);
  // The saved file is a 5 x 7 picture, which is a.png, so it comes from the texture component and
  // not from the random one, which showed b.png.
  std::optional<PixelBuffer> saved = codec::DecodeFile(dataFolder.Path() / "02.png");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 5);
  EXPECT_EQ(saved->At(2, 3), (Rgba8{200, 40, 40, 255}));
  const Texture& still = *gif->GetComponent<RawImage>()->GetTexture();
  EXPECT_EQ(still.Width(), 40);
  EXPECT_EQ(still.Height(), 30);
  EXPECT_EQ(still.Pixels()[0], 255) << "the first frame (red), not the second (blue)";
  EXPECT_EQ(still.Pixels()[2], 0);

  {
    Engine::BuildScope build(engine);
    SceneObject& r = Create("random2");
    Text& names = Create("names", &r).AddComponent<Text>();
    names.SetText("missing.png");
    RandomImageLoader& failing = r.AddComponent<RandomImageLoader>();
    failing.textComponent = &names;
    failing.imageComponent = &r.AddComponent<Image>();
    failing.remoteDomain = server.BaseUrl("/");
    SceneObject& t = Create("texture2");
    t.AddComponent<Image>();
    t.AddComponent<LoadTexture>().url = Url("missing.png");
    Create("gif2").AddComponent<LoadGifFromUrl>().url = Url("missing.gif");
  }
  // Waits for three errors that contain the status, one for each component. The counts below
  // compare whole messages, so the bare "HTTP status 404" matches one of the three and not the
  // longer two.
  WaitFor([&] { return log.CountContaining(LogLevel::Error, "HTTP status 404") == 3; });
  EXPECT_EQ(log.Count(LogLevel::Error, "Failed to load image: HTTP status 404"), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "Error: HTTP status 404, URL: " + Url("missing.png")), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "HTTP status 404"), 1);
}

TEST_F(RemoteImagesTest, ThePicturePackageIsStoredOnceAndAFailureLeavesNoFile) {
  Host("package.zip", std::string(3000, 'z'));
  const fs::path stored = dataFolder.Path() / "DownloadedImages" / "image_package.zip";
  // Adds a further manager on each call, as if the program had been started again over the same
  // data folder.
  auto start = [&](const std::string& url) {
    Engine::BuildScope build(engine);
    ImageManager& manager = Create("images").AddComponent<ImageManager>();
    manager.packageUrl = url;
    return &manager;
  };
  server.FailWith("package.zip", 500);
  ImageManager* manager = start(Url("package.zip"));
  WaitFor([&] { return manager->Finished(); });
  EXPECT_EQ(log.Count(LogLevel::Error, "Failed to download image package: HTTP status 500"), 1);
  EXPECT_FALSE(fs::exists(stored));
  // The download folder exists although the transfer failed, since is_empty throws for a missing
  // path. Being empty, it holds no partly written file either.
  EXPECT_TRUE(fs::is_empty(stored.parent_path()));

  // A second host over the same folder has no failure set for the package and counts its requests
  // from zero, so the final count covers the last two managers alone.
  ContentTestServer fresh(hosted.Path());
  manager = start(fresh.BaseUrl("/package.zip"));
  WaitFor([&] { return manager->Finished(); });
  EXPECT_EQ(files::ReadFile(stored), std::string(3000, 'z'));
  EXPECT_EQ(manager->downloadFolderPath, dataFolder.Path() / "DownloadedImages");
  manager = start(fresh.BaseUrl("/package.zip"));
  WaitFor([&] { return manager->Finished(); });
  // The log spans the whole test. One such message means that the second manager really downloaded
  // and only the third found the file in place.
  EXPECT_EQ(log.Count(LogLevel::Info, "Package file already exists. Skipping download."), 1);
  EXPECT_EQ(fresh.Requests("package.zip"), 1);
}

TEST_F(RemoteImagesTest, TheImageLoaderShowsTheLastListedFileAndPicksUpNewOnesOnTheMainThread) {
  engine.Services().folderWatcher.Set(CreateInotifyFolderWatcher());
  ImageLoader* missing = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& object = Create("nothing");
    object.AddComponent<Image>();
    missing = &object.AddComponent<ImageLoader>();
  }
  Step();
  const fs::path folder = dataFolder.Path() / "DownloadedImages";
  EXPECT_EQ(log.Count(LogLevel::Error, "Directory does not exist: " + folder.string()), 1);
  EXPECT_TRUE(missing->LoadedFile().empty());

  const std::string cat = *codec::EncodeJpeg(PixelBuffer(10, 10, {0, 200, 0, 255}));
  // The folder was missing a moment ago, as the error above shows, so this write also creates it.
  ASSERT_TRUE(files::WriteFileAtomic(folder / "cat.jpg", cat));
  ASSERT_TRUE(files::WriteFileAtomic(folder / "dog.jpg", Png(12, 12)));  // any picture format
  ImageLoader* loader = nullptr;
  {
    Engine::BuildScope build(engine);
    SceneObject& object = Create("loader");
    object.AddComponent<Image>();
    loader = &object.AddComponent<ImageLoader>();
    // At the first step bird and bad have no file yet. The list is gone through in order and a
    // later file replaces an earlier one, so dog ends up shown over cat.
    loader->imageFileNames = {"cat", "dog", "bird", "bad"};
  }
  Step();
  EXPECT_EQ(loader->LoadedFile(), folder / "dog.jpg");

  std::mutex mutex;
  std::vector<std::thread::id> threads;
  // Subscribed after the first load, so the recorded threads belong to loads set off by the
  // watcher. The lock is there because a message may be logged from another thread, which is the
  // very thing this test would catch.
  const Log::Handle handle = Log::Subscribe([&](LogLevel, std::string_view text) {
    if (text.find("[ImageLoader] Loaded") != std::string_view::npos) {
      std::lock_guard lock(mutex);
      threads.push_back(std::this_thread::get_id());
    }
  });
  ASSERT_TRUE(files::WriteFileAtomic(folder / "other.jpg", cat));  // not listed
  ASSERT_TRUE(files::WriteFileAtomic(folder / "bad.jpg", "not a picture"));
  {
    // Written in place: created empty, then written and closed.
    std::ofstream bird(folder / "BIRD.jpg", std::ios::binary);
    bird << cat;
  }
  // The list says "bird" and the file is BIRD.jpg, so names are matched without regard to case.
  WaitFor([&] { return loader->LoadedFile() == folder / "BIRD.jpg"; });
  // The callback refers to local variables and must be removed before they go out of scope. After
  // this the list can also be read without the lock.
  Log::Unsubscribe(handle);
  // With an empty list the loop below would check nothing and still pass.
  ASSERT_FALSE(threads.empty());
  for (std::thread::id thread : threads)
    EXPECT_EQ(thread, std::this_thread::get_id());
  // The bytes written to BIRD.jpg are cat's, 10 pixels wide; dog, shown before, was 12.
  EXPECT_EQ(loader->GetComponent<Image>()->GetSprite()->texture->Width(), 10);
  EXPECT_EQ(log.CountContaining(LogLevel::Error,
                                "[ImageLoader] Cannot load " + (folder / "bad.jpg").string()),
            1);
  EXPECT_EQ(log.CountContaining(LogLevel::Info, "other.jpg"), 0);
}

}  // namespace
}  // namespace tintaro
