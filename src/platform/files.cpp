/*
 * Finds the per-user data and cache folders, replaces files atomically, reads whole files with an
 * optional size limit, and renames damaged files out of the way. The folder override sits in one
 * mutex-guarded object, and the lock is held while a folder is looked up and created. Both public
 * writers go through WriteAtomic, which uses WriteAll for the bytes; both readers share ReadOpened
 * and differ in the limit they pass.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>

namespace tintaro::files {
namespace {

constexpr const char* kAppFolder = "tintaro";

struct Folders {
  std::mutex mutex;
  std::filesystem::path data;  // empty: the default
};

// A function-local static is built on the first call, so the folders can be asked for even while
// other static objects are being initialised.
Folders& State() {
  static Folders folders;
  return folders;
}

std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
  // A variable that is set but empty counts as unset. With HOME=/home/u and no XDG_DATA_HOME, the
  // fallback ".local/share" gives /home/u/.local/share; callers append the app folder.
  if (const char* value = std::getenv(variable); value && *value) return value;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}

// Returns the path even when it could not be created, so a caller learns of that only when its own
// file operation there fails.
std::filesystem::path Ensure(std::filesystem::path folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

// Reads errno, so call it before any close or unlink, which may overwrite the value.
std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::filesystem::path DataFolder() {
  Folders& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.data.empty()) return Ensure(state.data);
  return Ensure(XdgFolder("XDG_DATA_HOME", ".local/share") / kAppFolder);
}

void SetDataFolder(std::filesystem::path folder) {
  Folders& state = State();
  std::lock_guard lock(state.mutex);
  // An empty path brings back the XDG lookup.
  state.data = std::move(folder);
}

std::filesystem::path CacheFolder() {
  Folders& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.data.empty()) return Ensure(state.data / "cache");
  return Ensure(XdgFolder("XDG_CACHE_HOME", ".cache") / kAppFolder);
}

namespace {

// The order matters: the data is flushed before the rename, or a crash could leave the final name
// pointing at content that never reached the disk. Each failure after mkstemp removes the
// temporary, and `path` is untouched until the rename.
bool WriteAtomic(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                 std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  std::error_code ec;
  std::filesystem::path folder = path.parent_path();
  // The error is not examined here: if the folder is still missing, mkstemp fails and reports it.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);

  // The temporary lies in the target's folder because rename cannot cross file systems. mkstemp
  // replaces the X characters in place, so `temp` then holds the real name. RemoveStaleTemporaries
  // relies on the ".tmp-" part.
  std::string temp = path.string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(ErrnoText("cannot create a temporary file for", path));
  if (const int code = WriteAll(fd, bytes); code != 0) {
    // WriteAll hands back the error code; it is put into errno again because ErrnoText takes it
    // from there.
    errno = code;
    std::string message = ErrnoText("cannot write", temp);
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(message);
  }
  // mkstemp makes the file private (0600); saves and exports are the user's own files.
  if (mode != 0600) ::fchmod(fd, mode);
  // Both calls run before either result is tested, so the descriptor is closed even when the flush
  // fails.
  int synced = ::fsync(fd);
  int closed = ::close(fd);
  if (synced != 0 || closed != 0) {
    std::string message = ErrnoText("cannot flush", temp);
    ::unlink(temp.c_str());
    return fail(message);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::string message = ErrnoText("cannot replace", path);
    ::unlink(temp.c_str());
    return fail(message);
  }
  // Make the rename itself durable.
  if (!folder.empty()) {
    // A failure here does not change the result, since the new content already stands under its
    // final name.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return true;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error) {
  return WriteAtomic(path, bytes, 0644, error);
}

bool WritePrivateFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                            std::string* error) {
  return WriteAtomic(path, bytes, 0600, error);
}

// For "save.json" this deletes "save.json.tmp-Ab12Cd" but leaves "save.json" alone. A write of the
// same path still in progress uses such a name too, so call this only when none is running.
void RemoveStaleTemporaries(const std::filesystem::path& path) {
  std::error_code ec;
  const std::string prefix = path.filename().string() + ".tmp-";
  // With an error code passed in, a folder that cannot be opened yields an empty iteration.
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) std::filesystem::remove(entry.path(), ec);
  }
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string* error) {
  std::error_code ec;
  std::filesystem::path candidate = path.string() + ".damaged";
  // Looks for a free name first because rename would replace an existing file, and with it an
  // earlier damaged copy. If ".damaged" and ".damaged-2" exist, the result is ".damaged-3".
  for (int i = 2; std::filesystem::exists(candidate, ec); ++i)
    candidate = path.string() + ".damaged-" + std::to_string(i);
  std::filesystem::rename(path, candidate, ec);
  if (ec) {
    if (error) *error = ec.message();
    return std::nullopt;
  }
  return candidate;
}

// If 10 bytes are given and the first write accepts 4, the next one starts at offset 4 with 6
// left. Empty input returns 0 without calling write.
int WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

namespace {

// What `in` holds, read in one piece of the size the file states and on to its end (it may have
// grown since), but never more than `limit` bytes: one buffer of the file's size instead of a
// stream's doubling copies, and a file that grows without end cannot take the memory.
std::optional<std::string> ReadOpened(std::ifstream& in, std::uintmax_t stated,
                                      std::uintmax_t limit) {
  constexpr std::uintmax_t kStep = 64 * 1024;
  // Keeps every later resize within what a string can hold.
  limit = std::min<std::uintmax_t>(limit, std::string().max_size());
  std::string text;
  for (;;) {
    const std::size_t have = text.size();
    // `have` never exceeds `limit`, so the subtraction cannot wrap. With 100 bytes stated and a
    // limit of 1000, the first round asks for 100 and the second for 900; an unchanged file then
    // yields 0 bytes and the loop ends.
    const std::uintmax_t want = std::min(have < stated ? stated - have : kStep, limit - have);
    if (want == 0) break;
    text.resize(have + static_cast<std::size_t>(want));
    in.read(text.data() + have, static_cast<std::streamsize>(want));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    // Cuts off the part of the buffer that the read did not fill.
    text.resize(have + got);
    if (got < want) break;
  }
  // Reaching the end sets only the eof and fail bits; the bad bit marks a real read error.
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  const std::uintmax_t stated = std::filesystem::file_size(path, ec);
  // An unknown size is passed as 0, which makes ReadOpened go on in 64 KiB steps to the end.
  return ReadOpened(in, ec ? 0 : stated, std::numeric_limits<std::uintmax_t>::max());
}

// `problem` must not be null; it is written only on failure. The read limit is one byte above
// `maxBytes` so that growth shows: with 100 allowed, a file that has grown to 150 is read up to
// 101 bytes and refused instead of being returned cut short.
std::optional<std::string> ReadFileUpTo(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                        std::string* problem) {
  std::error_code ec;
  // Only regular files: a pipe or device may never end (or block the open).
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::optional<std::string> text;
  std::ifstream in;
  if (ec)
    *problem = "it cannot be read (" + ec.message() + ")";
  else if (size > maxBytes)
    *problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
  else if (in.open(path, std::ios::binary); !in)
    *problem = "it cannot be read";
  else if (!(text = ReadOpened(
                 in, size,
                 maxBytes < std::numeric_limits<std::uintmax_t>::max() ? maxBytes + 1 : maxBytes)))
    *problem = "it cannot be read";
  else if (text->size() > maxBytes)  // grew since
    *problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
  else
    return text;
  return std::nullopt;
}

std::string MoveAsideDamaged(const std::filesystem::path& path, const std::string& problem,
                             const std::string& consequence) {
  std::string moveError;
  // When the move fails the text carries the reason instead of a new name.
  if (std::optional<std::filesystem::path> aside = MoveAside(path, &moveError))
    return "is damaged: " + problem + "; moved it to " + aside->string() + ", " + consequence;
  return "is damaged: " + problem + "; it could not be moved aside (" + moveError + "), " +
         consequence;
}

}  // namespace tintaro::files
