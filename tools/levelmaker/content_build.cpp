/*
 * Builds a whole library of levels from a JSON list and writes the catalogues that describe it.
 * RunContentBuild first turns each list entry into a Job, then lets worker threads pass the jobs
 * through RunJob, and after joining them works alone on cleanup, hashes, catalogues and the
 * contact sheet. RunJob keeps a level's earlier output when a stamp, a digest of the program, the
 * options and the picture source, still matches. The two phases share the vector of jobs: its
 * order gives the catalogue order, and its result fields give the counts and prices.
 */
#include "content_build.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "coloring/level_file_format.h"
#include "coloring/level_file_parser.h"
#include "contact_sheet.h"
#include "level_maker.h"
#include "mandala.h"
#include "photo.h"
#include "picture_generator.h"

namespace tintaro::levelmaker {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The limit for each of the two pictures in a thumbnail, so a thumbnail is at most 304 pixels wide
// with its gap of 4.
constexpr int kThumbnailSize = 150;

// SHA-256 as 64 lower-case hex characters, high half of each byte first: the byte 0xA7 gives "a7".
// Stamps, catalogue hashes and the catalogue version all come from here, so a change to the format
// makes every level again and changes the version.
std::string HexDigest(const void* data, size_t size) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, static_cast<const unsigned char*>(data), size);
  static const char* kHex = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

bool ReadText(const std::string& path, std::string& text, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  return WriteFileBytes(path, text.data(), text.size(), error);
}

// The icon set: bodies by name, aliases resolved.
class IconSet {
 public:
  bool Load(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadText(path, text, error)) return false;
    // With exceptions turned off, bad JSON yields a discarded value, which the next test turns
    // into an error message. Find relies on "icons" being present once this has succeeded.
    root_ = json::parse(text, nullptr, false);
    if (root_.is_discarded() || !root_.contains("icons")) {
      error = path + ": not an icon set (no \"icons\")";
      return false;
    }
    return true;
  }
  // The icon's drawing and its view box size.
  bool Find(std::string name, std::string& body, double& width, double& height,
            std::string& error) const {
    // Looks the name up directly, then follows its alias to the parent and tries again. The bound
    // of 8 lookups ends a chain of aliases that loops. `name` is a copy because the walk
    // overwrites it, so the error at the end names the last parent reached, not always the name
    // asked for.
    for (int depth = 0; depth < 8; ++depth) {
      if (root_["icons"].contains(name)) {
        const json& icon = root_["icons"][name];
        body = icon.value("body", "");
        // The icon's own size wins, then the set's default, then 16.
        width = icon.value("width", root_.value("width", 16.0));
        height = icon.value("height", root_.value("height", 16.0));
        return true;
      }
      if (!root_.contains("aliases") || !root_["aliases"].contains(name)) break;
      name = root_["aliases"][name].value("parent", "");
    }
    error = "no icon named \"" + name + "\" in the icon set";
    return false;
  }

 private:
  json root_;
};

// Wraps drawing markup in an SVG root whose size equals its view box, so one unit of the drawing
// is one unit of the document. `content` is inserted as markup, without escaping.
std::string SvgDocument(double width, double height, const std::string& content) {
  char head[256];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %g %g\" width=\"%g\" "
                "height=\"%g\">",
                width, height, width, height);
  return head + content + "</svg>";
}

// A scene: a background drawing and pieces of icon art placed on it, in a 360 x 360 view box
// unless the scene says otherwise. A piece is [icon, x, y, size] with an optional fifth member
// "flip" to mirror it.
bool SceneSvg(const IconSet& icons, const json& scene, std::string& svg, std::string& error) {
  const double w = scene.value("width", 360.0), h = scene.value("height", 360.0);
  std::string content = scene.value("background", "");
  for (const json& piece : scene.value("pieces", json::array())) {
    if (!piece.is_array() || piece.size() < 4) {
      error = "a scene piece must be [icon, x, y, size]: " + piece.dump();
      return false;
    }
    std::string body;
    double iw, ih;
    if (!icons.Find(piece[0].get<std::string>(), body, iw, ih, error)) return false;
    const double x = piece[1].get<double>(), y = piece[2].get<double>();
    const double size = piece[3].get<double>();
    const bool flip = piece.size() > 4 && piece[4] == "flip";
    // The longer side of the icon is scaled to `size` and the shape is kept: a 16 x 16 icon at
    // size 80 gets a scale of 5.
    const double s = size / std::max(iw, ih);
    char transform[160];
    // Mirroring uses a negative x scale, which would throw the drawing to the left of x, so the
    // origin moves right by `size` first. With x = 100, size = 80 and scale 5, icon column 0 lands
    // at 180 and column 16 at 100.
    if (flip)
      std::snprintf(transform, sizeof transform, "<g transform=\"translate(%g %g) scale(%g %g)\">",
                    x + size, y, -s, s);
    else
      std::snprintf(transform, sizeof transform, "<g transform=\"translate(%g %g) scale(%g)\">", x,
                    y, s);
    // SVG paints in document order, so later pieces cover earlier ones and the background lies
    // beneath them all.
    content += transform + body + "</g>";
  }
  svg = SvgDocument(w, h, content);
  return true;
}

// One level to make: its source and options, filled in while the list is read, and its results,
// filled in by RunJob. The source is chosen by testing photoPath, then isMandala, then svg; when
// none is set, the glass options are used. While the workers run, a job belongs to the one thread
// that took it.
struct Job {
  std::string id;
  std::string category;  // empty: not in the game's catalogue (the stress level)
  int indexInCategory = 0;
  std::string svg;  // the picture to render, or empty for a generated one
  StainedGlassOptions glass;
  bool isMandala = false;
  MandalaOptions mandala;
  std::string photoPath;  // a photo to convert
  // A digest of the photo's bytes. It goes into the options key, so a different photo under the
  // same path causes the level to be made again.
  std::string photoDigest;
  PhotoOptions photo;
  int width = 1024, height = 1024;
  MakeOptions make;
  std::string why;
  // Results.
  bool ok = false;
  // True when earlier output was reused; ok is then true as well, and seconds stays 0.
  bool kept = false;
  int regions = 0;
  int colors = 0;
  int atlases = 0;
  double seconds = 0;
  std::string error;
};

// Writes the options that shape a level into one text, which RunJob hashes into the stamp. An
// option that the list can set has to appear here: if it does not, changing it in the list leaves
// the stamp the same and the old level is kept.
std::string OptionsKey(const Job& job) {
  const SegmentOptions& s = job.make.segment;
  char key[512];
  std::snprintf(key, sizeof key, "%dx%d|glass %d %d %u %d %d|%d %d %d %.6f %.6f %d %d|%d %d %d %d",
                job.width, job.height, job.glass.width, job.glass.cells, job.glass.seed,
                job.glass.leadWidth, job.glass.colors, s.darkThreshold, s.mergeDistance,
                s.maxColors, s.fragmentFraction, s.outlineFraction, s.frame, s.minRegionSide,
                job.make.atlasMaxSize, job.make.atlasGap, job.make.fastPng,
                job.make.numbersAtPoles);
  // Copied out before the mandala or photo part reuses the buffer. Those parts are added only to
  // jobs of that kind, so a change to their options leaves the keys of the others alone.
  std::string text = key;
  if (job.isMandala) {
    const MandalaOptions& m = job.mandala;
    std::snprintf(key, sizeof key, "|mandala %d %u %d %d %d %.3f", static_cast<int>(m.kind), m.seed,
                  m.folds, m.rings, m.colors, m.lineWidth);
    text += key;
  }
  if (!job.photoPath.empty()) {
    const PhotoOptions& p = job.photo;
    std::snprintf(key, sizeof key, "|photo %d %d %d %d %.6f|", p.size, p.colors, p.regions,
                  p.smoothing, p.outlineFraction);
    text += key + job.photoDigest;
  }
  return text;
}

// Makes one level, or keeps the one already there. A failure returns early with job.error set and
// job.ok still false. Several threads run this at once; they write only to their own job and to
// files named after its id, which is why ids must be unique.
void RunJob(Job& job, const ContentBuildOptions& options, const std::string& makerHash) {
  const std::string assetPath = "levels/" + job.id;
  const std::string folder = options.outDir + "/" + assetPath;
  const std::string stampPath = options.workDir + "/" + job.id + ".stamp";
  const std::string thumbPath = options.workDir + "/" + job.id + ".thumb.png";
  const std::string keyText = makerHash + "|" + OptionsKey(job) + "|" + job.svg;
  const std::string stamp = HexDigest(keyText.data(), keyText.size());
  std::string existing, error;
  // A matching stamp alone is not enough: the outputs must still exist too, so deleting one of the
  // files tested here makes the level again.
  if (ReadText(stampPath, existing, error) && existing == stamp && fs::exists(thumbPath) &&
      fs::exists(folder + "/bytes.bytes") && fs::exists(folder + "/thumb.png")) {
    std::string summaryText;
    if (ReadText(folder + "/summary.json", summaryText, error)) {
      const json summary = json::parse(summaryText, nullptr, false);
      bool complete = !summary.is_discarded();
      const int atlases = complete ? summary.value("atlases", 0) : 0;
      // The atlas count comes from the summary, and each atlas from 0 to count - 1 must exist. The
      // address is built from an empty asset path and loses its first character, because the slash
      // is already added here.
      for (int n = 0; complete && n < atlases; ++n)
        complete = fs::exists(folder + "/" + level_file::AtlasAddress("", n).substr(1));
      // A missing or unreadable summary, or one with no atlases, falls through to making the level
      // again. Otherwise the counts come from the summary, since the catalogue needs them for kept
      // levels as well.
      if (complete && atlases > 0) {
        job.regions = summary.value("regions", 0);
        job.colors = summary.value("colors", 0);
        job.atlases = atlases;
        job.ok = job.kept = true;
        return;
      }
    }
  }
  const auto start = std::chrono::steady_clock::now();
  RgbaImage picture;
  MadeLevel level;
  // A photo goes straight to a finished level. The other three sources only produce `picture`,
  // which MakeLevel turns into a level further down.
  if (!job.photoPath.empty()) {
    if (!LoadPhotoFile(job.photoPath, picture, job.error) ||
        !MakePhotoLevel(picture, job.photo, level, job.error))
      return;
  } else if (job.isMandala) {
    if (!GenerateMandala(job.mandala, MandalaTarget(job.width), picture, job.error)) return;
  } else if (job.svg.empty()) {
    picture = GenerateStainedGlass(job.glass);
  } else {
    // The third value is 6 percent of the longer side in whole pixels: 61 for 1024 and 92 for
    // 1536.
    RenderTarget target{job.width, job.height, std::max(job.width, job.height) * 6 / 100};
    if (!RenderSvg(job.svg, target, picture, job.error)) return;
  }
  const double renderSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (job.photoPath.empty() && !MakeLevel(picture, job.make, level, job.error)) return;
  if (!WriteLevelFolder(level, folder, job.id, assetPath, job.make, job.error)) return;
  if (!WritePngFile(thumbPath, LevelThumbnail(level.data, level.atlases, kThumbnailSize), job.error,
                    true))
    return;
  // The stamp is written after the level and its thumbnail. If new options make an earlier step
  // fail, the old stamp stays, does not match, and the next run tries again.
  if (!WriteText(stampPath, stamp, job.error)) return;
  job.regions = static_cast<int>(level.data.regions.size());
  job.colors = static_cast<int>(level.data.colors.size());
  job.atlases = level.data.atlases;
  job.seconds = level.seconds + renderSeconds;
  job.ok = true;
}

// Awards grow with the work a picture takes; prices grow along a category.
int CoinsToAward(int regions) {
  // Rounded to a multiple of 5, never below 10: 340 regions give (10 + 85) / 5 = 19, so 95 coins,
  // and 18 regions give 2.9, rounded to 3, so 15.
  return std::max(10, static_cast<int>(std::lround((10 + regions / 4.0) / 5.0)) * 5);
}
// The position counts from 0 among the locked levels of a category, so prices run 50, 75, 100 and
// so on.
int CoinsToUnlock(int lockedPosition) {
  return 50 + 25 * lockedPosition;
}

// Adds one served file to the content catalogue. Size and hash come from the bytes on disk under
// outDir, so the file must have its final content before this call.
bool AddCatalogueEntry(const std::string& outDir, const std::string& address,
                       const std::string& label, json& entries, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(outDir + "/" + address, bytes, error)) return false;
  entries.push_back({{"address", address},
                     {"path", address},
                     {"size", bytes.size()},
                     {"hash", HexDigest(bytes.data(), bytes.size())},
                     {"labels", json::array({label})}});
  return true;
}

}  // namespace

// Gives one icon as a document of its own, in its own view box. Each call loads the icon set from
// disk again, whereas RunContentBuild loads it once for all its levels.
bool TwemojiIconSvg(const std::string& iconsJsonPath, const std::string& icon, std::string& svg,
                    std::string& error) {
  IconSet icons;
  if (!icons.Load(iconsJsonPath, error)) return false;
  std::string body;
  double w, h;
  if (!icons.Find(icon, body, w, h, error)) return false;
  svg = SvgDocument(w, h, body);
  return true;
}

// Returns 0 on success and 1 on the first error in the list or the catalogues. Level failures are
// gathered instead: the other levels still get made, and the build stops after the workers finish.
int RunContentBuild(const ContentBuildOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  // Must come before the first digest and before the threads start. Only a negative result is a
  // failure; libsodium returns 1 when it is already initialised.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "content: cannot initialise libsodium\n");
    return 1;
  }
  std::string error, listText;
  if (!ReadText(options.listPath, listText, error)) {
    std::fprintf(stderr, "content: %s\n", error.c_str());
    return 1;
  }
  // The last argument allows comments in the list; the one before it turns exceptions off, so bad
  // JSON is reported below.
  const json list = json::parse(listText, nullptr, false, true);
  if (list.is_discarded() || !list.contains("categories")) {
    std::fprintf(stderr, "content: %s: not a level list (JSON with \"categories\")\n",
                 options.listPath.c_str());
    return 1;
  }
  IconSet icons;
  if (!icons.Load(options.twemojiPath, error)) {
    std::fprintf(stderr, "content: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(options.outDir + "/levels", ec);
  fs::create_directories(options.workDir, ec);
  // Any change to the maker makes every level again.
  std::vector<std::uint8_t> self;
  // On Linux this path is the running executable, so its digest follows the binary. If it cannot
  // be read, the digest of no bytes is used, and reuse then depends on the options and pictures
  // alone.
  if (!ReadFileBytes("/proc/self/exe", self, error)) self.clear();
  const std::string makerHash = HexDigest(self.data(), self.size());

  const int singleSize = list.value("singleSize", 1024);
  const int sceneSize = list.value("sceneSize", 1536);
  const json scenes = list.value("scenes", json::object());
  std::vector<Job> jobs;
  // Each category's name and number of free levels, in list order, which becomes the order in the
  // game's catalogue.
  std::vector<std::pair<std::string, int>> categoryFree;
  // Used twice: to refuse repeated ids across categories and stress levels, and later to decide
  // which level folders to delete.
  std::set<std::string> ids;
  for (const json& category : list["categories"]) {
    const std::string name = category.value("name", "");
    categoryFree.emplace_back(name, category.value("free", 3));
    int index = 0;
    for (const json& entry : category.value("levels", json::array())) {
      Job job;
      job.id = entry.value("id", "");
      job.category = name;
      // Counts the levels actually kept in the category. A skipped entry takes its step back, so
      // with 3 free levels and the second of four entries skipped, the other three get 0, 1 and 2
      // and are all free.
      job.indexInCategory = index++;
      job.why = entry.value("why", "");
      if (job.id.empty() || !ids.insert(job.id).second) {
        std::fprintf(stderr, "content: level id \"%s\" is empty or repeated\n", job.id.c_str());
        return 1;
      }
      if (entry.contains("icon")) {
        std::string body;
        double w, h;
        if (!icons.Find(entry["icon"].get<std::string>(), body, w, h, error)) {
          std::fprintf(stderr, "content: %s: %s\n", job.id.c_str(), error.c_str());
          return 1;
        }
        job.svg = SvgDocument(w, h, body);
        job.width = job.height = singleSize;
      } else if (entry.contains("scene")) {
        const std::string sceneName = entry["scene"].get<std::string>();
        // The test for the name comes first because looking up a missing key in a const JSON
        // object is not allowed. The same test then picks the message.
        if (!scenes.contains(sceneName) || !SceneSvg(icons, scenes[sceneName], job.svg, error)) {
          std::fprintf(stderr, "content: %s: scene \"%s\": %s\n", job.id.c_str(), sceneName.c_str(),
                       scenes.contains(sceneName) ? error.c_str() : "missing");
          return 1;
        }
        job.width = job.height = sceneSize;
        // Scenes carry small pieces of art: keep more of them than in a single picture.
        job.make.segment.fragmentFraction = 0.0003;
        job.make.segment.outlineFraction = 0.003;
      } else if (entry.contains("openclipart")) {
        // Public-domain clip art from the Debian package openclipart-svg, used when installed.
        const std::string path =
            options.openclipartDir + "/" + entry["openclipart"].get<std::string>();
        if (!fs::exists(path)) {
          std::printf("content: skipped %s: %s is not installed\n", job.id.c_str(), path.c_str());
          // Forgetting the id lets the cleanup below remove a folder left from a run that had this
          // clip art.
          ids.erase(job.id);
          --index;
          continue;
        }
        if (!ReadText(path, job.svg, error)) {
          std::fprintf(stderr, "content: %s: %s\n", job.id.c_str(), error.c_str());
          return 1;
        }
        // Detailed clip art is drawn larger, keeping more of its small parts tappable.
        job.width = job.height = entry.value("size", singleSize);
        // The current value serves as the default, so an entry without "fragment" leaves the
        // option unchanged.
        job.make.segment.fragmentFraction =
            entry.value("fragment", job.make.segment.fragmentFraction);
      } else if (entry.contains("mandala")) {
        const json& m = entry["mandala"];
        job.isMandala = true;
        if (!ParsePatternKind(m.value("kind", "mandala"), job.mandala.kind)) {
          std::fprintf(stderr, "content: %s: unknown mandala kind\n", job.id.c_str());
          return 1;
        }
        job.mandala.seed = m.value("seed", 1u);
        job.mandala.folds = m.value("folds", 12);
        job.mandala.rings = m.value("rings", 7);
        job.mandala.colors = m.value("colors", 12);
        job.width = job.height = m.value("size", 2048);
        // Replaces all the make options at once, so any adjustment for mandalas has to follow this
        // line, and the width has to be set before it.
        job.make = MandalaMakeOptions(job.width);
      } else if (entry.contains("photo")) {
        // Freely licensed photos from a Debian package (see the list's comment), used when
        // installed.
        const json& p = entry["photo"];
        job.photoPath = options.photoDir + "/" + p.value("file", "");
        if (!fs::exists(job.photoPath)) {
          std::printf("content: skipped %s: %s is not installed\n", job.id.c_str(),
                      job.photoPath.c_str());
          ids.erase(job.id);
          --index;
          continue;
        }
        std::vector<std::uint8_t> bytes;
        if (!ReadFileBytes(job.photoPath, bytes, error)) {
          std::fprintf(stderr, "content: %s: %s\n", job.id.c_str(), error.c_str());
          return 1;
        }
        job.photoDigest = HexDigest(bytes.data(), bytes.size());
        job.photo.size = p.value("size", 1536);
        job.photo.colors = p.value("colors", 24);
        job.photo.regions = p.value("regions", 400);
        job.photo.smoothing = p.value("smoothing", 2);
        job.width = job.height = job.photo.size;
      } else if (entry.contains("glass")) {
        const json& g = entry["glass"];
        job.glass.width = job.glass.height = g.value("size", 1024);
        job.glass.cells = g.value("cells", 100);
        job.glass.seed = g.value("seed", 1u);
        job.glass.leadWidth = g.value("lead", 3);
        job.glass.colors = g.value("colors", 12);
        job.width = job.height = job.glass.width;
        job.make.segment.fragmentFraction = 0.00002;
        job.make.segment.outlineFraction = 0.001;
      } else {
        std::fprintf(stderr,
                     "content: %s: needs \"icon\", \"scene\", \"openclipart\", \"mandala\", "
                     "\"photo\" or \"glass\"\n",
                     job.id.c_str());
        return 1;
      }
      // Every region of a listed level must be tappable at the game's highest zoom.
      if (!job.isMandala && job.photoPath.empty())
        job.make.segment.minRegionSide = TappableSide(job.width, job.height);
      // The job is moved from here, so nothing below may read it.
      jobs.push_back(std::move(job));
    }
  }
  // Levels made for benchmarks and stress tests: served, never listed in the game's catalogue.
  for (const json& entry : list.value("stress", json::array())) {
    // The category stays empty, and that marks the job as a stress level in the catalogue loops
    // and the final count.
    Job job;
    job.id = entry.value("id", "");
    if (job.id.empty() || !ids.insert(job.id).second) {
      std::fprintf(stderr, "content: stress level id \"%s\" is empty or repeated\n",
                   job.id.c_str());
      return 1;
    }
    job.glass.width = job.glass.height = entry.value("size", 4096);
    job.glass.cells = entry.value("cells", 10000);
    job.glass.seed = entry.value("seed", 1u);
    job.glass.leadWidth = entry.value("lead", 4);
    job.glass.colors = entry.value("colors", 24);
    job.width = job.height = job.glass.width;
    // A stress level keeps its cells: the fragment size and the drawn outlines are its own, and
    // no tappable-size merge applies.
    job.make.segment.fragmentFraction = entry.value("fragment", 0.00002);
    job.make.segment.outlineFraction = entry.value("outline", 0.001);
    job.make.fastPng = true;
    jobs.push_back(std::move(job));
  }

  // Largest pictures first, so a late big level does not keep one core busy alone at the end.
  std::vector<size_t> order(jobs.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Sorts indices, not jobs, so the jobs stay in list order for the catalogues. Pictures of equal
  // area keep their list order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return jobs[a].width * jobs[a].height > jobs[b].width * jobs[b].height;
  });
  int threadCount =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which is raised to 1 here. More threads than jobs would be
  // idle, and the inner max keeps the upper bound valid when there are no jobs.
  threadCount = std::clamp(threadCount, 1, std::max(1, static_cast<int>(jobs.size())));
  std::atomic<size_t> next{0};
  std::mutex printLock;
  std::vector<std::thread> workers;
  for (int t = 0; t < threadCount; ++t) {
    workers.emplace_back([&] {
      // Each fetch_add hands out a different index, so no two workers get the same job and the
      // jobs need no lock. A worker stops when its index is past the end.
      for (size_t i; (i = next.fetch_add(1)) < order.size();) {
        Job& job = jobs[order[i]];
        RunJob(job, options, makerHash);
        // Taken only after RunJob has returned, so the levels are made in parallel and just the
        // messages wait for each other.
        std::lock_guard<std::mutex> lock(printLock);
        if (!job.ok)
          std::fprintf(stderr, "content: %s: %s\n", job.id.c_str(), job.error.c_str());
        else if (!job.kept)
          std::printf("content: made %s: %d regions, %d colours, %d atlas(es), %.2f s\n",
                      job.id.c_str(), job.regions, job.colors, job.atlases, job.seconds);
      }
    });
  }
  // The results may be read only after these joins, which make the workers' writes visible to this
  // thread.
  for (std::thread& worker : workers)
    worker.join();

  int failed = 0, kept = 0;
  for (const Job& job : jobs) {
    failed += !job.ok;
    kept += job.kept;
  }
  // Leaving here keeps the existing level folders and both catalogue files as they were listed
  // before, since cleanup and writing come later.
  if (failed) {
    std::fprintf(stderr, "content: %d level(s) failed\n", failed);
    return 1;
  }
  // Folders of levels no longer in the list.
  for (const auto& dir : fs::directory_iterator(options.outDir + "/levels", ec))
    if (dir.is_directory() && !ids.count(dir.path().filename().string()))
      fs::remove_all(dir.path(), ec);

  // The content catalogue and the game's catalogue.
  json entries = json::array();
  json categories = json::array();
  std::vector<RgbaImage> thumbnails;
  std::vector<std::string> captions;
  for (const auto& [name, free] : categoryFree) {
    json levels = json::array();
    int lockedPosition = 0;
    for (const Job& job : jobs) {
      if (job.category != name) continue;
      const std::string assetPath = "levels/" + job.id;
      // The first `free` levels of the category get label "1", the later ones "2"; the level file,
      // its atlases and its thumbnail share the label.
      const bool isFree = job.indexInCategory < free;
      const std::string label = isFree ? "1" : "2";
      // The returns of this form use the comma operator: the message is printed, then 1 is
      // returned.
      if (!AddCatalogueEntry(options.outDir, std::string(level_file::LevelFileAddress(assetPath)),
                             label, entries, error))
        return std::fprintf(stderr, "content: %s\n", error.c_str()), 1;
      for (int n = 0; n < job.atlases; ++n)
        if (!AddCatalogueEntry(options.outDir, level_file::AtlasAddress(assetPath, n), label,
                               entries, error))
          return std::fprintf(stderr, "content: %s\n", error.c_str()), 1;
      // The thumbnail is an extra address beside the level; older clients never ask for it.
      if (!AddCatalogueEntry(options.outDir, level_file::ThumbnailAddress(assetPath), label,
                             entries, error))
        return std::fprintf(stderr, "content: %s\n", error.c_str()), 1;
      json level;
      level["levelFile"] = {{"name", job.id}, {"text", DescriptorText(job.id, assetPath)}};
      level["coinsToAward"] = CoinsToAward(job.regions);
      level["locked"] = !isFree;
      // The position advances only for locked levels, so with 3 free levels the fourth costs 50
      // and the fifth 75.
      level["coinsToUnlock"] = isFree ? 0 : CoinsToUnlock(lockedPosition++);
      level["regions"] = job.regions;
      level["colors"] = job.colors;
      levels.push_back(level);
      RgbaImage thumb;
      // Read back from the work folder, so kept levels appear on the contact sheet just like new
      // ones.
      if (!LoadPngFile(options.workDir + "/" + job.id + ".thumb.png", thumb, error))
        return std::fprintf(stderr, "content: %s\n", error.c_str()), 1;
      thumbnails.push_back(std::move(thumb));
      // Added together with the thumbnail, because the contact sheet matches the two lists by
      // index.
      captions.push_back(std::to_string(job.regions) + "r " + std::to_string(job.colors) + "c");
      // Only a warning: the level stays in the catalogue and the build still succeeds.
      if (job.colors < 4 || job.colors > 40)
        std::fprintf(stderr, "content: warning: %s has %d colours (4 to 40 wanted)\n",
                     job.id.c_str(), job.colors);
    }
    // A category of clip art only, on a machine without the clip art, is left out.
    if (!levels.empty()) categories.push_back({{"displayName", name}, {"levels", levels}});
  }
  // Stress levels get their files into the content catalogue under label "2", but no coins, no
  // price and no place on the contact sheet.
  for (const Job& job : jobs) {
    if (!job.category.empty()) continue;
    const std::string assetPath = "levels/" + job.id;
    if (!AddCatalogueEntry(options.outDir, level_file::LevelFileAddress(assetPath), "2", entries,
                           error))
      return std::fprintf(stderr, "content: %s\n", error.c_str()), 1;
    for (int n = 0; n < job.atlases; ++n)
      if (!AddCatalogueEntry(options.outDir, level_file::AtlasAddress(assetPath, n), "2", entries,
                             error))
        return std::fprintf(stderr, "content: %s\n", error.c_str()), 1;
    if (!AddCatalogueEntry(options.outDir, level_file::ThumbnailAddress(assetPath), "2", entries,
                           error))
      return std::fprintf(stderr, "content: %s\n", error.c_str()), 1;
  }
  // Remote screen templates, wanted at start like the free levels.
  if (!options.screensDir.empty()) {
    fs::create_directories(options.outDir + "/screens", ec);
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(options.screensDir, ec))
      if (file.is_regular_file() && file.path().extension() == ".json")
        names.push_back(file.path().filename().string());
    // Directory iteration has no fixed order; sorting keeps the entries the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      fs::copy_file(fs::path(options.screensDir) / name,
                    fs::path(options.outDir) / "screens" / name,
                    fs::copy_options::overwrite_existing, ec);
      // The copy's error is tested first, so a failed copy is never hashed. The hash is taken from
      // the copy in outDir.
      if (ec || !AddCatalogueEntry(options.outDir, "screens/" + name, "1", entries, error))
        return std::fprintf(stderr, "content: screen %s: %s\n", name.c_str(),
                            ec ? ec.message().c_str() : error.c_str()),
               1;
    }
  }
  // The version changes exactly when an address, its bytes or its labels change (the content
  // service compares it to decide on an update).
  std::vector<std::string> lines;
  for (const json& entry : entries) {
    std::string line = entry["path"].get<std::string>() + "\n" + entry["hash"].get<std::string>();
    for (const json& l : entry["labels"])
      line += "\n" + l.get<std::string>();
    lines.push_back(line + "\n");
  }
  // Sorting makes the version independent of the order of the entries, so moving a level in the
  // list without changing its label keeps the version.
  std::sort(lines.begin(), lines.end());
  std::string summary;
  for (const std::string& line : lines)
    summary += line;
  // The first 16 hex characters of the digest, that is 64 bits.
  json contentCatalogue = {{"version", HexDigest(summary.data(), summary.size()).substr(0, 16)},
                           {"entries", entries}};
  json gameCatalogue = {{"attribution",
                         "Pictures adapted from Twemoji (c) Twitter, Inc and other contributors, "
                         "CC BY 4.0, changed into outlined colour-by-number pages. Clip art from "
                         "the Open Clip Art Library, public domain. Photos from the MATE desktop "
                         "backgrounds (Debian package mate-backgrounds) by their authors, GPL-2+; "
                         "the pictures made from them are under the same licence. Mandalas and "
                         "patterns generated."},
                        {"categories", categories}};
  // Written after every listed file has been read and hashed. If the first write fails, the second
  // is not tried.
  if (!WriteText(options.outDir + "/catalog.json", contentCatalogue.dump(1) + "\n", error) ||
      !WriteText(options.gameCataloguePath, gameCatalogue.dump(2) + "\n", error)) {
    std::fprintf(stderr, "content: %s\n", error.c_str());
    return 1;
  }
  // The sheet is optional and 8 thumbnails wide. It comes after the catalogues, so a failure here
  // returns 1 with both already written.
  if (!options.sheetPath.empty() &&
      !WritePngFile(options.sheetPath, ComposeContactSheet(thumbnails, 8, captions), error, true)) {
    std::fprintf(stderr, "content: %s\n", error.c_str());
    return 1;
  }
  // Counts only levels in a category, while made and kept also include stress levels: 40 listed
  // levels and 1 stress level, with 30 kept, print as 40 levels, 11 made and 30 kept.
  int total = 0;
  for (const Job& job : jobs)
    total += !job.category.empty();
  std::printf("content: %d levels in %zu categories (%d made, %d kept) in %.1f s on %d threads\n",
              total, categoryFree.size(), static_cast<int>(jobs.size()) - kept, kept,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              threadCount);
  return 0;
}

}  // namespace tintaro::levelmaker
