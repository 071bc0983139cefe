// tintaro-levelmaker: turns a picture (SVG or flat-colour PNG) or a generated one into a level
// folder, and runs the content build.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "coloring/level_file_parser.h"
#include "content_build.h"
#include "level_maker.h"
#include "mandala.h"
#include "photo.h"
#include "picture_generator.h"

using namespace tintaro::levelmaker;

namespace {

// This text is only printed, never parsed, so an option added to a command must be added here by
// hand. Fail sends it to stderr after a wrong command line, and the help command sends it to
// stdout.
constexpr const char* kUsage =
    "usage:\n"
    "  tintaro-levelmaker make INPUT.svg|INPUT.png OUT_FOLDER --id ID [--asset-path PATH]\n"
    "      [--size N] [--margin N] [--outline FRACTION] [--fragment FRACTION]\n"
    "      [--max-colors N] [--no-frame] [--tap-side PIXELS]\n"
    "  tintaro-levelmaker generate OUT_FOLDER --id ID [--asset-path PATH] [--size N]\n"
    "      [--cells N] [--seed N] [--lead N] [--colors N]\n"
    "  tintaro-levelmaker mandala OUT_FOLDER --id ID [--asset-path PATH] [--size N]\n"
    "      [--kind mandala|hexagons|stars|scales|circles|triangles] [--seed N] [--folds N]\n"
    "      [--rings N] [--colors N] [--svg FILE.svg] [--tap-side PIXELS]\n"
    "      (a symmetric generated picture; the same seed makes the same picture)\n"
    "  tintaro-levelmaker photo INPUT.jpg|INPUT.png OUT_FOLDER --id ID [--asset-path PATH]\n"
    "      [--size N] [--colors N] [--regions N] [--smoothing N] [--quantised FILE.png]\n"
    "      [--verbose]\n"
    "      (a photo or painting turned into a picture of at most N regions)\n"
    "  tintaro-levelmaker render LEVEL_FOLDER OUT.png [--filled 1]\n"
    "      (draws a made level as the game does: outlines, or filled with its palette)\n"
    "  tintaro-levelmaker content --list LEVELS.json --twemoji ICONS.json --out CONTENT_DIR\n"
    "      --work DIR --catalogue FILE [--sheet FILE.png] [--jobs N] [--openclipart DIR]\n"
    "      [--photos DIR] [--screens DIR]\n"
    "SVG input is rendered at --size (default 1024) with a white margin (default 6 %);\n"
    "PNG input keeps its size and gets the margin around it.\n";

// Returns 1 so that a command can end with `return Fail(...)`; main hands that value on as the
// exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tintaro-levelmaker: %s\n", message.c_str());
  return 1;
}

// Only `text` is lowered before comparing, so `suffix` must be given in lower case: "A.PNG" ends
// with ".png", but nothing would ever match ".PNG".
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The sizes are unsigned, so without this check text.size() - n would wrap round for a short
  // text and the loop would read out of bounds.
  if (text.size() < n) return false;
  // Each character passes through unsigned char because std::tolower is undefined for negative
  // values, which bytes above 127 become where char is signed.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
      return false;
  return true;
}

// Positional arguments and --name value options (a flag alone has the value "1").
struct Arguments {
  // Kept in command-line order; the commands check the count first and then index into it.
  std::vector<std::string> positional;
  // Keys keep their leading dashes, so lookups are written Get("--id"). An option given twice
  // keeps its last value.
  std::map<std::string, std::string> named;
  // Reads from index `first`; main passes 2 to step over the program name and the command. On
  // false, `error` is set and the arguments read so far stay stored.
  bool Parse(int argc, char** argv, int first, std::string& error) {
    for (int i = first; i < argc; ++i) {
      std::string arg = argv[i];
      // rfind with position 0 can match only at the start, so this is a prefix test. A single dash
      // does not make an option: a lone "-1" is positional.
      if (arg.rfind("--", 0) != 0) {
        positional.push_back(arg);
        continue;
      }
      // Flags without a value must be listed here. Any other option takes the next argument as its
      // value, so an unlisted flag placed before OUT_FOLDER would swallow the folder.
      if (arg == "--no-frame" || arg == "--verbose") {
        named[arg] = "1";
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like, so "--margin -1" stores "-1". The
        // increment keeps the loop from reading the value again as a positional argument.
        named[arg] = argv[++i];
      } else {
        error = "option " + arg + " needs a value";
        return false;
      }
    }
    return true;
  }
  // The fallback stands in only for an absent option; one given as an empty string returns that
  // empty string.
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    auto it = named.find(name);
    return it == named.end() ? fallback : it->second;
  }
  // An absent option is a success and leaves `value` untouched, so callers put the default in the
  // variable beforehand. False means the option was there but was not a number.
  bool Number(const std::string& name, double& value, std::string& error) const {
    auto it = named.find(name);
    if (it == named.end()) return true;
    char* end = nullptr;
    value = std::strtod(it->second.c_str(), &end);
    // `end` still at the start means nothing was read, as with an empty value. Text left after the
    // number is refused too: for "12px" strtod stops at the "p".
    if (end == it->second.c_str() || *end != '\0') {
      error = "option " + name + " needs a number, not \"" + it->second + "\"";
      return false;
    }
    return true;
  }
};

// Serves both `make` and `generate`: the flag selects where the picture comes from and some
// defaults, and both then share the MakeLevel and WriteLevelFolder steps.
int Make(const Arguments& args, bool generate) {
  std::string error;
  const size_t needed = generate ? 1 : 2;
  if (args.positional.size() != needed) return Fail(std::string("wrong arguments\n") + kUsage);
  const std::string id = args.Get("--id");
  if (id.empty()) return Fail("--id is required");
  // The output folder comes last in both forms: after the input for `make`, alone for `generate`.
  const std::string out = args.positional.back();
  const std::string assetPath = args.Get("--asset-path", "levels/" + id);
  // The -1 in margin, outline and fragment means "not given", which leaves 0 usable as a real
  // setting. A negative number on the command line therefore acts like leaving the option out.
  double size = generate ? 4096 : 1024, margin = -1, outline = -1, fragment = -1, maxColors = 30;
  double cells = 10000, seed = 1, lead = 4, colors = 24;
  if (!args.Number("--size", size, error) || !args.Number("--margin", margin, error) ||
      !args.Number("--outline", outline, error) || !args.Number("--fragment", fragment, error) ||
      !args.Number("--max-colors", maxColors, error) || !args.Number("--cells", cells, error) ||
      !args.Number("--seed", seed, error) || !args.Number("--lead", lead, error) ||
      !args.Number("--colors", colors, error))
    return Fail(error);
  // Checked for PNG input as well, although --size does not scale such a picture.
  if (size < 16 || size > 16384) return Fail("--size must lie between 16 and 16384");
  MakeOptions options;
  options.segment.maxColors = static_cast<int>(maxColors);
  options.segment.frame = args.Get("--no-frame").empty();
  const auto start = std::chrono::steady_clock::now();
  RgbaImage picture;
  if (generate) {
    StainedGlassOptions glass;
    glass.width = glass.height = static_cast<int>(size);
    glass.cells = static_cast<int>(cells);
    glass.seed = static_cast<std::uint32_t>(seed);
    glass.leadWidth = static_cast<int>(lead);
    glass.colors = static_cast<int>(colors);
    picture = GenerateStainedGlass(glass);
    // Set before the --outline and --fragment overrides further down, so that the command line
    // still wins over these values.
    options.segment.fragmentFraction = 0.00002;
    options.segment.outlineFraction = 0.001;
    options.fastPng = true;
  } else {
    const std::string& input = args.positional[0];
    // Multiplying before dividing matters in integer arithmetic: 1024 * 6 / 100 gives 61, while 6
    // / 100 on its own would be 0.
    const int m = margin >= 0 ? static_cast<int>(margin) : static_cast<int>(size) * 6 / 100;
    if (EndsWith(input, ".svg")) {
      if (!LoadSvgFile(input, RenderTarget{static_cast<int>(size), static_cast<int>(size), m},
                       picture, error))
        return Fail(error);
    } else if (EndsWith(input, ".png")) {
      RgbaImage raw;
      if (!LoadPngFile(input, raw, error)) return Fail(error);
      // Without --margin the 6 % is taken from the picture's longer side, not from --size: a 2000
      // x 1000 PNG gets 120 pixels.
      picture = AddMargin(raw, margin >= 0 ? m : std::max(raw.width, raw.height) * 6 / 100);
    } else {
      return Fail(input + ": not an .svg or .png file");
    }
  }
  // Every region tappable at the game's highest zoom, unless --tap-side says otherwise.
  double tapSide = TappableSide(picture.width, picture.height);
  if (!args.Number("--tap-side", tapSide, error)) return Fail(error);
  // A generated picture gets a minimum of 0 whatever the tappable side is; its cells are not held
  // to that rule.
  options.segment.minRegionSide = generate ? 0 : static_cast<int>(tapSide);
  if (outline >= 0) options.segment.outlineFraction = outline;
  if (fragment >= 0) options.segment.fragmentFraction = fragment;
  // Stops before MakeLevel, which reports its own time in level.seconds; the sum printed below
  // thus counts loading and making once each and leaves out writing.
  const double loadSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  MadeLevel level;
  if (!MakeLevel(picture, options, level, error)) return Fail(error);
  if (!WriteLevelFolder(level, out, id, assetPath, options, error)) return Fail(error);
  std::printf("%s: %zu regions, %zu colours, %d atlas(es), %dx%d, %.3f s\n", id.c_str(),
              level.data.regions.size(), level.data.colors.size(), level.data.atlases,
              level.data.imageWidth, level.data.imageHeight, level.seconds + loadSeconds);
  return 0;
}

// Draws a seeded pattern and passes it through the same MakeLevel and WriteLevelFolder steps as
// `make`, with segmentation settings from MandalaMakeOptions.
int Mandala(const Arguments& args) {
  if (args.positional.size() != 1) return Fail(std::string("wrong arguments\n") + kUsage);
  const std::string id = args.Get("--id");
  if (id.empty()) return Fail("--id is required");
  std::string error;
  double size = 2048, seed = 1, folds = 12, rings = 7, colors = 12;
  if (!args.Number("--size", size, error) || !args.Number("--seed", seed, error) ||
      !args.Number("--folds", folds, error) || !args.Number("--rings", rings, error) ||
      !args.Number("--colors", colors, error))
    return Fail(error);
  if (size < 256 || size > 4096) return Fail("--size must lie between 256 and 4096");
  MandalaOptions mandala;
  // The kind is written only when the name matches. The message can call Get without a fallback
  // because the default "mandala" always parses, so a failure means --kind was given.
  if (!ParsePatternKind(args.Get("--kind", "mandala"), mandala.kind))
    return Fail("unknown --kind \"" + args.Get("--kind") + "\"");
  mandala.seed = static_cast<std::uint32_t>(seed);
  mandala.folds = static_cast<int>(folds);
  mandala.rings = static_cast<int>(rings);
  mandala.colors = static_cast<int>(colors);
  const std::string svgPath = args.Get("--svg");
  if (!svgPath.empty()) {
    // This is the vector drawing before GenerateMandala's own steps, which set minFeature from the
    // target size and, for the circles kind, colour the faces in pixels. A circles SVG therefore
    // holds lines only.
    const std::string svg = MandalaSvg(mandala);
    if (!WriteFileBytes(svgPath, svg.data(), svg.size(), error)) return Fail(error);
  }
  const auto start = std::chrono::steady_clock::now();
  const int side = static_cast<int>(size);
  RgbaImage picture;
  if (!GenerateMandala(mandala, MandalaTarget(side), picture, error)) return Fail(error);
  MakeOptions options = MandalaMakeOptions(side);
  // The picture is already drawn here, so --tap-side changes only what the segmentation accepts,
  // not which small parts the motifs include.
  double tapSide = options.segment.minRegionSide;
  if (!args.Number("--tap-side", tapSide, error)) return Fail(error);
  options.segment.minRegionSide = static_cast<int>(tapSide);
  MadeLevel level;
  if (!MakeLevel(picture, options, level, error)) return Fail(error);
  // Spans drawing and MakeLevel together, so level.seconds must not be added as it is in Make.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string assetPath = args.Get("--asset-path", "levels/" + id);
  if (!WriteLevelFolder(level, args.positional[0], id, assetPath, options, error))
    return Fail(error);
  std::printf("%s: %zu regions, %zu colours, %d atlas(es), %dx%d, %.3f s\n", id.c_str(),
              level.data.regions.size(), level.data.colors.size(), level.data.atlases,
              level.data.imageWidth, level.data.imageHeight, seconds);
  return 0;
}

int Photo(const Arguments& args) {
  if (args.positional.size() != 2) return Fail(std::string("wrong arguments\n") + kUsage);
  const std::string id = args.Get("--id");
  if (id.empty()) return Fail("--id is required");
  std::string error;
  PhotoOptions photo;
  // The defaults are read from PhotoOptions, so they are kept in one place.
  double size = photo.size, colors = photo.colors, regions = photo.regions,
         smoothing = photo.smoothing;
  if (!args.Number("--size", size, error) || !args.Number("--colors", colors, error) ||
      !args.Number("--regions", regions, error) || !args.Number("--smoothing", smoothing, error))
    return Fail(error);
  if (size < 64 || size > 4096) return Fail("--size must lie between 64 and 4096");
  if (colors < 2 || colors > 64) return Fail("--colors must lie between 2 and 64");
  photo.size = static_cast<int>(size);
  photo.colors = static_cast<int>(colors);
  photo.regions = static_cast<int>(regions);
  photo.smoothing = static_cast<int>(smoothing);
  const auto start = std::chrono::steady_clock::now();
  RgbaImage picture;
  if (!LoadPhotoFile(args.positional[0], picture, error)) return Fail(error);
  const std::string quantised = args.Get("--quantised");
  // The && keeps QuantisePhoto from running unless a file was asked for. The result is only
  // written out; MakePhotoLevel below still starts from `picture`.
  if (!quantised.empty() && !WritePngFile(quantised, QuantisePhoto(picture, photo), error, true))
    return Fail(error);
  MadeLevel level;
  const bool verbose = !args.Get("--verbose").empty();
  // Always passed on, and silent unless --verbose was given. It writes to stderr, so stdout
  // carries just the summary line. It captures locals by reference and must not be kept beyond
  // this call.
  auto progress = [&](double fraction) {
    if (verbose)
      std::fprintf(stderr, "%3.0f %% after %.3f s\n", fraction * 100,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  if (!MakePhotoLevel(picture, photo, level, error, progress)) return Fail(error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Used only for writing the folder; the segmentation was already governed by `photo`.
  MakeOptions options;
  const std::string assetPath = args.Get("--asset-path", "levels/" + id);
  if (!WriteLevelFolder(level, args.positional[1], id, assetPath, options, error))
    return Fail(error);
  std::printf("%s: %zu regions, %zu colours, %d atlas(es), %dx%d, %.3f s\n", id.c_str(),
              level.data.regions.size(), level.data.colors.size(), level.data.atlases,
              level.data.imageWidth, level.data.imageHeight, seconds);
  return 0;
}

// Works from the files of a finished level folder alone, without segmenting anything again.
int Render(const Arguments& args) {
  if (args.positional.size() != 2) return Fail(std::string("wrong arguments\n") + kUsage);
  const std::string folder = args.positional[0];
  std::string error;
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(folder + "/bytes.bytes", bytes, error)) return Fail(error);
  // The view carries an explicit length, so zero bytes in the file do not cut it short.
  const tintaro::LevelFileParseResult parsed = tintaro::TryParseLevelFile(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!parsed.data)
    return Fail(folder + "/bytes.bytes: " + parsed.error + " at byte " +
                std::to_string(parsed.errorOffset));
  std::vector<RgbaImage> atlases;
  // The level file says how many atlases to expect, numbered from 0; one that cannot be read or
  // decoded ends the command. Loading in order keeps each vector index equal to its file number.
  for (int n = 0; n < parsed.data->atlases; ++n) {
    std::vector<std::uint8_t> png;
    RgbaImage atlas;
    const std::string path = folder + "/atlas_" + std::to_string(n) + ".png";
    if (!ReadFileBytes(path, png, error) || !DecodePng(png, atlas, error))
      return Fail(path + ": " + error);
    atlases.push_back(std::move(atlas));
  }
  // The presence of a non-empty value switches filling on; the value itself is not interpreted.
  const RgbaImage image = RenderLevel(*parsed.data, atlases, !args.Get("--filled").empty());
  if (!WritePngFile(args.positional[1], image, error, true)) return Fail(error);
  return 0;
}

// Gathers paths and settings only; the result of RunContentBuild becomes the exit status.
int Content(const Arguments& args) {
  ContentBuildOptions options;
  options.listPath = args.Get("--list");
  options.twemojiPath = args.Get("--twemoji");
  options.outDir = args.Get("--out");
  options.workDir = args.Get("--work");
  options.gameCataloguePath = args.Get("--catalogue");
  options.sheetPath = args.Get("--sheet");
  options.screensDir = args.Get("--screens");
  // Text that does not start with a number gives 0, the same as leaving --jobs out.
  options.jobs = std::atoi(args.Get("--jobs", "0").c_str());
  // Passing the field's current value as the fallback keeps the default of ContentBuildOptions
  // when the option is absent.
  options.openclipartDir = args.Get("--openclipart", options.openclipartDir);
  options.photoDir = args.Get("--photos", options.photoDir);
  if (options.listPath.empty() || options.twemojiPath.empty() || options.outDir.empty() ||
      options.workDir.empty() || options.gameCataloguePath.empty())
    return Fail(std::string("content needs --list, --twemoji, --out, --work and --catalogue\n") +
                kUsage);
  return RunContentBuild(options);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail(std::string("no command\n") + kUsage);
  const std::string command = argv[1];
  Arguments args;
  std::string error;
  // Parsing comes before the command is looked at, so an option lacking its value is reported
  // first, even when the command is unknown.
  if (!args.Parse(argc, argv, 2, error)) return Fail(error);
  if (command == "make") return Make(args, false);
  if (command == "generate") return Make(args, true);
  if (command == "mandala") return Mandala(args);
  if (command == "photo") return Photo(args);
  if (command == "render") return Render(args);
  if (command == "content") return Content(args);
  // Recognised only in the command's place. Asking for help is a success, so the text goes to
  // stdout with status 0, unlike the usage printed through Fail.
  if (command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Fail("unknown command \"" + command + "\"\n" + kUsage);
}
