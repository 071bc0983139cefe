/*
 * Start copies the settings and the fill order into a Job and launches a thread that renders,
 * encodes and writes the animation. Update polls the finished flag, and Finish then joins the
 * thread, logs the outcome and calls back on the main thread. A non-null job_ is what marks the
 * exporter as busy, and the Job carries progress and results between the threads.
 */
#include "coloring/replay_exporter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "coloring/level_data.h"
#include "coloring/level_file_data.h"
#include "coloring/level_save_data.h"
#include "coloring/load_manager.h"
#include "coloring/time_lapse.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/native_share.h"
#include "platform/webp_writer.h"

namespace tintaro {

struct ReplayExporter::Job {
  std::string levelId;
  std::filesystem::path folder;
  std::filesystem::path exactFile;
  std::string stem;
  Done done;
  std::thread worker;
  std::atomic<int> framesDone{0};
  int frames = 1;
  std::atomic<bool> finished{false};
  // Written by the worker before `finished`, read after it.
  std::filesystem::path file;
  std::string error;
};

ReplayExporter::ReplayExporter() = default;

// Destroying a joinable std::thread would terminate the program, and the worker still writes into
// the Job, so it is joined first. No callback is made here, unlike in OnDestroy.
ReplayExporter::~ReplayExporter() {
  if (job_ && job_->worker.joinable()) job_->worker.join();
}

double ReplayExporter::ReplaySeconds(std::size_t fills) {
  // Up to 50 fills give 5 seconds, 200 give 8, and 300 or more give 10.
  return std::clamp(4.0 + 0.02 * static_cast<double>(fills), 5.0, 10.0);
}

bool ReplayExporter::Start(LevelData& level, Done done, std::filesystem::path file) {
  if (job_) return false;
  LoadManager* loads = LoadManager::Exists() ? LoadManager::Instance() : nullptr;
  // The worker holds the parsed file itself, so a content reload or the level's release while
  // it runs cannot free what it reads.
  std::shared_ptr<const LevelFileData> data =
      loads ? loads->ShareLevelFileData(level.Id()) : nullptr;
  if (!data) return false;

  std::vector<int> order;
  if (ILevelProgressStore* store = LevelData::ProgressStore()) {
    const LevelSaveData& save = store->GetLevelSaveData(level.Id());
    order.assign(save.coloredRegions.begin(), save.coloredRegions.end());
  }
  job_ = std::make_unique<Job>();
  Job& job = *job_;
  job.levelId = level.Id();
  job.folder = folder;
  job.exactFile = std::move(file);
  job.stem = SafeFileName(level.Id() + " replay", "replay");
  job.done = std::move(done);
  const double seconds = ReplaySeconds(order.size());
  // 200 fills at 15 frames per second make 120 frames. The minimum of 30 also keeps the division
  // in Progress away from zero.
  job.frames = std::max(30, static_cast<int>(std::lround(seconds * framesPerSecond)));
  const int frameMs = static_cast<int>(std::lround(1000.0 / framesPerSecond));
  const int holdMs = static_cast<int>(std::lround(holdSeconds * 1000));
  const int side = longSide;
  // The Job is captured by reference, which holds because it is freed only after the thread is
  // joined. The settings are captured by value, so changing the component's fields does not affect
  // a running job.
  job.worker = std::thread([&job, levelFile = std::move(data), order = std::move(order), frameMs,
                            holdMs, side] {
    TimeLapse lapse(*levelFile, order, side);
    webp::AnimationWriter writer(lapse.Width(), lapse.Height());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(lapse.Width()) * lapse.Height() * 4);
    const std::vector<double> plan = TimeLapsePlan(lapse.Fills(), job.frames);
    bool ok = lapse.Width() > 0;
    for (std::size_t k = 0; ok && k < plan.size(); ++k) {
      lapse.Render(plan[k], pixels.data());
      // The last frame carries the hold time instead of the normal frame time. A frame that fails
      // to encode ends the loop through ok.
      ok = writer.AddFrame(pixels.data(), k + 1 == plan.size() ? holdMs : frameMs);
      job.framesDone.store(static_cast<int>(k + 1));
    }
    std::optional<std::string> bytes = ok ? writer.Finish() : std::nullopt;
    if (!bytes) {
      job.error = lapse.Width() > 0 ? "the animation could not be encoded: " + writer.Error()
                                    : "the level has no picture";
    } else if (!job.exactFile.empty()) {
      if (files::WriteFileAtomic(job.exactFile, *bytes, &job.error)) job.file = job.exactFile;
    } else {
      job.file = WriteNewFile(job.folder, job.stem, ".webp", *bytes, &job.error);
    }
    // This must stay the last step: it publishes file and error, which the main thread reads
    // without a lock once it sees the flag.
    job.finished.store(true);
  });
  return true;
}

float ReplayExporter::Progress() const {
  if (!job_) return 0;
  return static_cast<float>(job_->framesDone.load()) / static_cast<float>(job_->frames);
}

void ReplayExporter::Update() {
  if (job_ && job_->finished.load()) Finish();
}

// Blocks until the running job ends, so its file is still written and its callback still runs.
void ReplayExporter::OnDestroy() {
  if (job_) Finish();
}

void ReplayExporter::Finish() {
  // Taking the job out first leaves job_ null, so the callback can already start the next export.
  std::unique_ptr<Job> job = std::move(job_);
  if (job->worker.joinable()) job->worker.join();
  if (job->file.empty())
    Log::Error("[ReplayExporter] The replay of " + job->levelId + " was not saved: " + job->error);
  else
    Log::Info("[ReplayExporter] Saved the replay of " + job->levelId + " to " + job->file.string());
  if (job->done) job->done(job->file, job->file.empty() ? job->error : std::string());
}

}  // namespace tintaro
