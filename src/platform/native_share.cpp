/*
 * Saves bytes under a new file name without replacing an existing file, cleans up file names, and
 * provides a recording double for the native share calls. WriteNewFile fills a hidden temporary,
 * flushes it, and only then gives it the first free final name. A temporary left behind by an
 * interrupted run is found again by its name pattern and age in RemoveStaleNewFileTemporaries. The
 * double stores each call through Record and answers from fields that a test sets.
 */
#include "platform/native_share.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace tintaro {

namespace {

// WriteNewFile's temporaries: hidden, and named by mkstemp's six characters.
constexpr std::string_view kNewFilePrefix = ".tintaro-";
// Must equal the number of X's in WriteNewFile's template, since the cleanup matches on total
// length: 9 for the prefix plus 6 makes 15 characters.
constexpr std::size_t kNewFileRandomLength = 6;

// Writes all of `bytes` to `fd` and flushes them to disk.
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped; a signal
    // that interrupts it is simply retried.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0;
}
}  // namespace

// File names.

std::string SafeFileName(std::string_view name, std::string_view fallback) {
  std::string out;
  for (char c : name) {
    // Where char is signed, the bytes of a UTF-8 character are negative and would pass for control
    // characters without this cast.
    auto u = static_cast<unsigned char>(c);
    bool bad = u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
               c == '"' || c == '<' || c == '>' || c == '|';
    out += bad ? '_' : c;
  }
  // Keep room for " (n)" and an extension within the usual 255-byte limit, cut between
  // characters.
  if (out.size() > 200) {
    std::size_t cut = 200;
    // out[cut] is the first byte dropped. If it continues a UTF-8 character, the cut moves back to
    // that character's start: with a three-byte character at 199 to 201, cut goes from 200 to 199
    // and the whole character goes.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
      --cut;
    out.resize(cut);
  }
  // Leading dots would hide the file (or make "." and ".."); trailing spaces confuse people.
  while (!out.empty() && (out.front() == '.' || out.front() == ' '))
    out.erase(out.begin());
  // Trimming comes after the cut, which may itself have left a space or dot at the end.
  while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  // A name such as "..." has nothing left by now; the fallback is used as given, without the
  // cleaning above.
  if (out.empty()) out = std::string(fallback);
  return out;
}

std::filesystem::path WriteNewFile(const std::filesystem::path& folder, std::string_view stem,
                                   std::string_view extension, std::string_view bytes,
                                   std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return std::filesystem::path();
  };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());

  // The bytes go to a temporary file first; linking it under the final name fails when the name
  // is taken, so an earlier picture is never replaced and a half-written one is never visible.
  std::string temp = (folder / (std::string(kNewFilePrefix) + "XXXXXX")).string();
  // mkstemp replaces the X's in place, so `temp` then holds the real name. The file sits in the
  // target folder because a hard link cannot cross file systems.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot write in " + folder.string() + ": " + std::strerror(errno));
  // mkstemp makes the file private; pictures are meant to be opened by other programs.
  ::fchmod(fd, 0644);
  bool written = WriteAll(fd, bytes);
  // Saved at once, because close and unlink may overwrite errno before the message is built.
  int writeErrno = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return fail("cannot write " + temp + ": " + std::strerror(writeErrno));
  }

  // The first try is the plain name and numbering starts at 2: with cat.png taken, the next try is
  // "cat (2).png".
  for (int n = 1; n < 100000; ++n) {
    std::string name(stem);
    if (n > 1) name += " (" + std::to_string(n) + ")";
    name += extension;
    std::filesystem::path target = folder / name;
    // The link is a second name for the finished file, so removing the temporary name leaves the
    // target whole.
    if (::link(temp.c_str(), target.c_str()) == 0) {
      ::unlink(temp.c_str());
      return target;
    }
    // Trying the link and reading its error, rather than checking for the name first, leaves no
    // gap in which another program could take it.
    if (errno == EEXIST) continue;
    // File systems without hard links: create the name exclusively and copy into it.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
      int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      // The temporary stays for now, as the next number tries to link it again.
      if (out < 0 && errno == EEXIST) continue;
      ::unlink(temp.c_str());
      if (out < 0) return fail("cannot create " + target.string() + ": " + std::strerror(errno));
      bool ok = WriteAll(out, bytes);
      ::close(out);
      // A partly written copy is removed, so a failure does not use up the name.
      if (!ok) {
        ::unlink(target.c_str());
        return fail("cannot write " + target.string());
      }
      return target;
    }
    int linkErrno = errno;
    ::unlink(temp.c_str());
    return fail("cannot create " + target.string() + ": " + std::strerror(linkErrno));
  }
  ::unlink(temp.c_str());
  return fail("no free file name for " + std::string(stem) + " in " + folder.string());
}

int RemoveStaleNewFileTemporaries(const std::filesystem::path& folder,
                                  std::chrono::seconds minimumAge) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  std::vector<fs::path> stale;
  // A folder that cannot be opened gives an empty walk, and the result is 0.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != kNewFilePrefix.size() + kNewFileRandomLength ||
        name.rfind(kNewFilePrefix, 0) != 0 || !entry.is_regular_file(ec))
      continue;
    const auto written = entry.last_write_time(ec);
    // The age limit spares a temporary that another writer may still be filling.
    if (!ec && now - written >= minimumAge) stale.push_back(entry.path());
  }
  int removed = 0;
  // Files are removed only after the walk, since deleting entries during it may or may not affect
  // what the iterator returns.
  for (const fs::path& path : stale)
    if (fs::remove(path, ec)) ++removed;
  return removed;
}

// Test double.

std::vector<RecordingNativeShare::Call> RecordingNativeShare::CallsOf(
    std::string_view method) const {
  std::vector<Call> found;
  for (const Call& call : calls)
    if (call.method == method) found.push_back(call);
  return found;
}

void RecordingNativeShare::Record(std::string method, std::vector<std::string> arguments,
                                  const std::string* image) {
  Call call{std::move(method), std::move(arguments), {}};
  // The picture is read during the call, so a test can still check its bytes after the file is
  // changed or deleted. An unreadable file is recorded as empty bytes.
  if (image) call.imageBytes = files::ReadFile(*image).value_or("");
  calls.push_back(std::move(call));
}

// Class queries are answered without being recorded, so they do not appear in `calls`.
bool RecordingNativeShare::HasClass(std::string_view className) const {
  if (className == kNativeShareClass) return hasShareClass;
  if (className == kNativeUtilsClass) return hasUtilsClass;
  return false;
}

bool RecordingNativeShare::ShareToTwitter(const std::string& text, const std::string& imagePath) {
  Record("shareToTwitter", {text, imagePath}, &imagePath);
  // The call is recorded even when the answer is false, so a test can see that the attempt was
  // made.
  return twitterInstalled;
}

bool RecordingNativeShare::ShareToInstagram(const std::string& text, const std::string& imagePath) {
  Record("shareToInstagram", {text, imagePath}, &imagePath);
  return instagramInstalled;
}

void RecordingNativeShare::ShareToOther(const std::string& imagePath) {
  Record("shareToOther", {imagePath}, &imagePath);
}

bool RecordingNativeShare::HasPermission(const std::string& permission) {
  Record("hasPermission", {permission}, nullptr);
  return photosPermission;
}

bool RecordingNativeShare::SaveImageToGallery(const std::string& imagePath,
                                              const std::string& imageName,
                                              const std::string& imageDescription) {
  Record("saveImageToGallery", {imagePath, imageName, imageDescription}, &imagePath);
  return gallerySaveSucceeds;
}

}  // namespace tintaro
