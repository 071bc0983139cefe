#include "coloring/load_level_file_data_worker.h"

#include <stdexcept>
#include <string>

#include "coloring/level_check.h"
#include "coloring/level_file_parser.h"

namespace tintaro {

void LoadLevelFileDataWorker::DoWork() {
  // The level keeps the content service's buffer and reads its runs in place.
  outLevelFileData = ParseLevelFileContents(levelFileBytes);
  // A level that does not fit its picture fails like a damaged file: the worker keeps the reason.
  std::string problem;
  if (!LevelCheck::Check(outLevelFileData, &problem)) {
    outLevelFileData = {};
    throw std::runtime_error(problem);
  }
  Stop();
}

}  // namespace tintaro
