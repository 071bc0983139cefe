/*
 * Turns one parsed level file into a single line of JSON, wrapped in a small command. RunLevelTool
 * checks the arguments, reads the file, parses it and hands the result to LevelFileDataJson, which
 * walks the data in a fixed order. The writers append to one string, and each Json object closes
 * its bracket when it leaves scope, so the nesting of C++ scopes is the nesting of the JSON. On
 * failure `out` stays untouched and the text goes to `err`.
 */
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
  // Without a precision, to_chars writes the shortest text that reads back as the same float,
  // whatever the locale: 0.1f gives 0.1. On an error the range is empty and nothing is appended.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, ec == std::errc() ? end : buffer);
}

// Writes a JSON object or array into `out` between its construction and its end, putting the
// commas between members.
class Json {
 public:
  Json(std::string& out, char open) : out_(out), close_(open == '{' ? '}' : ']') { out_ += open; }
  ~Json() { out_ += close_; }
  Json(const Json&) = delete;
  Json& operator=(const Json&) = delete;

  // The next member's name (objects), or the next element (arrays): write its value after it.
  std::string& Key(const char* name) {
    Next();
    out_ += '"';
    // Names go out unescaped, so callers pass plain literals.
    out_ += name;
    out_ += "\":";
    return out_;
  }
  std::string& Next() {
    if (!first_) out_ += ',';
    first_ = false;
    return out_;
  }
  void Int(const char* name, long long v) { tintaro::tools::Int(Key(name), v); }

 private:
  std::string& out_;
  char close_;
  bool first_ = true;
};

template <typename T, typename Write>
void Array(std::string& out, const T& items, Write write) {
  Json array(out, '[');
  for (const auto& item : items)
    write(array.Next(), item);
}

void RegionJson(std::string& out, const Region& r) {
  Json region(out, '{');
  region.Int("id", r.id);
  region.Int("colorIndex", r.colorIndex);
  {
    // The block ends this object, writing its brace, before the outer object gets its next member.
    Json bounds(region.Key("bounds"), '{');
    bounds.Int("minX", r.bounds.minX);
    bounds.Int("minY", r.bounds.minY);
    bounds.Int("maxX", r.bounds.maxX);
    bounds.Int("maxY", r.bounds.maxY);
  }
  region.Int("numberX", r.numberX);
  region.Int("numberY", r.numberY);
  region.Int("numberSize", r.numberSize);
  region.Key("pixelsByX") += r.pixelsByX ? "true" : "false";
  Array(region.Key("pixelsInRegion"), r.pixelsInRegion, [](std::string& o, PixelRunSpan line) {
    // One Json per level of nesting: a line with the runs 3 to 5 and 9 to 9 becomes [[3,5],[9,9]].
    Array(o, line, [](std::string& run, const auto& pixels) {
      Json pair(run, '[');
      Int(pair.Next(), pixels[0]);
      Int(pair.Next(), pixels[1]);
    });
  });
  region.Int("atlasIndex", r.atlasIndex);
  Array(region.Key("atlasUvs"), r.atlasUvs, [](std::string& o, float v) { Float(o, v); });
}

const char kUsage[] =
    "usage: tintaro-level inspect FILE\n"
    "  Parses a level file (bytes.bytes) and prints its content as one JSON object.\n";

}  // namespace

std::string LevelFileDataJson(const LevelFileData& data) {
  std::string out;
  {
    // This scope must close before the return, since the final brace is written by the destructor.
    Json level(out, '{');
    level.Int("imageWidth", data.imageWidth);
    level.Int("imageHeight", data.imageHeight);
    Array(level.Key("colors"), data.colors, [](std::string& o, const LevelColor& c) {
      Json colour(o, '[');
      for (float channel : {c.r, c.g, c.b, c.a})
        Float(colour.Next(), channel);
    });
    level.Int("atlases", data.atlases);
    Array(level.Key("regions"), data.regions,
          [](std::string& o, const Region& r) { RegionJson(o, r); });
  }
  return out;
}

int RunLevelTool(int argc, const char* const* argv, std::string& out, std::string& err) {
  // Help is tested before the argument count, so it succeeds even with further arguments behind
  // it.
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
