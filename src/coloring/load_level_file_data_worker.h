// The background job that parses one level file's bytes into a LevelFileData and checks it against
// its picture (LevelCheck). A damaged file or a failed check makes
// DoWork throw, which the worker keeps as its Error() and still reports Stopped().
// Threads: constructed and read on the main thread; Begin/DoWork on the worker's thread; the
// result is read only after Stopped() was seen true.
#pragma once

#include <memory>
#include <string>

#include "coloring/level_file_data.h"
#include "foundation/worker.h"

namespace tintaro {

class LoadLevelFileDataWorker : public Worker {
 public:
  // Keeps a share of the bytes: the content service's buffer stays valid while the job runs.
  explicit LoadLevelFileDataWorker(std::shared_ptr<const std::string> levelFileBytes)
      : levelFileBytes(std::move(levelFileBytes)) {}

  std::shared_ptr<const std::string> levelFileBytes;
  LevelFileData outLevelFileData;

 protected:
  void Begin() override {}
  // Parses the whole file in one step, then stops.
  void DoWork() override;
};

}  // namespace tintaro
