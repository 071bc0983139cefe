// Pictures of the player's own, end to end: the real `tintaro` program, headless, turns a JPEG
// into a level (from --import and from the Create card), lists it in My Works, plays and saves it
// like any level across restarts, and shows the player why a file is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/codec.h"
#include "platform/content/content_catalog.h"
#include "platform/files.h"
#include "platform/json.h"
#include "support/scene_fixture.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;

// A small photo-like picture: sky, a sun, hills and a house, with a little grain.
PixelBuffer Landscape(int width, int height) {
  PixelBuffer pixels(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      Rgba8 c{90, 160, 230, 255};  // sky
      if (std::hypot(u - 0.75f, v - 0.25f) < 0.12f) c = {250, 210, 60, 255};
      if (v > 0.6f + 0.08f * std::sin(u * 7)) c = {70, 150, 60, 255};
      if (u > 0.2f && u < 0.45f && v > 0.45f && v < 0.75f) c = {200, 60, 50, 255};
      const int grain = ((x * 7 + y * 13) % 5) - 2;
      c.r = static_cast<std::uint8_t>(std::clamp(c.r + grain, 0, 255));
      c.g = static_cast<std::uint8_t>(std::clamp(c.g + grain, 0, 255));
      pixels.Set(x, y, c);
    }
  return pixels;
}

class ImportEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No built-in pictures: an empty content folder and catalogue, so the run needs no content
    // build and only the player's own pictures are listed.
    const fs::path content = folder_.Path() / "content";
    fs::create_directories(content);
    ASSERT_TRUE(content::WriteCatalog(content, content::CatalogFolder(content)));
    ASSERT_TRUE(files::WriteFileAtomic(content / "game_catalogue.json", R"({"categories": []})"));
    fs::create_directories(Pictures());
    std::optional<std::string> jpeg = codec::EncodeJpeg(Landscape(320, 240), 90);
    ASSERT_TRUE(jpeg);
    ASSERT_TRUE(files::WriteFileAtomic(Pictures() / "holiday.jpg", *jpeg));
  }

  fs::path Pictures() const { return folder_.Path() / "pictures"; }
  fs::path Data() const { return folder_.Path() / "data"; }

  // Runs the program headless on this data folder; its exit status (standard error in `errors`).
  int Play(const std::string& script, const std::string& extra = {}) {
    const fs::path scriptFile = folder_.Path() / ("script" + std::to_string(++runs_) + ".txt");
    const fs::path errorFile = folder_.Path() / "stderr.txt";
    std::ofstream(scriptFile) << script;
    const std::string command =
        // The start-up overlay is left out: these runs act on the home screen at once.
        std::string(TINTARO_PROGRAM) + " --headless --size 270x480 --loading-seconds 0 --script " +
        scriptFile.string() + " --data-dir " + Data().string() + " --content " +
        (folder_.Path() / "content").string() + " --pictures-dir " + Pictures().string() + " " +
        extra + " > /dev/null 2> " + errorFile.string();
    const int raw = std::system(command.c_str());
    errors = files::ReadFile(errorFile).value_or("");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  std::string DumpCommand(const std::string& name) {
    return "dump " + (folder_.Path() / name).string() + "\n";
  }
  JsonValue Dump(const std::string& name) {
    std::optional<std::string> text = files::ReadFile(folder_.Path() / name);
    EXPECT_TRUE(text) << name << " was not written";
    return JsonValue::Parse(text.value_or("{}")).value_or(JsonValue::MakeObject());
  }

  // The splash ends and the task panel that opens at start-up is closed.
  static constexpr const char* kStart = "wait 1.2\nclick TaskPanelClose\n";

  testing::TempFolder folder_;
  int runs_ = 0;
  std::string errors;
};

TEST_F(ImportEndToEndTest, AnImportedJpegPlaysAndIsKeptInMyWorksAcrossRestarts) {
  // Made from the command line; the card opens, shows its progress and closes on My Works.
  ASSERT_EQ(Play(std::string(kStart) + "wait-import 120\n" + DumpCommand("made.json") +
                     // The player's pictures are the only category here.
                     "level 0 0\nwait-loaded 30\nwait 0.5\n" + DumpCommand("opened.json"),
                 "--import " + (Pictures() / "holiday.jpg").string()),
            0)
      << errors;
  JsonValue made = Dump("made.json");
  EXPECT_EQ(made["import"]["phase"].AsString(), "done") << made["import"].Dump(2);
  EXPECT_EQ(made["import"]["level"].AsString(), "own_1");
  EXPECT_FALSE(made["import"]["cardShown"].AsBool());
  EXPECT_EQ(made["myWorks"], JsonValue::Parse(R"(["own_1"])"));
  // Named by its file, and the player's folders are neither kept nor logged.
  EXPECT_EQ(made["ownPictures"][0]["name"].AsString(), "holiday");
  EXPECT_EQ(made["import"]["file"].AsString(), "holiday.jpg");
  EXPECT_EQ(files::ReadFile(Data() / "MyPictures/pictures.json")
                .value_or(Pictures().string())
                .find(Pictures().string()),
            std::string::npos);
  EXPECT_EQ(errors.find(Pictures().string()), std::string::npos) << errors;
  EXPECT_EQ(made["screen"].AsString(), "main");

  JsonValue opened = Dump("opened.json");
  ASSERT_EQ(opened["activeLevel"].AsString(), "own_1") << opened.Dump(2);
  const JsonValue& level = opened["level"];
  // Not larger than the photo, down to 768 pixels on the longest side.
  EXPECT_EQ(level["imageWidth"].AsInt(), 768);
  EXPECT_EQ(level["imageHeight"].AsInt(), 576);
  EXPECT_GE(level["regions"].Size(), 3u);
  const JsonValue* first = nullptr;
  std::string rest;  // colours every other region, one colour at a time
  std::map<std::int64_t, std::string> taps;
  for (const JsonValue& each : level["regions"].Items()) {
    if (each["colorIndex"].AsInt() < 0) continue;
    const std::string tap = "tap-pixel " + std::to_string(each["numberX"].AsInt()) + " " +
                            std::to_string(each["numberY"].AsInt()) + "\n";
    if (!first) {
      first = &each;
      continue;
    }
    taps[each["colorIndex"].AsInt()] += tap;
  }
  ASSERT_NE(first, nullptr);
  for (const auto& [colour, commands] : taps)
    rest += "select-color " + std::to_string(colour) + "\n" + commands;

  // A restart on the same data folder: the picture is listed and plays; a region is coloured,
  // then the rest, to the end.
  const std::string colourFirst = "select-color " + std::to_string((*first)["colorIndex"].AsInt()) +
                                  "\ntap-pixel " + std::to_string((*first)["numberX"].AsInt()) +
                                  " " + std::to_string((*first)["numberY"].AsInt()) + "\n";
  ASSERT_EQ(
      Play(std::string(kStart) + DumpCommand("restarted.json") +
           "level 0 0\nwait-loaded 30\nwait 0.5\n" + colourFirst + "wait 0.3\n" +
           DumpCommand("coloured.json") + rest + "wait 1\n" + DumpCommand("done.json") + "quit\n"),
      0)
      << errors;
  EXPECT_EQ(Dump("restarted.json")["myWorks"], made["myWorks"]);
  const JsonValue coloured = Dump("coloured.json");
  ASSERT_EQ(coloured["levels"]["own_1"]["colored"].Size(), 1u) << coloured["levels"].Dump(2);
  EXPECT_EQ(coloured["levels"]["own_1"]["colored"][0].AsInt(), (*first)["id"].AsInt());
  const JsonValue done = Dump("done.json");
  EXPECT_TRUE(done["levels"]["own_1"]["completed"].AsBool()) << done["levels"].Dump(2);
  EXPECT_TRUE(done["completionPanel"].AsBool());
  // The player's own pictures pay no coins (a flat picture would be coins for one tap).
  EXPECT_EQ(done["balances"]["coins"], coloured["balances"]["coins"]);

  // And again: the finished picture is still the player's, in My Works.
  ASSERT_EQ(Play(std::string(kStart) + "click nav_my_works\n" + DumpCommand("kept.json")), 0)
      << errors;
  const JsonValue kept = Dump("kept.json");
  EXPECT_EQ(kept["myWorks"], made["myWorks"]);
  EXPECT_EQ(kept["levels"]["own_1"], done["levels"]["own_1"]);
  EXPECT_EQ(kept["ownPictures"].Size(), 1u);
}

TEST_F(ImportEndToEndTest, AnSvgDrawingBecomesAPictureOfItsShapes) {
  ASSERT_TRUE(files::WriteFileAtomic(Pictures() / "flower.svg", R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect width="100" height="100" fill="#bde"/>
  <circle cx="50" cy="40" r="20" fill="#f80"/><circle cx="50" cy="40" r="8" fill="#ff0"/>
  <rect x="47" y="60" width="6" height="35" fill="#393"/>
</svg>)"));
  ASSERT_EQ(Play(std::string(kStart) + "import " + (Pictures() / "flower.svg").string() +
                 "\nwait-import 120\n" + DumpCommand("svg.json")),
            0)
      << errors;
  const JsonValue dump = Dump("svg.json");
  EXPECT_EQ(dump["import"]["phase"].AsString(), "done") << dump["import"].Dump(2);
  // Sky, petals, centre and stem (and the frame's background), each a colour of its own.
  EXPECT_GE(dump["ownPictures"][0]["regions"].AsInt(), 4);
  EXPECT_GE(dump["ownPictures"][0]["colors"].AsInt(), 4);
  EXPECT_EQ(dump["myWorks"], JsonValue::Parse(R"(["own_1"])"));
}

TEST_F(ImportEndToEndTest, RefusedFilesAreExplainedOnTheCardAndCancelKeepsNothing) {
  std::error_code ec;
  ASSERT_TRUE(files::WriteFileAtomic(Pictures() / "note.jpg", "not a picture"));
  // A PNG whose header announces 100000 x 100000 pixels: refused before it is decoded.
  const unsigned char huge[] = {0x89, 'P',  'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0,    0, 0,
                                13,   'I',  'H', 'D', 'R',  0,    1,    0x86, 0xa0, 0, 1,
                                0x86, 0xa0, 8,   6,   0,    0,    0,    0,    0,    0, 0};
  ASSERT_TRUE(files::WriteFileAtomic(
      Pictures() / "huge.png", std::string(reinterpret_cast<const char*>(huge), sizeof huge)));
  // A file over the size bound, sparse: it is refused by its size, never read.
  { std::ofstream(Pictures() / "big.jpg") << "\xff\xd8\xff"; }
  fs::resize_file(Pictures() / "big.jpg", (std::uintmax_t{65} << 20), ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_TRUE(files::WriteFileAtomic(Pictures() / "tiny.png",
                                     *codec::EncodePng(PixelBuffer(8, 8, Rgba8{1, 2, 3, 255}))));
  ASSERT_TRUE(files::WriteFileAtomic(Pictures() / "broken.svg", "<svg><rect width="));
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"broken.svg", "\"broken.svg\" could not be read as a drawing"},
      {"missing.jpg", "There is no file \"missing.jpg\"."},
      {"note.jpg", "\"note.jpg\" is not a PNG, JPEG or SVG picture."},
      {"huge.png", "\"huge.png\" is too large: 100000 x 100000 pixels"},
      {"big.jpg", "\"big.jpg\" is 65.0 MB; pictures up to 64.0 MB can be used."},
      {"tiny.png", "\"tiny.png\" is only 8 x 8 pixels"},
  };
  std::string script = std::string(kStart) + "click nav_create\nwait 0.5\n";
  for (const auto& c : cases)
    script += "import " + (Pictures() / c.file).string() + "\nwait-import 30\n" +
              DumpCommand(std::string(c.file) + ".json");
  // A picture being made, cancelled at once: nothing of it is kept.
  script += "import " + (Pictures() / "holiday.jpg").string() + "\nclick create_cancel\n" +
            DumpCommand("cancelled.json") +
            "click create_popup/frame/card/close_button\nwait 0.5\n" + DumpCommand("closed.json");
  ASSERT_EQ(Play(script), 0) << errors;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const JsonValue dump = Dump(std::string(c.file) + ".json");
    EXPECT_EQ(dump["import"]["phase"].AsString(), "refused") << dump["import"].Dump(2);
    EXPECT_NE(dump["import"]["problem"].AsString().find(c.says), std::string::npos)
        << dump["import"]["problem"].AsString();
    // On screen, in the card, which stays open for another try.
    EXPECT_EQ(dump["popups"][0].AsString(), "create");
    EXPECT_NE(dump["popupText"].AsString().find(c.says), std::string::npos)
        << dump["popupText"].AsString();
  }
  const JsonValue cancelled = Dump("cancelled.json");
  EXPECT_EQ(cancelled["import"]["phase"].AsString(), "cancelled");
  EXPECT_EQ(cancelled["ownPictures"].Size(), 0u);
  EXPECT_EQ(Dump("closed.json")["popups"].Size(), 0u);

  // After a restart: no picture, and no level folder left behind.
  ASSERT_EQ(Play(std::string(kStart) + DumpCommand("after.json")), 0) << errors;
  EXPECT_EQ(Dump("after.json")["myWorks"].Size(), 0u);
  std::string left;
  for (const auto& entry : fs::directory_iterator(Data() / "MyPictures" / "levels", ec))
    left += entry.path().filename().string() + " ";
  EXPECT_EQ(left, "");
}

}  // namespace
}  // namespace tintaro::app
