// Desktop programs the share stand-ins start: the folder opener and xdg-user-dir. Main thread.
#pragma once

#include <string>
#include <vector>

namespace tintaro::desktop {

// Starts `program` with `arguments` (no shell: the arguments reach it as they are), with stdin
// and stdout on /dev/null. When `output` is given, the program's stdout is read into it and the
// call waits for the program (true when it exited with 0); otherwise the program runs on and is
// reaped in the background (true when it started).
bool Spawn(const std::string& program, const std::vector<std::string>& arguments,
           std::string* output);

// Whether `program` names an executable file, directly or on PATH.
bool ProgramExists(const std::string& program);

}  // namespace tintaro::desktop
