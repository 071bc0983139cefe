// Reads content files on worker threads for the content service: the size checked before a byte
// is read, the bytes read, the hash checked (unless the file was verified already) and a picture
// decoded, so that no frame waits for a disk, a hash or a decoder.
// Threads: Submit and Collect on the owner's (main) thread; the jobs run on the reader's threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/content_service.h"

namespace tintaro::content {

class ContentReader {
 public:
  using Decoder = std::function<std::shared_ptr<const ContentImage>(std::string_view bytes,
                                                                    std::string* error)>;

  struct Job {
    std::uint64_t id = 0;
    std::filesystem::path path;
    std::int64_t size = 0;  // the size the file must have
    std::string hash;       // the hash it must have; empty: verified before, not checked again
    Decoder decoder;        // set: the bytes are decoded as a picture
    // False: only the size and hash are checked, streaming the file, and no bytes come back (a
    // downloaded file is checked before it enters the cache).
    bool keepBytes = true;
  };
  struct Result {
    std::uint64_t id = 0;
    std::shared_ptr<const std::string> bytes;  // null when the file could not be used
    std::shared_ptr<const ContentImage> image;
    std::string problem;      // why the file could not be used (size, read, hash)
    std::string decodeError;  // the file is good but its picture did not decode
    bool hashChecked = false;
    bool hashMismatch = false;  // the problem is that the bytes are not the catalogue's
  };

  // `threads` workers (at least one) start at once.
  explicit ContentReader(int threads = 2);
  // Stops the workers after their current job; jobs not started are dropped.
  ~ContentReader();
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  void Submit(Job job);
  // The results finished since the last call, in no particular order.
  std::vector<Result> Collect();
  // Jobs submitted and not yet collected.
  std::size_t Pending() const;

  // The work of one job, on the calling thread.
  static Result Run(const Job& job);

 private:
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Result> done_;
  std::size_t pending_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tintaro::content
