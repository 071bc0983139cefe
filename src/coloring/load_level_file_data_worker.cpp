#include "coloring/load_level_file_data_worker.h"

#include "coloring/level_file_parser.h"

namespace tintaro {

void LoadLevelFileDataWorker::DoWork() {
  if (levelFileBytes)
    outLevelFileData = ParseLevelFileContents(*levelFileBytes);
  else
    outLevelFileData = ParseLevelFileContents({});
  Stop();
}

}  // namespace tintaro
