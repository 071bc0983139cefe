// The remote screen loader and the template builder, with templates served by a real host on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "coloring/discover_screen.h"
#include "content/remote_screen_loader.h"
#include "content/template_builder.h"
#include "platform/content/addressable_content_service.h"
#include "platform/content/content_catalog.h"
#include "platform/content_test_server.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

namespace fs = std::filesystem;
using testing::ContentTestServer;

// Mixes a kind the test registers, DiscoverScreen, with kinds the builder knows by itself. The
// ScrollRect names no content, so the builder has to link the child called "content" to it.
constexpr const char* kDiscover = R"({"format": 1, "root": {
  "name": "DiscoverScreen", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
  "components": [{"type": "DiscoverScreen"}, {"type": "Image", "color": "#102030"}],
  "children": [
    {"name": "title", "rect": {"size": [400, 60]},
     "components": [{"type": "Text", "text": "Today", "size": 40, "align": "upperLeft"}]},
    {"name": "row", "components": [{"type": "ScrollRect", "vertical": false}],
     "children": [{"name": "content", "components": [{"type": "HorizontalLayout", "spacing": 8}]}]}
  ]}})";
// The root is called "banner" in lower case, while the loader is told to use "Banner". Finding the
// object under the second name shows that the loader renames it.
constexpr const char* kBanner =
    R"({"format": 1, "root": {"name": "banner", "components": [{"type": "Image"}]}})";
// Well-formed, so it parses, but no kind named RunScript is registered. The root has the same name
// as the real screen, so a half-built copy would be found by the search for "DiscoverScreen".
constexpr const char* kUnknown =
    R"({"format": 1, "root": {"name": "DiscoverScreen", "children": [
      {"name": "x", "components": [{"type": "RunScript", "code": "rm -rf /"}]}]}})";

class RemoteScreenLoaderTest : public testing::SceneTest {
 protected:
  RemoteScreenLoaderTest() {
    // Must come before the first Write, which builds its paths from it.
    root = contentFolder.Path();
    Write("screens/discover.json", kDiscover);
    Write("screens/banner.json", kBanner);
    Write("screens/unknown.json", kUnknown);
    // The catalogue describes the files in the folder, so it is written after all of them. This is
    // EXPECT because a fatal assertion returns from its function with a form that a constructor
    // does not allow.
    EXPECT_TRUE(content::WriteCatalog(root, content::CatalogFolder(root)));
    components.Register("DiscoverScreen", [](SceneObject& object, const JsonValue&, std::string&) {
      object.AddComponent<DiscoverScreen>();
      return true;
    });
    parent = &Create("sub_screens");
    // A child that is there first, so that a discover screen placed at index 0 must have been
    // moved ahead of it and not merely added.
    Create("library", parent);
    retry = &Create("retry");
  }
  void Write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(files::WriteFileAtomic(root / path, bytes));
  }
  RemoteScreenLoader& StartLoader(const std::string& base, const std::string& discoverAddress) {
    // The fixture owns the service and the loader gets a plain pointer to it. A second call in one
    // test would destroy the service the first loader still refers to.
    service = std::make_unique<AddressableContentService>(
        &engine, ContentSettings{base, cacheFolder.Path()});
    // Open until the return, so the addresses, the parent and the service are all in place when
    // the build ends.
    Engine::BuildScope build(engine);
    RemoteScreenLoader& loader = Create("loader").AddComponent<RemoteScreenLoader>();
    loader.discoverScreenAddress = discoverAddress;
    loader.templateAddress = "screens/banner.json";
    loader.templateName = "Banner";
    loader.mainScreenParent = parent;
    loader.netRetryButton = retry;
    loader.components = &components;
    loader.contentService = service.get();
    return loader;
  }
  void StepUntilSettled(RemoteScreenLoader& loader) {
    // Settled means that neither load is under way, whether it succeeded or failed; a test that
    // needs success checks the success flags as well.
    ASSERT_TRUE(StepUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return !loader.isLoadingDiscoverScreen && !loader.isLoadingTemplate;
    }));
  }

  testing::TempFolder contentFolder;
  // Kept apart from the served folder, so files cached by the client never mix with those the host
  // offers.
  testing::TempFolder cacheFolder;
  fs::path root;
  TemplateComponents components;
  SceneObject* parent = nullptr;
  SceneObject* retry = nullptr;
  std::unique_ptr<AddressableContentService> service;
};

TEST_F(RemoteScreenLoaderTest, BothLoadsSucceedAndTheDiscoverScreenLiesBehindTheRest) {
  ContentTestServer server(root);
  RemoteScreenLoader& loader = StartLoader(server.BaseUrl(), "screens/discover.json");
  StepUntilSettled(loader);
  Step();
  EXPECT_TRUE(loader.isLoadingDiscoverScreenSuccess);
  EXPECT_TRUE(loader.isLoadingTemplateSuccess);
  // Logged once for the pair of loads, not once for each.
  EXPECT_EQ(log.Count(LogLevel::Info, "All assets loaded successfully."), 1);
  EXPECT_FALSE(retry->ActiveSelf());
  SceneObject* discover = engine.FindObject("DiscoverScreen");
  ASSERT_NE(discover, nullptr);
  // Index 0 places it before "library" among the children, and later siblings are drawn over
  // earlier ones.
  EXPECT_EQ(&parent->Child(0), discover);
  EXPECT_NE(discover->GetComponent<DiscoverScreen>(), nullptr);
  EXPECT_EQ(discover->Child(0).GetComponent<Text>()->GetText(), "Today");
  EXPECT_EQ(discover->Child(1).GetComponent<ScrollRect>()->content,
            discover->Child(1).Child(0).GetComponent<RectTransform>());
  SceneObject* banner = engine.FindObject("Banner");
  EXPECT_NE(banner, nullptr);
  // The last success is the one held; the two loads race over HTTP, so either may end last.
  EXPECT_TRUE(loader.instantiatedTemplate == banner || loader.instantiatedTemplate == discover);
}

TEST_F(RemoteScreenLoaderTest, OfflineStartRetriesThreeTimesThenShowsTheRetryButton) {
  int port = 0;
  {
    // Started and stopped at once, to get a port number on which nothing is listening any more.
    // Connections to it are then refused, as on a machine whose host is down.
    ContentTestServer server(root);
    port = server.Port();
  }
  // Hidden beforehand, so that finding it active later proves that the loader turned it on.
  retry->SetActive(false);
  RemoteScreenLoader& loader =
      StartLoader("http://127.0.0.1:" + std::to_string(port), "screens/discover.json");
  ASSERT_TRUE(StepUntil(
      [&] { return log.CountContaining(LogLevel::Error, "after maximum retries.") == 2; }));
  // Each address goes through its own run: warnings 1/3, 2/3 and 3/3 once each, then one final
  // error. A counter shared by the two loads would skip or repeat numbers here.
  for (const char* address : {"screens/discover.json", "screens/banner.json"}) {
    SCOPED_TRACE(address);
    for (int attempt = 1; attempt <= 3; ++attempt)
      EXPECT_EQ(log.Count(LogLevel::Warning, std::string("Loading failed for ") + address +
                                                 ". Retrying " + std::to_string(attempt) + "/3..."),
                1);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        std::string("Failed to load ") + address + " after maximum retries."),
              1);
  }
  EXPECT_TRUE(retry->ActiveSelf());
  EXPECT_FALSE(loader.LastError().empty());

  // The host comes back: a manual retry loads it (the counter is only reset by a success).
  ContentTestServer again(root, port);
  loader.ManualRetryLoadingDiscoverScreen();
  // The flag is set within the call itself, before a frame has passed. That is why the second
  // call, made at once, is turned away with a warning and does not start another load.
  EXPECT_TRUE(loader.isLoadingDiscoverScreen);
  loader.ManualRetryLoadingDiscoverScreen();
  EXPECT_EQ(log.Count(LogLevel::Warning,
                      "Loading Discover Screen is already in progress. Please "
                      "wait for it to complete."),
            1);
  StepUntilSettled(loader);
  EXPECT_TRUE(loader.isLoadingDiscoverScreenSuccess);
  EXPECT_EQ(loader.currentRetryAttemptsDiscover, 0);
  EXPECT_NE(engine.FindObject("DiscoverScreen"), nullptr);
}

TEST_F(RemoteScreenLoaderTest, TemplateWithAnUnknownComponentIsAFailedLoadThatBuildsNothing) {
  ContentTestServer server(root);
  RemoteScreenLoader& loader = StartLoader(server.BaseUrl(), "screens/unknown.json");
  // A template that arrives but cannot be built takes the same path as one that cannot be fetched:
  // it is tried again and then given up.
  ASSERT_TRUE(StepUntil([&] {
    return log.Count(LogLevel::Error,
                     "Failed to load screens/unknown.json after maximum retries.") == 1;
  }));
  Step();
  EXPECT_EQ(loader.LastError(), "unknown component 'RunScript'");
  EXPECT_EQ(engine.FindObject("DiscoverScreen"), nullptr);
  // The one child left is "library" from the fixture, so the refused screen left no partial object
  // under the parent.
  EXPECT_EQ(parent->ChildCount(), 1u);
  EXPECT_TRUE(retry->ActiveSelf());
}

TEST_F(RemoteScreenLoaderTest, ANewDiscoverLoadReplacesTheOldInstanceAndCacheClearReloads) {
  ContentTestServer server(root);
  RemoteScreenLoader& loader = StartLoader(server.BaseUrl(), "screens/discover.json");
  StepUntilSettled(loader);
  loader.LoadDiscoverScreen();
  // The old one is out of the main screen's search at once.
  EXPECT_EQ(engine.FindObject("DiscoverScreen"), nullptr);
  StepUntilSettled(loader);
  Step();
  // Counts by name over all children, since FindObject returns one object and would hide a
  // leftover copy of the old screen.
  int found = 0;
  for (std::size_t i = 0; i < parent->ChildCount(); ++i)
    found += parent->Child(i).Name() == "DiscoverScreen";
  EXPECT_EQ(found, 1);

  loader.ClearAndReloadAllAssets();
  // Both flags were already clear before the reload was asked for, so on their own they would not
  // show that it had begun. The message about the cleared cache is waited for as well.
  ASSERT_TRUE(StepUntil([&] {
    return log.Count(LogLevel::Info, "Dependency cache cleared successfully.") == 1 &&
           !loader.isLoadingTemplate;
  }));
  StepUntilSettled(loader);
  // One request at the start and one after the cache was cleared. The discover reload in between
  // did not ask for the banner.
  EXPECT_EQ(server.Requests("screens/banner.json"), 2);
}

TEST(TemplateBuilder, RefusedSettingsLeaveNothingBehindAndSayWhere) {
  testing::LogCapture log;
  Engine engine;
  TemplateComponents components;
  // The parser accepts this document, because a component's settings are checked when the template
  // is built; the bad colour therefore shows up in BuildTemplate.
  std::optional<ObjectTemplate> bad = ObjectTemplate::Parse(
      R"({"format": 1, "root": {"name": "a", "children": [{"name": "b", "components": [
          {"type": "Image", "color": "red"}]}]}})");
  ASSERT_TRUE(bad);
  std::string error;
  EXPECT_EQ(BuildTemplate(engine, *bad, nullptr, components, &error), nullptr);
  // The text before the first colon names the object that holds the component, here the child b
  // and not the root a.
  EXPECT_EQ(error, "b: component 'Image': \"color\" must be \"#RRGGBB\" or \"#RRGGBBAA\"");
  // Gives the engine a frame to finish removing objects before the count. The root "a" comes
  // before its faulty child, so it is what a broken build could leave behind.
  engine.StepFrames(1);
  EXPECT_EQ(engine.RootCount(), 0u);

  Color color;
  EXPECT_TRUE(ParseTemplateColor("#FF000080", color));
  // The last two digits are the alpha: hex 80 is 128, divided by 255. Without them a colour has
  // six digits, and lengths other than six or eight, such as the four below, are refused.
  EXPECT_EQ(color, (Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_FALSE(ParseTemplateColor("#FF00", color));
  EXPECT_FALSE(ParseTemplateColor("#GG0000", color));
}

TEST(TemplateBuilder, AnAspectLayoutPlacesItsObjectByItsParentsShapeAndFollowsResizes) {
  testing::LogCapture log;
  Engine engine;
  TemplateComponents components;
  // The rect holds the upright placement, and "landscape" lists what changes when the parent is
  // wider than tall. It leaves out anchorMax, which must then keep the value from the rect.
  std::optional<ObjectTemplate> banner = ObjectTemplate::Parse(
      R"({"format": 1, "root": {"name": "banner",
          "rect": {"anchorMin": [0, 0.8], "anchorMax": [1, 1], "size": [0, -40]},
          "components": [{"type": "AspectLayout",
                          "landscape": {"anchorMin": [0.5, 0.3], "size": [-20, -50]}}]}})");
  ASSERT_TRUE(banner);
  RectTransform& screen = engine.CreateObject("screen").AddComponent<RectTransform>();
  screen.SetSizeDelta({1000, 500});
  std::string error;
  SceneObject* built = BuildTemplate(engine, *banner, &screen.Object(), components, &error);
  ASSERT_NE(built, nullptr) << error;
  RectTransform& rect = *built->GetComponent<RectTransform>();
  engine.StepFrames(1);
  EXPECT_EQ(rect.AnchorMin(), (Vec2{0.5f, 0.3f}));
  EXPECT_EQ(rect.AnchorMax(), (Vec2{1, 1})) << "members left out keep the template's";
  EXPECT_EQ(rect.SizeDelta(), (Vec2{-20, -50}));
  // Turning the parent upright must bring back the template's own numbers, 0.8 and -40. The layout
  // therefore has to remember them after overwriting the rect.
  screen.SetSizeDelta({500, 1000});
  engine.StepFrames(1);
  EXPECT_EQ(rect.AnchorMin(), (Vec2{0, 0.8f}));
  EXPECT_EQ(rect.SizeDelta(), (Vec2{0, -40}));

  // A number in place of an object, a size with one member, and no setting at all. For the empty
  // string the comma is dropped too, so the document still parses and the refusal comes from the
  // builder.
  for (const char* landscape : {R"("landscape": 3)", R"("landscape": {"size": [1]})", ""}) {
    std::optional<ObjectTemplate> bad = ObjectTemplate::Parse(
        std::string(
            R"({"format": 1, "root": {"name": "x", "components": [{"type": "AspectLayout")") +
        (*landscape ? ", " : "") + landscape + "}]}}");
    ASSERT_TRUE(bad) << landscape;
    EXPECT_EQ(BuildTemplate(engine, *bad, nullptr, components, &error), nullptr) << landscape;
    EXPECT_NE(error.find("\"landscape\""), std::string::npos) << error;
  }
}

TEST(TemplateBuilder, AMinimumHeightFillsItsParentButNeverShrinksBelowItsHeight) {
  testing::LogCapture log;
  Engine engine;
  TemplateComponents components;
  // Anchored along the parent's top edge with no height of its own, so the height measured below
  // comes from the component, while the width follows the parent through the anchors.
  std::optional<ObjectTemplate> page = ObjectTemplate::Parse(
      R"({"format": 1, "root": {"name": "page",
          "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 0]},
          "components": [{"type": "MinimumHeight", "height": 720}]}})");
  ASSERT_TRUE(page);
  RectTransform& screen = engine.CreateObject("screen").AddComponent<RectTransform>();
  std::string error;
  SceneObject* built = BuildTemplate(engine, *page, &screen.Object(), components, &error);
  ASSERT_NE(built, nullptr) << error;
  RectTransform& rect = *built->GetComponent<RectTransform>();
  // The expected height is the larger of 720 and the parent's. The order of rows matters: after
  // 1500 the parent goes down to 720 and then 300, so the height must fall back to 720 and then
  // stay there.
  const struct {
    Vec2 parent;
    float height;
  } cases[] = {{{1000, 500}, 720}, {{1000, 1500}, 1500}, {{400, 720}, 720}, {{1000, 300}, 720}};
  for (const auto& c : cases) {
    screen.SetSizeDelta(c.parent);
    engine.StepFrames(1);
    EXPECT_EQ(rect.Size(), (Vec2{c.parent.x, c.height})) << c.parent.x << "x" << c.parent.y;
  }

  // A negative number and a string both parse as JSON; the builder refuses them and names the
  // setting.
  for (const char* height : {R"("height": -1)", R"("height": "tall")"}) {
    std::optional<ObjectTemplate> bad = ObjectTemplate::Parse(
        std::string(
            R"({"format": 1, "root": {"name": "x", "components": [{"type": "MinimumHeight", )") +
        height + "}]}}");
    ASSERT_TRUE(bad) << height;
    EXPECT_EQ(BuildTemplate(engine, *bad, nullptr, components, &error), nullptr) << height;
    EXPECT_NE(error.find("\"height\""), std::string::npos) << error;
  }
}

// The authored Discover screen at the content area of a phone, a landscape desktop window and a
// short wide one: every featured cell is at least as tall as it is wide, so its picture stays
// square under the price pill and the lock (the page scrolls where the window is too short).
TEST(TemplateBuilder, TheDiscoverScreensFeaturedCellsStaySquareAtEveryWindowShape) {
  testing::LogCapture log;
  // Reads the real file from the source folder, so a change to the authored screen is measured
  // here without a copy to keep in step.
  std::optional<std::string> text =
      files::ReadFile(fs::path(TINTARO_CONTENT_SOURCE_DIR) / "screens" / "discover.json");
  ASSERT_TRUE(text);
  std::string error;
  std::optional<ObjectTemplate> discover = ObjectTemplate::Parse(*text, &error);
  ASSERT_TRUE(discover) << error;
  TemplateComponents components;
  // The game's kinds show levels and pictures; their placement is all this test looks at.
  for (const char* kind : {"DiscoverScreen", "FeaturedLevel", "RemoteImageManager"})
    components.Register(kind, [](SceneObject&, const JsonValue&, std::string&) { return true; });
  for (const Vec2 area : {Vec2{1080, 1560}, Vec2{1920, 720}, Vec2{2700, 420}}) {
    // A new engine for each shape, so the search by name cannot find a cell laid out for the
    // previous one.
    Engine engine;
    UISystem& ui = engine.Services().ui.Emplace(engine);
    ui.SetScreenSize(static_cast<int>(area.x), static_cast<int>(area.y));
    Canvas& canvas = engine.CreateObject("canvas").AddComponent<Canvas>();
    // One canvas unit is one pixel, so the three areas are used as given and not scaled to some
    // reference size.
    canvas.scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    canvas.UpdateScreen(area);
    SceneObject* built = BuildTemplate(engine, *discover, &canvas.Object(), components, &error);
    ASSERT_NE(built, nullptr) << error;
    engine.StepFrames(2);
    for (int i = 0; i < 4; ++i) {
      SceneObject* cell = engine.FindObject("featured_" + std::to_string(i));
      ASSERT_NE(cell, nullptr) << i;
      const Rect r = cell->GetComponent<RectTransform>()->WorldRect();
      EXPECT_GE(r.height, r.width) << "cell " << i << " at " << area.x << "x" << area.y;
    }
  }
}

TEST(ObjectTemplate, RefusesDocumentsPastItsLimits) {
  // Forty nested objects and a leaf make 41 levels, past the limit of 32. The brackets are closed
  // in matching number, so the text is valid JSON and depth is the sole reason to refuse it.
  std::string deep = R"({"format": 1, "root": )";
  for (int i = 0; i < 40; ++i)
    deep += R"({"name": "n", "children": [)";
  deep += R"({"name": "leaf"})";
  for (int i = 0; i < 40; ++i)
    deep += "]}";
  deep += "}";
  std::string error;
  EXPECT_FALSE(ObjectTemplate::Parse(deep, &error));
  EXPECT_NE(error.find("deeper than 32 levels"), std::string::npos) << error;
  EXPECT_FALSE(ObjectTemplate::Parse(R"({"format": 1, "root": {"name": ""}})", &error));
  // 1e300 is a valid JSON number and fits a double, but lies far beyond what a float can hold,
  // about 3.4e38. It has to be refused before it is narrowed.
  EXPECT_FALSE(ObjectTemplate::Parse(
      R"({"format": 1, "root": {"name": "a", "rect": {"size": [1e300, 1]}}})", &error));
  EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  EXPECT_FALSE(ObjectTemplate::Parse("not json", &error));
}

}  // namespace
}  // namespace tintaro
