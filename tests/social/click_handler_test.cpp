/*
 * Presses the share buttons of ClickHandler and checks what leaves the game and what the player is
 * paid for it. Build puts the scene together and a following Step lets the handler start its
 * picture download, which goes through a real HTTP client to a small web server on this machine. A
 * recording share sheet stands in for the system's: a test sets its installed packages and its
 * answer, calls the handler, then reads the recorded requests, events, log lines and coin balance.
 * Table-driven tests run their rows through a single scene, so state carried from one row to the
 * next has to be cleared or measured as a difference.
 */
#include "social/click_handler.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "economy/coin_manager2.h"
#include "economy/currency_manager.h"
#include "foundation/save_manager.h"
#include "platform/analytics.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/render.h"
#include "platform/services.h"
#include "platform/share_sheet.h"
#include "platform/ui.h"
#include "social/share_info.h"
#include "social/share_test.h"
#include "support/scene_fixture.h"
#include "support/test_saves.h"

namespace tintaro {
namespace {

using Strings = std::vector<std::string>;
// One of the handler's share buttons.
using Share = std::function<void(ClickHandler&)>;
// The method is a template argument, so the lambda captures nothing and a case table can name a
// button as Op<&ClickHandler::Invite>(). It fits only methods that take no arguments and return
// nothing.
template <void (ClickHandler::*operation)()>
Share Op() {
  return [](ClickHandler& handler) { (handler.*operation)(); };
}

// The two lists run in parallel: parameters[i] belongs to events[i]. A test that reads parameters
// by index must clear both lists together, or the indexes drift apart.
class RecordingAnalytics : public AnalyticsLogger {
 public:
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& p) override {
    events.push_back(name);
    parameters.push_back(p);
  }
  Strings events;
  std::vector<std::vector<AnalyticsParameter>> parameters;
};

// Encodes 48 pixels of a single colour. A failed encoding yields an empty string, not an error, so
// it surfaces later, where the bytes are decoded. The server and the preview test both call this,
// which lets them compare the same picture.
std::string SmallPng() {
  PixelBuffer pixels(8, 6, {200, 40, 180, 255});
  return codec::EncodePng(pixels).value_or("");
}

// A web server on 127.0.0.1 serving the promotional picture at /promo.png, or answering 404
// while `missing` is set.
class PictureServer {
 public:
  PictureServer() {
    server_.Get("/promo.png", [this](const httplib::Request&, httplib::Response& r) {
      if (missing) {
        r.status = 404;
        return;
      }
      r.set_content(SmallPng(), "image/png");
    });
    // One request per connection, so stop() does not wait for an idle client to leave.
    server_.set_keep_alive_max_count(1);
    // Binding comes before the thread starts, so the port chosen by the system is already stored
    // when a test asks for Url.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind return, which lets join finish. The join cannot be dropped:
  // destroying a std::thread that is still joinable terminates the program.
  ~PictureServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/promo.png"; }
  // Atomic because the test changes it while the server's threads read it. It is looked at on each
  // request, so a change takes effect with the next download and needs no new server.
  std::atomic<bool> missing{false};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Coins (with a save manager writing plain files), the burst coin manager, a share sheet double
// and the handler with its reward source and retry button.
class ClickHandlerTest : public testing::SceneTest {
 protected:
  ClickHandlerTest() {
    // Build refers to this template by its name through coinTemplate, so the two strings must stay
    // equal.
    engine.RegisterTemplate("coin", [](SceneObject& root) {
      root.AddComponent<RectTransform>().SetSizeDelta({40, 40});
      root.AddComponent<Image>();
    });
    // A real client, so the download makes an actual connection to PictureServer and sees its 404
    // as a real status.
    engine.Services().http.Set(CreateCurlHttpClient());
  }

  // Builds the scene; the handler's Start downloads from `promoUrl`.
  void Build(const std::string& promoUrl) {
    // The scope spans the whole method because components are added first and their fields filled
    // in afterwards. The handler's Start needs promoImageUrl, storeHost and packageId to be set by
    // the time it runs.
    Engine::BuildScope build(engine);
    SceneObject& managers = Create("managers");
    testing::AddTestSaveManager(managers);
    currencies = &managers.AddComponent<CurrencyManager>();
    // Coins start at 100. The absolute balances expected below count from it: 100 when nothing is
    // paid, 130 after one rewarded share.
    currencies->currencyInfos = {{"coins", 100, {}}};
    SceneObject& root = Create("root");
    root.AddComponent<RectTransform>().SetSizeDelta({1080, 1920});
    coins = &managers.AddComponent<CoinManager2>();
    coins->animationContainer = &root.CreateChild("coins").AddComponent<RectTransform>();
    coins->animateToMarker = &root.CreateChild("marker").AddComponent<RectTransform>();
    coins->coinsText = &root.CreateChild("counter").AddComponent<Text>();
    coins->coinTemplate = "coin";
    coins->amountPerCoin = 5;
    SceneObject& object = root.CreateChild("share");
    handler = &object.AddComponent<ClickHandler>();
    handler->storeHost = "https://store.example";
    handler->packageId = "com.tintaro.test";
    handler->promoImageUrl = promoUrl;
    handler->rewardAdButton = &object.CreateChild("reward_button");
    handler->rewardAdButton->AddComponent<RectTransform>();
    handler->NetretryButton = &object.CreateChild("retry");
    // Hidden at first, so that finding it active later proves that the failed download showed it.
    handler->NetretryButton->SetActive(false);
  }

  // Steps until the promotional picture's download has ended.
  bool Downloaded() {
    // A failed download ends the wait as well, so true does not mean that there is a picture.
    // Tests that care look at downloadedfilePath or at the retry button.
    return StepUntil([&] { return !handler->Downloading(); });
  }

  int Coins() { return currencies->GetAmount("coins"); }
  int Count(const std::string& event) const {
    return static_cast<int>(std::count(analytics.events.begin(), analytics.events.end(), event));
  }

  // Member initialisers run after the base class is constructed, so engine exists here, and before
  // a test can call Build, so the doubles are in place when the handler is created.
  RecordingShareSheet& sheet = engine.Services().shareSheet.Emplace<RecordingShareSheet>();
  RecordingAnalytics& analytics = engine.Services().analytics.Emplace<RecordingAnalytics>();
  CurrencyManager* currencies = nullptr;
  CoinManager2* coins = nullptr;
  ClickHandler* handler = nullptr;
};

// Reports rank Unknown below NotShared below Shared. A report of equal or higher rank replaces the
// stored result and target, a lower one is ignored, and an empty target never overwrites a known
// one. The raw value 1 means shared and 2 not shared; the other values used here, 0 and 9, count
// as unknown.
TEST_F(ClickHandlerTest, ReportsMergeSoThatAShareOnceReportedSharedStaysShared) {
  struct Report {
    int raw;
    std::string target;
  };
  struct Case {
    std::vector<Report> reports;
    ShareResult result;
    std::string target;
  };
  // Fourth row traced: (1, a) stores Shared with a, (1, b) ranks equal and changes the target to
  // b, (0, c) ranks lower and is dropped, which leaves Shared with b.
  const Case cases[] = {
      {{{2, "a"}, {1, "b"}}, ShareResult::Shared, "b"},
      {{{1, "a"}, {2, "b"}}, ShareResult::Shared, "a"},
      {{{1, "a"}, {1, ""}}, ShareResult::Shared, "a"},
      {{{1, "a"}, {1, "b"}, {0, "c"}}, ShareResult::Shared, "b"},
      {{{2, "a"}, {2, ""}}, ShareResult::NotShared, "a"},
      {{{2, "a"}, {2, "b"}}, ShareResult::NotShared, "b"},
      {{{2, "a"}, {0, "b"}}, ShareResult::NotShared, "a"},
      // An unknown result is taken only while nothing better was reported.
      {{{0, "a"}, {2, "b"}}, ShareResult::NotShared, "b"},
      {{{9, "x"}}, ShareResult::Unknown, "x"},
  };
  Build("");
  Step();
  for (const Case& c : cases) {
    // Labels a failure with the number of reports and the first raw value: three reports starting
    // with 1 read 31.
    SCOPED_TRACE(c.reports.size() * 10 + c.reports.front().raw);
    // OnShareCompleted merges into these fields, so a Shared left by the previous row would
    // outrank the reports of this one.
    handler->result = ShareResult::Unknown;
    handler->shareTarget.clear();
    handler->resultReceived = false;
    for (const Report& report : c.reports)
      handler->OnShareCompleted(report.raw, report.target);
    EXPECT_EQ(handler->result, c.result);
    EXPECT_EQ(handler->shareTarget, c.target);
    EXPECT_TRUE(handler->resultReceived);
  }
}

// The payment hangs on the result the handler ends up with, and a share answered twice is still
// paid once: 30 coins, not 60, and one result line in the log.
TEST_F(ClickHandlerTest, ACompletedSharePaysThirtyCoinsOnceWithTheirFlightAndTheEarnEvent) {
  struct Case {
    const char* name;
    Share share;
    bool installed;
    ShareResult answer;
    bool answerTwice;
    int paid;
    std::string resultLine;
  };
  const Case cases[] = {
      {"WhatsApp shared", Op<&ClickHandler::ShareToWhatsApp>(), true, ShareResult::Shared, false,
       30, "分享成功！用户将获得奖励。"},
      {"WhatsApp answered twice", Op<&ClickHandler::ShareToWhatsApp>(), true, ShareResult::Shared,
       true, 30, "分享成功！用户将获得奖励。"},
      {"WhatsApp cancelled", Op<&ClickHandler::ShareToWhatsApp>(), true, ShareResult::NotShared,
       false, 0, "分享未成功，用户未获得积分。"},
      {"invite unknown", Op<&ClickHandler::Invite>(), true, ShareResult::Unknown, false, 0,
       "未知分享结果。"},
      {"invite shared", Op<&ClickHandler::Invite>(), true, ShareResult::Shared, false, 30,
       "分享成功！用户将获得奖励。"},
      // Messenger answers with the stored merged result: nothing was reported before it.
      {"Messenger shared", Op<&ClickHandler::ShareToMessenger>(), true, ShareResult::Shared, false,
       0, "未知分享结果。"},
  };
  Build("");
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The merged result outlives a share. A Shared left by an earlier row would make the Messenger
    // row pay 30 where it expects 0.
    handler->result = ShareResult::Unknown;
    sheet.installed = {ClickHandler::kWhatsAppPackage, ClickHandler::kMessengerPackage};
    sheet.answer = c.answer;
    sheet.repeatAnswer = c.answerTwice;
    analytics.events.clear();
    log.Clear();
    // The balance keeps growing from row to row, so the payment is taken as a difference.
    const int before = Coins();
    c.share(*handler);
    // No frame has been stepped since the share: the coins are credited within the call itself,
    // and the flight on screen only follows.
    EXPECT_EQ(Coins() - before, c.paid);
    EXPECT_EQ(log.Count(LogLevel::Info, c.resultLine), 1);
    EXPECT_EQ(Count(AnalyticsLogger::kEarnVirtualCurrencyEvent) > 0, c.paid > 0);
    EXPECT_EQ(coins->numCoinsAnimating > 0, c.paid > 0);
    // Two seconds let the flying coins land. Coins still in the air would make the next row see a
    // flight even if it paid nothing.
    StepSeconds(2);
    EXPECT_EQ(coins->numCoinsAnimating, 0);
  }
  // A Messenger share after a report of a completed share answers that stored result.
  sheet.answer = ShareResult::Shared;
  sheet.repeatAnswer = false;
  const int before = Coins();
  // The last row of the table was a Messenger share answered with Shared, and handler->result is
  // deliberately not reset after it. That row was paid nothing, but its answer is now the stored
  // result, so this press pays 30.
  handler->ShareToMessenger();
  EXPECT_EQ(Coins() - before, 30);
}

// The event records the press on the button, not a successful share, so it must be logged even
// though the share sheet is not reached.
TEST_F(ClickHandlerTest, AnAppThatIsNotInstalledOpensNothingButItsEventIsLogged) {
  struct Case {
    Share share;
    const char* event;
  };
  const Case cases[] = {{Op<&ClickHandler::ShareToWhatsApp>(), "Share_To_WhatsApp"},
                        {Op<&ClickHandler::ShareToInstagram>(), "Share_To_Instagram"},
                        {Op<&ClickHandler::ShareToTwitter>(), "Share_To_Twitter"},
                        {Op<&ClickHandler::ShareToFacebookFeed>(), "Share_To_Facebook_Feed_1"},
                        {Op<&ClickHandler::ShareToMessenger>(), "Share_To_Messenger"}};
  Build("");
  Step();
  sheet.installed.clear();
  for (const Case& c : cases) {
    analytics.events.clear();
    analytics.parameters.clear();
    c.share(*handler);
    // The recorded calls are not cleared between rows, as the list has to stay empty through the
    // whole table.
    EXPECT_TRUE(sheet.calls.empty()) << c.event;
    // Comparing the whole list also catches a second event. This and the next check are ASSERTs
    // because the lines after them index into the lists.
    ASSERT_EQ(analytics.events, Strings{c.event});
    ASSERT_EQ(analytics.parameters[0].size(), 1u);
    EXPECT_EQ(analytics.parameters[0][0].name, AnalyticsLogger::kItemNameParameter);
    // std::get throws if the value is held as another type than a string, so the type is checked
    // along with the text.
    EXPECT_EQ(std::get<std::string>(analytics.parameters[0][0].value), "Shared_Item");
  }
  EXPECT_EQ(Coins(), 100);
}

TEST_F(ClickHandlerTest, EachShareCarriesItsTextAddressPictureAndTarget) {
  PictureServer server;
  Build(server.Url());
  Step();
  // Without a finished download the shares would go out with no file, and the rows that expect a
  // picture would fail.
  ASSERT_TRUE(Downloaded());
  // Put together from the storeHost and packageId that Build sets, so a change there has to be
  // repeated here.
  const std::string store = "https://store.example/store/apps/details?id=com.tintaro.test";
  EXPECT_EQ(handler->customTargetUrl, store);
  sheet.installed = {ClickHandler::kWhatsAppPackage, ClickHandler::kInstagramPackage,
                     ClickHandler::kTwitterPackage, ClickHandler::kFacebookPackage,
                     ClickHandler::kMessengerPackage};
  struct Case {
    Share share;
    std::string target;
    bool picture;
    std::string url;
    std::string text;
  };
  const std::string text2 = SHARE_INFO::GetText2(store);
  const std::string invite =
      "Grab $100 in coins from the get-go – and dive into our super fun game! Join me in the fun: ";
  // The rows are not uniform. Instagram, Messenger and ShareTestx carry no picture, the Facebook
  // feed has a picture but an empty address, and Invite names no target, which leaves the choice
  // of app to the system.
  const Case cases[] = {
      {Op<&ClickHandler::ShareToWhatsApp>(), "com.whatsapp", true, store, text2},
      {Op<&ClickHandler::ShareToInstagram>(), "com.instagram.android", false, store, text2},
      {Op<&ClickHandler::ShareToTwitter>(), "com.twitter.android", true, store, text2},
      {Op<&ClickHandler::ShareToFacebookFeed>(), "com.facebook.katana", true, "", text2},
      {Op<&ClickHandler::ShareToMessenger>(), "com.facebook.orca", false, store, text2},
      {Op<&ClickHandler::Invite>(), "", true, store, invite},
      {Op<&ClickHandler::ShareTestx>(), "com.facebook.katana", false, store,
       "Sometimes all you need is a little splash of color. Enjoy relaxing moment with "
       "Tintaro. " +
           store},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + c.text);
    sheet.calls.clear();
    c.share(*handler);
    ASSERT_EQ(sheet.calls.size(), 1u);
    const ShareRequest& request = sheet.calls[0].request;
    EXPECT_EQ(request.targets, c.target.empty() ? Strings{} : Strings{c.target});
    EXPECT_EQ(request.text, c.text);
    EXPECT_EQ(request.url, c.url);
    // Two rows go to com.facebook.katana, and the picture tells them apart: the feed share has one
    // and keeps the subject, while ShareTestx has none and is sent with an empty subject.
    EXPECT_EQ(request.subject, c.target == "com.facebook.katana" && !c.picture
                                   ? ""
                                   : "Check out this fun and challenging puzzle game!");
    // Must stop the test on a mismatch, since fileBytes[0] is read next.
    ASSERT_EQ(request.files.size(), c.picture ? 1u : 0u);
    // The promotional picture goes out as the JPEG saved in the temporary cache folder.
    if (c.picture) {
      // FF D8 is the marker that opens a JPEG file. The server sends a PNG, so finding it here
      // shows that the picture was converted when it was saved.
      EXPECT_EQ(sheet.calls[0].fileBytes[0].substr(0, 2), "\xFF\xD8");
    }
  }
}

// A hidden preview holds no pixels: the picture is decoded for it when its panel shows (before
// the download ends or after), and it then shows the picture as downloaded.
class ClickHandlerPreviewTest : public ClickHandlerTest {
 protected:
  // Runs both orders of the same two events, the panel showing and the download ending, and
  // expects the same final picture.
  void ShowsThePicture(bool shownFirst) {
    PictureServer server;
    Build(server.Url());
    Image& preview = Create("preview").AddComponent<Image>();
    handler->promoPreview = &preview;
    Step();
    if (shownFirst) handler->ShowPreview();
    ASSERT_TRUE(Downloaded());
    if (!shownFirst) {
      // Five further frames give a decode that starts too early the time to show itself before the
      // checks that nothing was decoded.
      for (int i = 0; i < 5; ++i)
        Step();
      EXPECT_FALSE(handler->PreviewShown());
      EXPECT_EQ(preview.GetSprite(), nullptr);
      handler->ShowPreview();
    }
    // The picture need not appear in the frame that asks for it, so this steps until the handler
    // reports it shown.
    ASSERT_TRUE(StepUntil([&] { return handler->PreviewShown(); }));
    const std::shared_ptr<Texture> texture = preview.MainTexture();
    ASSERT_NE(texture, nullptr);
    std::string error;
    // Decodes the same PNG bytes the server sends, so equal hashes mean that the preview holds the
    // downloaded pixels unchanged.
    const std::optional<PixelBuffer> served = codec::Decode(SmallPng(), &error);
    ASSERT_TRUE(served) << error;
    EXPECT_EQ(PixelsOf(*texture).Hash(), served->Hash());
    handler->ShowPreview();  // shown already: nothing more
    Step();
    // The same texture object, not merely an equal one: a repeated ShowPreview has not decoded the
    // picture again.
    EXPECT_EQ(preview.MainTexture(), texture);
  }
};

TEST_F(ClickHandlerPreviewTest, ThePreviewIsDecodedWhenItsPanelShowsAfterTheDownload) {
  ShowsThePicture(false);
}

// ShowPreview is called once, before the wait for the download, and not repeated. The handler has
// to remember the request and fulfil it when the picture arrives.
TEST_F(ClickHandlerPreviewTest, ThePreviewShownBeforeTheDownloadEndsGetsThePictureOnceItIsSaved) {
  ShowsThePicture(true);
}

// Uses the fixture only for its engine and share sheet. Build is not called, so handler, coins and
// currencies are null in this test.
TEST_F(ClickHandlerTest, TellAFriendSendsItsTwoTextsToTheChooserOneAfterTheOther) {
  ShareTest* tell = nullptr;
  {
    // The inner block closes the build scope before Step, after storeUrl has been set.
    Engine::BuildScope build(engine);
    tell = &Create("tell").AddComponent<ShareTest>();
    tell->storeUrl = "https://store/x";
  }
  Step();
  tell->ShareTestx();
  ASSERT_EQ(sheet.calls.size(), 2u);
  // There is no space after "color." or before the address, unlike the text of
  // ClickHandler::ShareTestx. The two are separate texts and are compared exactly.
  EXPECT_EQ(sheet.calls[0].request.text,
            "Sometimes all you need is a little splash of color.Enjoy relaxing moment with "
            "Tintaro.https://store/x");
  EXPECT_EQ(sheet.calls[1].request.text,
            "I'm hooked on this awesome coloring game!  Download it and let me know, so we can "
            "color together and have fun! Link:  https://store/x");
  for (const RecordingShareSheet::Call& call : sheet.calls) {
    EXPECT_TRUE(call.request.targets.empty());  // the system's chooser
    EXPECT_TRUE(call.request.files.empty());
  }
}

TEST_F(ClickHandlerTest, APictureThatCannotBeDownloadedShowsTheRetryButtonAndSharesGoWithoutIt) {
  PictureServer server;
  // Set before Build, so that the very first request already gets the 404.
  server.missing = true;
  Build(server.Url());
  Step();
  ASSERT_TRUE(Downloaded());
  EXPECT_TRUE(handler->NetretryButton->ActiveSelf());
  EXPECT_TRUE(handler->downloadedfilePath.empty());
  EXPECT_EQ(log.CountContaining(LogLevel::Error, "The promotional picture could not be downloaded"),
            1);
  sheet.installed = {ClickHandler::kWhatsAppPackage};
  // A missing picture does not block the share: the sheet still opens, only without a file.
  handler->ShareToWhatsApp();
  ASSERT_EQ(sheet.calls.size(), 1u);
  EXPECT_TRUE(sheet.calls[0].request.files.empty());

  // The retry button downloads again.
  server.missing = false;
  handler->RetryDownload();
  ASSERT_TRUE(Downloaded());
  EXPECT_FALSE(handler->NetretryButton->ActiveSelf());
  const std::string saved = (files::CacheFolder() / "downloaded_image.jpg").string();
  EXPECT_EQ(handler->downloadedfilePath, saved);
  EXPECT_EQ(log.Count(LogLevel::Info, "图片保存到: " + saved), 1);
  std::string error;
  std::optional<PixelBuffer> jpeg = codec::DecodeFile(saved, &error);
  ASSERT_TRUE(jpeg) << error;
  // 8 is the width of SmallPng. JPEG does not keep exact pixels, so the size is what can be
  // compared.
  EXPECT_EQ(jpeg->width, 8);
}

TEST_F(ClickHandlerTest, AScreenshotShareWritesTheScreenAnewEachTime) {
  std::string error;
  std::unique_ptr<RenderDevice> device =
      CreateHeadlessDevice(RenderBackend::HeadlessExact, {64, 48}, &error);
  ASSERT_TRUE(device) << error;
  Renderer& renderer = engine.Services().renderer.Emplace(std::move(device));
  // The hook draws the scene in the Render stage of each frame, which gives the handler a screen
  // to read. It holds the renderer by reference; the engine's services own it.
  engine.AddHook(FrameStage::Render, [&] { renderer.RenderFrame(engine, {10, 200, 30, 255}); });
  Build("");
  Step();
  const std::filesystem::path shot = files::CacheFolder() / "shared_img.png";
  // Plants a file that is no picture at the path of the screenshot. If the handler reused an
  // existing file, the decoding below would fail.
  ASSERT_TRUE(files::WriteFileAtomic(shot, "an older screenshot"));
  sheet.answer = ShareResult::Shared;
  handler->ShareSomething();
  EXPECT_TRUE(sheet.calls.empty());  // the screen is read at the end of the frame
  Step();
  ASSERT_EQ(sheet.calls.size(), 1u);
  EXPECT_EQ(sheet.calls[0].request.files, std::vector<std::filesystem::path>{shot});
  // Decodes the bytes recorded together with the call, so the file must have been complete when
  // the share sheet was opened.
  std::optional<PixelBuffer> pixels = codec::Decode(sheet.calls[0].fileBytes[0], &error);
  ASSERT_TRUE(pixels) << error;
  EXPECT_EQ(pixels->width, 64);
  EXPECT_EQ(pixels->height, 48);
  // Nothing in the scene covers this pixel, so it shows the clear colour given to RenderFrame
  // above.
  EXPECT_EQ(pixels->At(5, 5), (Rgba8{10, 200, 30, 255}));
  EXPECT_EQ(Coins(), 130);
}

}  // namespace
}  // namespace tintaro
