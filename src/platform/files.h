// The app's folders and safe file writes. The private data folder holds saves and exports; the
// cache folder holds what can be fetched again. Any thread; SetDataFolder only at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tintaro::files {

// $XDG_DATA_HOME/tintaro (default ~/.local/share/tintaro), or the folder given to SetDataFolder
// (the program's --data-dir). Created on first use.
std::filesystem::path DataFolder();
void SetDataFolder(std::filesystem::path folder);

// $XDG_CACHE_HOME/tintaro (default ~/.cache/tintaro), or <data folder>/cache when the data folder
// was set explicitly, so that a --data-dir run leaves nothing elsewhere. Created on first use.
std::filesystem::path CacheFolder();

// Writes `bytes` so that after a crash the file holds either the old or the new content: a
// temporary file beside it is written, flushed to disk and renamed over it. Creates missing
// parent folders. On failure returns false and, when given, a description in `error`.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);
// The same, but the file is readable by its owner only (mode 0600) from its first byte on.
bool WritePrivateFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                            std::string* error = nullptr);

// Removes temporary files of atomic writes of `path` that never reached their rename (the program
// was killed meanwhile).
void RemoveStaleTemporaries(const std::filesystem::path& path);

// Moves a file that cannot be read out of the way, keeping it for inspection: to ".damaged",
// then ".damaged-2", ... beside it. Returns the new name, or nothing (with the reason in `error`).
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string* error = nullptr);

// Writes all of `bytes` to the open file descriptor `fd`, again after an interrupted or partial
// write; 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);
// The whole file when it holds at most `maxBytes` (checked before a byte is read); nothing
// otherwise, with the reason in `problem` ("it cannot be read (...)", "it is larger than N bytes").
std::optional<std::string> ReadFileUpTo(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                        std::string* problem);
// Moves a file found damaged aside (MoveAside) and says what happened, for the log line that
// names the file: "is damaged: <problem>; moved it to <aside>, <consequence>" (or "...; it could
// not be moved aside (<why>), <consequence>").
std::string MoveAsideDamaged(const std::filesystem::path& path, const std::string& problem,
                             const std::string& consequence);

}  // namespace tintaro::files
