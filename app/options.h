// The command line of the `tintaro` program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tintaro::app {

struct Options {
  std::string dataDir;  // empty: the default private data folder
  std::string content;  // folder or URL of the level content; empty: the built-in sample content
  int width = 540;      // window (or headless frame) size in pixels
  int height = 960;
  bool headless = false;
  std::string script;  // with --headless: a file, or "-" for standard input
  bool help = false;
  bool listNames = false;  // with --headless: print the names `click` accepts when the script ends
  bool accelerated =
      false;  // headless on the offscreen driver's GL renderer instead of the exact one
  bool wholeFrames = false;  // draw every frame and mesh whole, not only what changed or shows
  std::string catalogue;     // the game catalogue file; empty: found beside the content
  std::string picturesDir;   // where the gallery folder goes; empty: the user's pictures folder
  std::string backend;       // the game backend's address; empty: the one in backend.json
  std::string importFile;    // a picture to make a level of at start (the Create card opens)
  // With --headless: answer social sign-ins with the login result in this file (a stand-in for
  // the phone's native login library).
  std::string nativeLogin;
  float loadingSeconds = -1;  // the start-up overlay's time; negative: the one in social.json
  bool addShortcut = false;   // write the launcher entry and end
};

// The options, or nothing with a one-line reason in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);

std::string Usage();

}  // namespace tintaro::app
