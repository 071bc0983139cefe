// The content build: turns the curated list (content/levels.json) of Twemoji pictures, composed
// scenes and generated pictures into the content folder the content service serves (levels,
// atlases, content catalogue), the game's catalogue and the contact sheet. Levels whose inputs
// and maker are unchanged are kept, and the others are made in parallel.
#pragma once

#include <string>

namespace tintaro::levelmaker {

struct ContentBuildOptions {
  std::string listPath;           // the curated list
  std::string twemojiPath;        // icons.json of the npm package @iconify-json/twemoji
  std::string outDir;             // the served content folder
  std::string workDir;            // stamps and thumbnails of the incremental build
  std::string gameCataloguePath;  // the game's catalogue (categories and levels)
  std::string sheetPath;          // the contact sheet PNG
  // Remote screen templates (*.json) served as "screens/<name>" in the label "1"; empty: none.
  std::string screensDir;
  int jobs = 0;  // 0: one per core
  // Where the Debian package openclipart-svg keeps its pictures; list entries that name a
  // picture missing there are left out.
  std::string openclipartDir = "/usr/share/openclipart/svg";
  // Where the Debian package mate-backgrounds keeps its photos (GPL-2+); list entries that name
  // a photo missing there are left out.
  std::string photoDir = "/usr/share/backgrounds/mate";
};

// Returns the process exit status: 0 when every level was made or kept.
int RunContentBuild(const ContentBuildOptions& options);

// The SVG document of one icon of the set (exposed for tests).
bool TwemojiIconSvg(const std::string& iconsJsonPath, const std::string& icon, std::string& svg,
                    std::string& error);

}  // namespace tintaro::levelmaker
