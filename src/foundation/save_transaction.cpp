#include "foundation/save_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/files.h"

namespace tintaro {

namespace {

namespace fs = std::filesystem;
using Step = SaveTransaction::Step;

// First and last lines of a journal; a journal without its last line was never completed.
constexpr const char* kJournalHeader = "tintaro save journal 1";
constexpr const char* kJournalEnd = "end";

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

std::string ErrnoText(const std::string& what, const fs::path& path, int code) {
  return what + " " + path.string() + ": " + std::strerror(code);
}

void Announce(const SaveTransaction::StepHook& hook, Step step, const fs::path& path) {
  if (hook) hook(step, path);
}

// Writes and flushes a whole file (created or truncated).
bool WriteDurably(const fs::path& path, const std::string& bytes, std::string* error,
                  const SaveTransaction::StepHook& hook) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(error, ErrnoText("cannot create", path, errno));
  Announce(hook, Step::Write, path);
  if (const int code = files::WriteAll(fd, bytes); code != 0) {
    ::close(fd);
    return Fail(error, ErrnoText("cannot write", path, code));
  }
  Announce(hook, Step::Sync, path);
  int synced = ::fsync(fd);
  int code = errno;
  if (::close(fd) != 0 && synced == 0) {
    synced = -1;
    code = errno;
  }
  if (synced != 0) return Fail(error, ErrnoText("cannot flush", path, code));
  return true;
}

// Makes renames and removals inside the folder durable.
void SyncFolder(const fs::path& folder, const SaveTransaction::StepHook& hook) {
  Announce(hook, Step::Sync, folder);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Rename(const fs::path& from, const fs::path& to, std::string* error,
            const SaveTransaction::StepHook& hook) {
  Announce(hook, Step::Rename, from);
  if (::rename(from.c_str(), to.c_str()) != 0)
    return Fail(error, ErrnoText("cannot replace", to, errno));
  return true;
}

void Remove(const fs::path& path, const SaveTransaction::StepHook& hook) {
  Announce(hook, Step::Remove, path);
  ::unlink(path.c_str());
}

// A journal names plain files of the folder only, so a damaged or planted one cannot reach
// outside it.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The section file names of a complete journal, or nothing.
std::optional<std::vector<std::string>> ReadJournal(const fs::path& path) {
  std::optional<std::string> text = files::ReadFile(path);
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  std::string line;
  if (!std::getline(lines, line) || line != kJournalHeader) return std::nullopt;
  std::vector<std::string> names;
  while (std::getline(lines, line)) {
    if (line == kJournalEnd) return names;
    if (!PlainName(line)) return std::nullopt;
    names.push_back(line);
  }
  return std::nullopt;
}

// Temporaries of commits that never reached their journal.
void RemoveTemporaries(const fs::path& folder, const SaveTransaction::StepHook& hook) {
  std::error_code ec;
  const std::string suffix = SaveTransaction::kTemporarySuffix;
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > suffix.size() && name.ends_with(suffix)) stale.push_back(entry.path());
  }
  for (const fs::path& path : stale)
    Remove(path, hook);
}

fs::path TemporaryOf(const fs::path& folder, const std::string& fileName) {
  return folder / (fileName + SaveTransaction::kTemporarySuffix);
}

}  // namespace

bool SaveTransaction::Commit(const fs::path& folder, const std::vector<Section>& sections,
                             std::string* error, const StepHook& hook) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Fail(error, "cannot create " + folder.string() + ": " + ec.message());
  // A commit interrupted earlier is finished first, so this one starts from a settled folder.
  if (!Recover(folder, error, hook)) return false;
  for (const Section& section : sections)
    if (!PlainName(section.fileName))
      return Fail(error, "not a plain file name: \"" + section.fileName + "\"");

  // 1. The new texts beside the old files.
  std::string journal = std::string(kJournalHeader) + "\n";
  for (const Section& section : sections) {
    const fs::path temporary = TemporaryOf(folder, section.fileName);
    std::string why;
    if (!WriteDurably(temporary, section.text, &why, hook)) {
      RemoveTemporaries(folder, hook);
      return Fail(error, (folder / section.fileName).string() + ": " + why);
    }
    journal += section.fileName + "\n";
  }
  journal += std::string(kJournalEnd) + "\n";

  // 2. The commit point: the journal under its own name.
  const fs::path journalPath = folder / kJournalName;
  const fs::path journalTemporary = TemporaryOf(folder, kJournalName);
  std::string why;
  if (!WriteDurably(journalTemporary, journal, &why, hook) ||
      !Rename(journalTemporary, journalPath, &why, hook)) {
    RemoveTemporaries(folder, hook);
    return Fail(error, journalPath.string() + ": " + why);
  }
  SyncFolder(folder, hook);

  // 3. The new files in place, then the journal gone.
  return Recover(folder, error, hook);
}

bool SaveTransaction::Recover(const fs::path& folder, std::string* error, const StepHook& hook) {
  std::error_code ec;
  const fs::path journalPath = folder / kJournalName;
  if (!fs::exists(journalPath, ec)) {
    RemoveTemporaries(folder, hook);
    return true;
  }
  std::optional<std::vector<std::string>> names = ReadJournal(journalPath);
  if (!names) {
    // Written whole before its rename, so only a damaged disk gets here: nothing of the commit
    // can be trusted, and the old files are kept.
    Remove(journalPath, hook);
    RemoveTemporaries(folder, hook);
    SyncFolder(folder, hook);
    return Fail(error, "the save journal " + journalPath.string() +
                           " is damaged; its unfinished save was dropped");
  }
  for (const std::string& name : *names) {
    const fs::path temporary = TemporaryOf(folder, name);
    // Missing: renamed already before the interruption.
    if (!fs::exists(temporary, ec)) continue;
    if (!Rename(temporary, folder / name, error, hook)) return false;
  }
  // The renames are made durable before the journal goes; its removal itself need not be (a
  // journal that comes back after a power cut is rolled forward again, finding nothing to do).
  SyncFolder(folder, hook);
  Remove(journalPath, hook);
  RemoveTemporaries(folder, hook);
  return true;
}

}  // namespace tintaro
