/*
 * Turns a picture file chosen by the player into a level of their own. Start checks what can be
 * checked at once and hands the rest to a Job, which reads, converts and writes the level folder
 * on its own thread. Update must be called regularly: it notices a stopped job, lists its picture
 * in the catalogue and reports the new phase. A cancelled job moves to a list of dropped ones,
 * where it stays until its thread has stopped and its folder can be removed.
 */
#include "screens/picture_import.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "foundation/worker.h"
#include "level_maker.h"
#include "photo.h"
#include "platform/log.h"
#include "platform/utf8.h"
#include "raster.h"
#include "screens/player_pictures.h"

namespace tintaro::app {
namespace {

namespace fs = std::filesystem;
using namespace levelmaker;

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// Counts in units of 2^20 bytes, with one decimal below 100 and none from there on: 1,572,864
// bytes read "1.5 MB".
std::string Megabytes(std::uintmax_t bytes) {
  std::ostringstream text;
  text.precision(bytes >= (100u << 20) ? 0 : 1);
  text << std::fixed << static_cast<double>(bytes) / (1 << 20) << " MB";
  return text.str();
}

// An SVG document by its first bytes: optional BOM and white space, then an XML declaration, a
// comment or the svg element, with "<svg" among the first 4 KiB.
bool LooksLikeSvg(const std::vector<std::uint8_t>& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        std::min<std::size_t>(bytes.size(), 4096));
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  return (text.substr(0, 5) == "<?xml" || text.substr(0, 4) == "<!--" ||
          text.substr(0, 4) == "<svg" || text.substr(0, 9) == "<!DOCTYPE") &&
         text.find("<svg") != std::string_view::npos;
}

// The file as messages and the log name it: its name without the folders it is in (the player's
// folders stay off screen), on one line.
std::string ShownFileName(const fs::path& path) {
  // A path with a slash at its end has an empty file name, so "/a/b/" is cut to "/a/b" and shown
  // as "b". For "/" that still gives nothing, and the whole path is shown.
  const fs::path named = path.filename().empty() ? path.parent_path() : path;
  std::string name = ReadableLine(named.filename().string(), 120);
  return name.empty() ? ReadableLine(path.string(), 120) : name;
}

fs::path ExpandHome(const std::string& path) {
  if (path == "~" || path.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    // Drops the slash as well as the tilde: "~/x.png" leaves "x.png". With the slash kept, the
    // right side would be an absolute path and would replace the home folder instead of extending
    // it.
    if (home && *home) return fs::path(home) / path.substr(path.size() > 1 ? 2 : 1);
  }
  return fs::path(path);
}

}  // namespace

// The work of one import, on its own thread: everything up to the level folder in place.
class PictureImport::Job : public Worker {
 public:
  // Inputs.
  fs::path path;
  // Names the level folder and the partial one, so no two live jobs may share it.
  std::string id;
  fs::path levelsFolder;
  PhotoOptions photo;
  // Set by the owner while the worker reads it, hence atomic; the work stops at its next look at
  // it, not at once.
  std::atomic<bool> cancel{false};

  // Results, read once Stopped() was seen.
  bool succeeded = false;
  std::string problem;  // for the player
  int regionCount = 0;
  int colorCount = 0;

  fs::path LevelFolder() const { return levelsFolder / id; }

 protected:
  void Begin() override {}
  // The whole import is a single step. Stop comes after Run, so whoever sees Stopped() finds the
  // results complete.
  void DoWork() override {
    Run();
    Stop();
  }

 private:
  // Only stores the message; callers return right after it, so succeeded stays false.
  void Refuse(std::string text) { problem = std::move(text); }

  // The cheap checks come first, so a missing or oversized file is refused before it is read. A
  // cancelled run returns with neither success nor a message.
  void Run() {
    const std::string shown = Quoted(ShownFileName(path));
    // The calls that take this report errors through it instead of throwing on the worker thread.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return Refuse("There is no file " + shown + ".");
    if (!fs::is_regular_file(status)) return Refuse(shown + " is not a picture file.");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return Refuse(shown + " cannot be read.");
    if (size > kMaxPhotoFileBytes)
      return Refuse(shown + " is " + Megabytes(size) + "; pictures up to " +
                    Megabytes(kMaxPhotoFileBytes) + " can be used.");
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(path.string(), bytes, error)) return Refuse(shown + " cannot be read.");
    SetProgress(0.05f);

    MadeLevel level;
    MakeOptions make;
    if (LooksLikeSvg(bytes)) {
      if (bytes.size() > kMaxSvgBytes)
        return Refuse(shown + " is " + Megabytes(bytes.size()) + "; drawings (SVG) up to " +
                      Megabytes(kMaxSvgBytes) + " can be used.");
      RgbaImage picture;
      // Six percent of the level's size is kept free around the drawing: 60 of 1000.
      const int margin = photo.size * 6 / 100;
      if (!RenderSvg(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                     RenderTarget{photo.size, photo.size, margin}, picture, error))
        return Refuse(shown + " could not be read as a drawing; it may be damaged.");
      if (cancel) return;
      SetProgress(0.3f);
      // Flat art: its own colours and shapes, every region big enough to tap.
      make.segment.minRegionSide = TappableSide(picture.width, picture.height);
      if (!MakeLevel(picture, make, level, error))
        return Refuse("No picture could be made from " + shown + ": " + error + ".");
    } else {
      RgbaImage picture;
      PhotoRefusal refusal = PhotoRefusal::None;
      if (!DecodePhoto(bytes, picture, error, &refusal)) {
        switch (refusal) {
          case PhotoRefusal::NotAnImage:
            return Refuse(shown + " is not a PNG, JPEG or SVG picture.");
          case PhotoRefusal::TooManyPixels:
            return Refuse(shown + " is too large: " + error.substr(error.find("is ") + 3) + ".");
          default:
            return Refuse(shown + " could not be read as a picture; it may be damaged.");
        }
      }
      if (picture.width < kMinSide || picture.height < kMinSide)
        return Refuse(shown + " is only " + std::to_string(picture.width) + " x " +
                      std::to_string(picture.height) + " pixels; use a picture of at least " +
                      std::to_string(kMinSide) + " pixels a side.");
      SetProgress(0.1f);
      bytes = {};
      // A small photo holds no detail for a large level: its level is no larger than it (but
      // large enough for regions to be found).
      photo.size = std::clamp(std::max(picture.width, picture.height), std::min(768, photo.size),
                              photo.size);
      // With 1024 asked for, the clamp above gives 768 for a 500 x 400 photo, 900 for one of 900 x
      // 600 and 1024 for one of 4000 x 3000.
      photo.cancel = &cancel;
      if (!MakePhotoLevel(picture, photo, level, error,
                          [this](double f) { SetProgress(0.1f + 0.8f * static_cast<float>(f)); })) {
        // The player asked for this, so no message is left.
        if (error == kPhotoCancelled) return;
        return Refuse("No picture could be made from " + shown + ": " + error + ".");
      }
    }
    // The last look at the flag. A cancel after this point still lets the folder be written, and
    // the owner then removes it.
    if (cancel) return;
    SetProgress(0.92f);
    // Written beside its final place and moved there whole, so that a level folder is complete
    // or absent; the catalogue, written after, is what lists it.
    const fs::path partial = levelsFolder / ("." + id + ".partial");
    // Clears what an interrupted run may have left, so old files do not mix with the new ones.
    fs::remove_all(partial, ec);
    if (!WriteLevelFolder(level, partial.string(), id, PlayerPictures::kAddressPrefix + id, make,
                          error)) {
      fs::remove_all(partial, ec);
      return Refuse("The new picture could not be saved: " + error + ".");
    }
    // A folder cannot be renamed onto one that has files in it, so an old one goes first. The
    // rename sets ec anew, so the test below judges the rename alone.
    fs::remove_all(LevelFolder(), ec);
    fs::rename(partial, LevelFolder(), ec);
    if (ec) {
      fs::remove_all(partial, ec);
      return Refuse("The new picture could not be saved: " + ec.message() + ".");
    }
    regionCount = static_cast<int>(level.data.regions.size());
    colorCount = static_cast<int>(level.data.colors.size());
    succeeded = true;
    SetProgress(1);
  }
};

// Returns false only while another import is running. A refusal found here returns true and is
// told through the Refused phase and the status text.
bool PictureImport::Start(const std::string& path) {
  if (Busy()) return false;
  problem_.clear();
  levelId_.clear();
  job_.reset();
  const fs::path file = ExpandHome(path);
  file_ = ShownFileName(file);
  if (!pictures) {
    problem_ = "Pictures cannot be made here.";
    SetPhase(Phase::Refused);
    return true;
  }
  if (path.empty()) {
    problem_ = "Type the path of a PNG, JPEG or SVG file.";
    SetPhase(Phase::Refused);
    return true;
  }
  if (pictures->Full()) {
    problem_ = "You have " + std::to_string(PlayerPictures::kMaxPictures) +
               " pictures of your own, the most the game keeps.";
    SetPhase(Phase::Refused);
    return true;
  }
  auto job = std::make_shared<Job>();
  job->path = file;
  // Ids of dropped jobs count as taken: such a job may still write its folder, and Update deletes
  // that folder by id, which would destroy a new picture under the same id.
  job->id = pictures->NextId([this](const std::string& id) {
    for (const auto& dropped : dropped_)
      if (dropped->id == id) return true;
    return idTaken && idTaken(id);
  });
  job->levelsFolder = pictures->LevelsFolder();
  job->photo.size = levelSize;
  job->photo.colors = colors;
  job->photo.regions = regions;
  std::error_code ec;
  fs::create_directories(job->levelsFolder, ec);
  Log::Info("[PictureImport] Making " + job->id + " from " + Quoted(file_));
  job_ = job;
  job->StartWorker();
  SetPhase(Phase::Working);
  return true;
}

// Does not wait for the thread. The job moves to the dropped list, which keeps it alive while it
// winds down, and a new import can start right away.
void PictureImport::Cancel() {
  if (!Busy() || !job_) return;
  job_->cancel = true;
  Log::Info("[PictureImport] Cancelled " + job_->id);
  dropped_.push_back(std::move(job_));
  job_.reset();
  SetPhase(Phase::Cancelled);
}

float PictureImport::Progress() const {
  if (phase_ == Phase::Done) return 1;
  return job_ && phase_ == Phase::Working ? job_->Progress() : 0;
}

std::string PictureImport::StatusText() const {
  switch (phase_) {
    case Phase::Idle:
      return "";
    case Phase::Cancelled:
      return "Cancelled.";
    case Phase::Refused:
      return problem_;
    case Phase::Done:
      return "Your picture is ready in My Works.";
    case Phase::Working:
      break;
  }
  // For a photo, the making runs from 0.1 to 0.9, so 0.42 and 0.62 stand for 40 and 65 percent of
  // it: 0.1 + 0.8 x 0.4 = 0.42. A drawing jumps from 0.3 to 0.92 and skips the two texts between.
  const float progress = Progress();
  if (progress < 0.1f) return "Reading the picture...";
  if (progress < 0.42f) return "Finding its colours...";
  if (progress < 0.62f) return "Joining the smallest areas...";
  if (progress < 0.9f) return "Drawing the outlines and numbers...";
  return "Saving the picture...";
}

void PictureImport::Update() {
  std::error_code ec;
  // Work that finished after the player cancelled is not kept.
  std::erase_if(dropped_, [&](const std::shared_ptr<Job>& job) {
    if (!job->Stopped()) return false;
    if (job->succeeded) fs::remove_all(job->LevelFolder(), ec);
    return true;
  });
  // Until the worker has stopped, its results must not be read.
  if (!job_ || !job_->Stopped()) return;
  std::shared_ptr<Job> job = std::move(job_);
  job_.reset();
  if (job->Failed() || !job->succeeded) {
    // A job can fail without leaving a message, and the player still needs one.
    problem_ = !job->problem.empty() ? job->problem : "The picture could not be made.";
    Log::Warning("[PictureImport] " + job->id + " refused: " + problem_);
    SetPhase(Phase::Refused);
    return;
  }
  PlayerPicture picture{job->id, PlayerPictures::NameOf(job->path), job->regionCount,
                        job->colorCount};
  std::string error;
  if (!pictures || !pictures->Add(picture, &error)) {
    // The catalogue did not take the picture, so its folder goes too and none is left unlisted.
    fs::remove_all(job->LevelFolder(), ec);
    problem_ = "The new picture could not be saved: " + error + ".";
    Log::Error("[PictureImport] " + problem_);
    SetPhase(Phase::Refused);
    return;
  }
  levelId_ = job->id;
  Log::Info("[PictureImport] Made " + job->id + ": " + std::to_string(job->regionCount) +
            " regions, " + std::to_string(job->colorCount) + " colours");
  // Comes before the phase change, so whoever reacts to Done already finds the level added.
  if (addLevel) addLevel(job->id);
  SetPhase(Phase::Done);
}

void PictureImport::OnDestroy() {
  // The game is closing: the work is dropped, and waited for so that no thread outlives the app.
  if (job_) dropped_.push_back(std::move(job_));
  job_.reset();
  for (const auto& job : dropped_) {
    job->cancel = true;
    // The flag only asks the work to end, so this waits up to 30 seconds for each job; a folder is
    // removed only once its job has stopped.
    job->WaitStopped(std::chrono::seconds(30));
    if (job->Stopped() && job->succeeded) {
      std::error_code ec;
      fs::remove_all(job->LevelFolder(), ec);
    }
  }
  dropped_.clear();
}

void PictureImport::SetPhase(Phase phase) {
  // Stored before the callback, which may ask for the phase or the text at once. For the same
  // reason callers set the problem or level id before they change the phase.
  phase_ = phase;
  onChanged();
}

}  // namespace tintaro::app
