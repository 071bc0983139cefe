// A save section whose whole content follows from its id and version, so that a test can tell
// from a file alone which save wrote it; and the wait for a child process a test kills.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/save_manager.h"

namespace tintaro::testing {

class VersionedSection : public ISaveable {
 public:
  // `levels` played-level entries make the section as large as a game manager's (600: tens of
  // kilobytes, so that a write takes a while).
  explicit VersionedSection(std::string id, int levels = 0) : id_(std::move(id)), levels_(levels) {}
  std::string SaveId() const override { return id_; }
  bool ShouldSave() const override { return true; }
  void SetShouldSave(bool) override {}
  JsonValue Save() override { return Content(id_, version, levels_); }

  static JsonValue Content(const std::string& id, std::int64_t version, int levels) {
    JsonValue data;
    data.Set("version", version);
    data.Set("id", id);
    data.Set("coins", 100 * version);
    JsonValue played = JsonValue::MakeArray();
    for (int i = 0; i < levels; ++i) {
      JsonValue level;
      level.Set("level_id", "level_" + std::to_string(i));
      level.Set("colored_regions", JsonValue::MakeArray({i, version, i + 1, i * 7}));
      level.Set("is_completed", (i + version) % 3 == 0);
      played.Append(std::move(level));
    }
    data.Set("levels", std::move(played));
    return data;
  }

  std::int64_t version = 0;

 private:
  std::string id_;
  int levels_ = 0;
};

// Waits for the child; true when a signal ended it (a kill point was reached).
inline bool EndedBySignal(pid_t child) {
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

}  // namespace tintaro::testing
