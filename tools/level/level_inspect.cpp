#include "level_inspect.h"

#include <charconv>
#include <cmath>

#include "coloring/level_file_parser.h"
#include "platform/files.h"

namespace tintaro::tools {

namespace {

void Int(std::string& out, long long v) {
  out += std::to_string(v);
}

void Float(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";  // JSON has no NaN or infinity
    return;
  }
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

void Key(std::string& out, const char* name) {
  out += '"';
  out += name;
  out += "\":";
}

void RegionJson(std::string& out, const Region& r) {
  out += '{';
  Key(out, "id");
  Int(out, r.id);
  out += ',';
  Key(out, "colorIndex");
  Int(out, r.colorIndex);
  out += ',';
  Key(out, "bounds");
  out += '{';
  Key(out, "minX");
  Int(out, r.bounds.minX);
  out += ',';
  Key(out, "minY");
  Int(out, r.bounds.minY);
  out += ',';
  Key(out, "maxX");
  Int(out, r.bounds.maxX);
  out += ',';
  Key(out, "maxY");
  Int(out, r.bounds.maxY);
  out += "},";
  Key(out, "numberX");
  Int(out, r.numberX);
  out += ',';
  Key(out, "numberY");
  Int(out, r.numberY);
  out += ',';
  Key(out, "numberSize");
  Int(out, r.numberSize);
  out += ',';
  Key(out, "pixelsByX");
  out += r.pixelsByX ? "true" : "false";
  out += ',';
  Key(out, "pixelsInRegion");
  out += '[';
  bool firstLine = true;
  for (const PixelRunSpan line : r.pixelsInRegion) {
    if (!firstLine) out += ',';
    firstLine = false;
    out += '[';
    for (std::size_t j = 0; j < line.size(); ++j) {
      if (j) out += ',';
      out += '[';
      Int(out, line[j][0]);
      out += ',';
      Int(out, line[j][1]);
      out += ']';
    }
    out += ']';
  }
  out += "],";
  Key(out, "atlasIndex");
  Int(out, r.atlasIndex);
  out += ',';
  Key(out, "atlasUvs");
  out += '[';
  for (std::size_t i = 0; i < r.atlasUvs.size(); ++i) {
    if (i) out += ',';
    Float(out, r.atlasUvs[i]);
  }
  out += "]}";
}

const char kUsage[] =
    "usage: tintaro-level inspect FILE\n"
    "  Parses a level file (bytes.bytes) and prints its content as one JSON object.\n";

}  // namespace

std::string LevelFileDataJson(const LevelFileData& data) {
  std::string out;
  out += '{';
  Key(out, "imageWidth");
  Int(out, data.imageWidth);
  out += ',';
  Key(out, "imageHeight");
  Int(out, data.imageHeight);
  out += ',';
  Key(out, "colors");
  out += '[';
  for (std::size_t i = 0; i < data.colors.size(); ++i) {
    const LevelColor& c = data.colors[i];
    if (i) out += ',';
    out += '[';
    Float(out, c.r);
    out += ',';
    Float(out, c.g);
    out += ',';
    Float(out, c.b);
    out += ',';
    Float(out, c.a);
    out += ']';
  }
  out += "],";
  Key(out, "atlases");
  Int(out, data.atlases);
  out += ',';
  Key(out, "regions");
  out += '[';
  for (std::size_t i = 0; i < data.regions.size(); ++i) {
    if (i) out += ',';
    RegionJson(out, data.regions[i]);
  }
  out += "]}";
  return out;
}

int RunLevelTool(int argc, const char* const* argv, std::string& out, std::string& err) {
  if (argc >= 1 && (std::string_view(argv[0]) == "--help" || std::string_view(argv[0]) == "-h")) {
    out += kUsage;
    return 0;
  }
  if (argc != 2 || std::string_view(argv[0]) != "inspect") {
    err += kUsage;
    return 2;
  }
  std::string path = argv[1];
  std::optional<std::string> bytes = files::ReadFile(path);
  if (!bytes) {
    err += "tintaro-level: " + path + ": cannot read the file\n";
    return 1;
  }
  LevelFileParseResult result = TryParseLevelFile(*bytes);
  if (!result.data) {
    err += "tintaro-level: " + path + ": " + result.error + "\n";
    return 1;
  }
  out += LevelFileDataJson(*result.data);
  out += '\n';
  return 0;
}

}  // namespace tintaro::tools
