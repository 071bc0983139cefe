// The tintaro-level inspect tool on the worked example and on damaged files.
#include "level_inspect.h"

#include <gtest/gtest.h>

#include <string>

#include "level_bytes.h"
#include "platform/files.h"
#include "platform/json.h"
#include "support/scene_fixture.h"

namespace tintaro {
namespace {

// The arguments start with the command itself; there is no program name in front and no null
// pointer at the end, so the tool has to go by the count.
int RunTool(std::initializer_list<const char*> args, std::string& out, std::string& err) {
  std::vector<const char*> argv(args);
  return tools::RunLevelTool(static_cast<int>(argv.size()), argv.data(), out, err);
}

TEST(LevelInspect, PrintsTheWorkedExample) {
  testing::TempFolder folder;
  std::string path = (folder.Path() / "bytes.bytes").string();
  ASSERT_TRUE(files::WriteFileAtomic(path, testing::WorkedExampleBytes()));
  std::string out, err;
  EXPECT_EQ(RunTool({"inspect", path.c_str()}, out, err), 0);
  EXPECT_EQ(err, "");
  // The text is compared whole, so the order of the keys and the final line break are fixed too.
  // Colours appear as fractions with their alpha, and pixel lines as lists of runs.
  EXPECT_EQ(
      out, R"({"imageWidth":2,"imageHeight":1,"colors":[[1,0,0,1]],"atlases":1,"regions":[{"id":0,)"
           R"("colorIndex":0,"bounds":{"minX":0,"minY":0,"maxX":1,"maxY":0},"numberX":1,)"
           R"("numberY":0,"numberSize":4,"pixelsByX":false,"pixelsInRegion":[[[0,1]]],)"
           R"("atlasIndex":0,"atlasUvs":[0,0,0.5,1]}]})"
           "\n");
  // The output is JSON that reads back.
  EXPECT_TRUE(JsonValue::Parse(out));
}

TEST(LevelInspect, DamagedFileSaysWhyAndWhereOnOneLine) {
  testing::TempFolder folder;
  std::string path = (folder.Path() / "bytes.bytes").string();
  // Three values make 12 bytes and the zeros 28 more. The count at byte 8 asks for 2000000000
  // colours of 12 bytes plus 4 bytes for the region count, hence 24000000004.
  std::string bytes =
      testing::LevelBytes().Ints({2, 2, 2000000000}).Raw(std::string(28, 0)).Bytes();
  ASSERT_TRUE(files::WriteFileAtomic(path, bytes));
  std::string out, err;
  EXPECT_EQ(RunTool({"inspect", path.c_str()}, out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "tintaro-level: " + path +
                     ": level file damaged at byte 8 of 40: colour count 2000000000 needs at least "
                     "24000000004 more bytes, but only 28 remain\n");

  std::string missing = (folder.Path() / "missing").string();
  // Emptied before each further run, so that the comparison sees that run's text alone.
  err.clear();
  EXPECT_EQ(RunTool({"inspect", missing.c_str()}, out, err), 1);
  EXPECT_EQ(err, "tintaro-level: " + missing + ": cannot read the file\n");
  err.clear();
  // Exit code 2 marks a wrong call, while 1 is for a file that cannot be read or parsed.
  EXPECT_EQ(RunTool({"frobnicate"}, out, err), 2);
  EXPECT_NE(err.find("usage: tintaro-level inspect FILE"), std::string::npos);
}

}  // namespace
}  // namespace tintaro
