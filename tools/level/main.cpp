// tintaro-level: authoring commands on level files. `tintaro-level inspect FILE` prints a level
// file's content as JSON, or says why and where it cannot be read (exit status 1).
#include <cstdio>
#include <string>

#include "level_inspect.h"

int main(int argc, char** argv) {
  std::string out;
  std::string err;
  int status = tintaro::tools::RunLevelTool(argc - 1, argv + 1, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return status;
}
