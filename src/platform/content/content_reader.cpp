#include "platform/content/content_reader.h"

#include <algorithm>
#include <system_error>

#include "platform/content/content_catalog.h"
#include "platform/files.h"

namespace tintaro::content {

ContentReader::ContentReader(int threads) {
  for (int i = 0; i < std::max(threads, 1); ++i)
    // Normal priority, unlike the other background threads: a level's open waits on these
    // decodes, and at a lowered priority the renderer's own threads starve them on two cores
    // (the stress level's open took 500-650 ms instead of 400-420; home frames no better).
    threads_.emplace_back([this] { Work(); });
}

ContentReader::~ContentReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void ContentReader::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ++pending_;
  }
  wake_.notify_one();
}

std::vector<ContentReader::Result> ContentReader::Collect() {
  std::lock_guard lock(mutex_);
  std::vector<Result> results = std::move(done_);
  done_.clear();
  pending_ -= results.size();
  return results;
}

std::size_t ContentReader::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

void ContentReader::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Result result = Run(job);
    std::lock_guard lock(mutex_);
    done_.push_back(std::move(result));
  }
}

ContentReader::Result ContentReader::Run(const Job& job) {
  Result result;
  result.id = job.id;
  const std::string key = job.path.string();
  // The size is checked before a byte is read, so a file that grew in the cache cannot make a
  // load allocate more than the catalogue says.
  std::error_code sizeError;
  const std::uintmax_t onDisk = std::filesystem::file_size(job.path, sizeError);
  if (!sizeError && static_cast<std::int64_t>(onDisk) != job.size) {
    result.problem = key + " has " + std::to_string(onDisk) + " bytes, the catalogue says " +
                     std::to_string(job.size);
    return result;
  }
  if (!job.keepBytes) {
    std::optional<std::string> hash = HashFile(job.path);
    if (!hash)
      result.problem = "cannot read " + key;
    else if (!job.hash.empty() && *hash != job.hash) {
      result.problem = key + " does not match the catalogue's hash";
      result.hashMismatch = true;
    } else
      result.hashChecked = !job.hash.empty();
    return result;
  }
  // Never more than the catalogue's size, even from a file that changes while it is read.
  std::string problem;
  std::optional<std::string> bytes = files::ReadFileUpTo(
      job.path, static_cast<std::uintmax_t>(std::max<std::int64_t>(job.size, 0)), &problem);
  if (!bytes) {
    result.problem = "cannot read " + key + ": " + problem;
    return result;
  }
  if (!job.hash.empty()) {
    if (ContentHash(*bytes) != job.hash) {
      result.problem = key + " does not match the catalogue's hash";
      result.hashMismatch = true;
      return result;
    }
    result.hashChecked = true;
  }
  result.bytes = std::make_shared<const std::string>(std::move(*bytes));
  if (job.decoder) {
    result.image = job.decoder(*result.bytes, &result.decodeError);
    if (!result.image && result.decodeError.empty()) result.decodeError = "cannot decode";
  }
  return result;
}

}  // namespace tintaro::content
