/*
 * Feeds short texts to ParseScript and argument lists to ParseOptions and checks both the parsed
 * result and the refusal. Both parsers return a value that tests false on bad input and write a
 * message through the error pointer. The script cases pin the exact wording and line number of
 * each message, so rewording one in the parser means changing the table here too.
 */
#include "script.h"

#include <gtest/gtest.h>

#include <string>

#include "options.h"

namespace tintaro::app {
namespace {

TEST(Script, ParsesCommandsCommentsAndBlankLines) {
  std::string error;
  auto script = ParseScript(
      "# a comment\n"
      "\n"
      "wait 0.5   # half a second\n"
      "tap 10 20\n"
      "pinch 270 480 100 300 0.25\n"
      "key back\n"
      "click canvas/play\n"
      "quit",
      &error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->commands.size(), 6u);
  EXPECT_EQ(script->commands[0].line, 3);
  EXPECT_DOUBLE_EQ(script->commands[0].Number(0), 0.5);
  EXPECT_EQ(script->commands[1].name, "tap");
  EXPECT_EQ(script->commands[2].args.size(), 5u);
  EXPECT_EQ(script->commands[4].args[0], "canvas/play");
  EXPECT_EQ(script->commands[5].line, 8);
}

TEST(Script, ReportsTheFirstBadLineWithItsNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"frames 1\njump 3", "line 2: unknown command \"jump\""},
      {"tap 1", "line 1: expected \"tap X Y\""},
      {"tap 1 2 3", "line 1: expected \"tap X Y\""},
      {"\n\nwait soon", "line 3: \"soon\" is not a number (wait SECONDS)"},
      {"frames 2.5", "line 1: \"2.5\" is not a whole number (frames N)"},
      {"wait -1", "line 1: a duration cannot be negative"},
      {"frames -3", "line 1: a frame count cannot be negative"},
      {"wait-loaded -2", "line 1: a duration cannot be negative"},
      {"tap nan 3", "line 1: \"nan\" is not a number (tap X Y)"},
      {"gpu-reset screen", "line 1: gpu-reset takes targets or device"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a message cannot carry over from the previous one.
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Options, ParsesTheProgramsOptionsAndRefusesBadOnes) {
  std::string error;
  auto options = ParseOptions({"--headless", "--script", "-", "--size", "720x1280", "--data-dir",
                               "/tmp/d", "--content", "http://127.0.0.1:8080/c"},
                              &error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(options->script, "-");
  EXPECT_EQ(options->width, 720);
  EXPECT_EQ(options->height, 1280);
  EXPECT_EQ(options->dataDir, "/tmp/d");
  EXPECT_EQ(options->content, "http://127.0.0.1:8080/c");

  // Well-formed values can still be refused, as 10x10 is. --headless and --script each fail alone,
  // though the list above passes with both.
  const std::vector<std::vector<std::string>> bad = {
      {"--size", "big"},     {"--size", "10x10"}, {"--size", "540x"}, {"--data-dir"},
      {"--script", "a.txt"}, {"--headless"},      {"--fullscreen"},
  };
  for (const auto& args : bad) {
    EXPECT_FALSE(ParseOptions(args, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tintaro::app
