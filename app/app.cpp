#include "app.h"

#include <unistd.h>

#include <array>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ttf/ttf_font.h"
#include "platform/ui.h"
#include "platform/ui/image.h"

namespace tintaro::app {
namespace {

// Build and source locations, used when the program runs from its build folder.
#ifndef TINTARO_BUILD_ROOT
#define TINTARO_BUILD_ROOT ""
#endif
#ifndef TINTARO_SOURCE_ROOT
#define TINTARO_SOURCE_ROOT ""
#endif

std::filesystem::path ProgramFolder() {
  std::array<char, 4096> buffer{};
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::filesystem::current_path();
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)))
      .parent_path();
}

std::filesystem::path FirstFolder(std::initializer_list<std::filesystem::path> candidates) {
  std::error_code ec;
  for (const auto& candidate : candidates)
    if (!candidate.empty() && std::filesystem::is_directory(candidate, ec)) return candidate;
  return {};
}

// The app's colours: a light background and one accent.
constexpr Color kBackground{0.97f, 0.96f, 0.98f, 1};
constexpr Color kAccent{183 / 255.f, 59 / 255.f, 173 / 255.f, 1};

}  // namespace

AppPaths FindAppPaths(const Options& options) {
  std::filesystem::path program = ProgramFolder();
  std::filesystem::path build = TINTARO_BUILD_ROOT, source = TINTARO_SOURCE_ROOT;
  AppPaths paths;
  // Installed: <prefix>/bin/tintaro with <prefix>/share/tintaro/{assets,content}; built: the
  // program in <build>/app with the content build's output in <build>/content.
  paths.assets = FirstFolder({program / "assets", program / ".." / "share" / "tintaro" / "assets",
                              source.empty() ? source : source / "app" / "assets"});
  if (!options.content.empty()) {
    paths.content = options.content;
  } else {
    paths.content =
        FirstFolder({program / ".." / "content", program / ".." / "share" / "tintaro" / "content",
                     build.empty() ? build : build / "content"})
            .string();
  }
  return paths;
}

App::App(Engine& engine, UISystem& ui, AppPaths paths)
    : engine_(engine), ui_(ui), paths_(std::move(paths)) {
  engine_.RegisterScene("main", [this](Engine&) { BuildMainScene(); });
}

App::~App() = default;

void App::Start() {
  if (!ui_.DefaultFont()) ui_.SetDefaultFont(ttf::OpenSystemFont());
  if (paths_.content.empty())
    Log::Warning("[App] No level content found; build it with the content target.");
  engine_.LoadScene("main");
}

void App::BuildMainScene() {
  SceneObject& root = engine_.CreateObject("canvas");
  Canvas& canvas = root.AddComponent<Canvas>();
  canvas.referenceResolution = {1080, 1920};
  canvas.matchWidthOrHeight = 0.5f;

  SceneObject& background = engine_.CreateObject("background", &root);
  RectTransform& backgroundRect = background.GetOrAddComponent<RectTransform>();
  backgroundRect.StretchToParent();
  background.AddComponent<Image>().SetColor(kBackground);

  SceneObject& bar = engine_.CreateObject("top_bar", &root);
  RectTransform& barRect = bar.GetOrAddComponent<RectTransform>();
  barRect.SetAnchors({0, 1}, {1, 1});
  barRect.SetPivot({0.5f, 1});
  barRect.SetSizeDelta({0, 180});
  bar.AddComponent<Image>().SetColor(kAccent);

  SceneObject& title = engine_.CreateObject("title", &bar);
  title.GetOrAddComponent<RectTransform>().StretchToParent();
  Text& text = title.AddComponent<Text>();
  text.SetText("Tintaro");
  text.SetFontSize(72);
  text.SetAlignment(TextAnchor::MiddleCenter);
  text.SetColor(Color::White());
}

}  // namespace tintaro::app
