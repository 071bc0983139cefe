// Writes several save sections as one: after a crash at any point, either every section file holds
// its old content or every one its new content. Each section's new text goes to a temporary file
// beside it and is flushed; then a small journal listing those files is made durable (the commit
// point); then the temporaries are renamed over the section files and the journal is removed. A
// journal found at the next start is rolled forward, temporaries without one are thrown away. The
// section files keep their format. Used by the save manager; main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tintaro {

class SaveTransaction {
 public:
  // The file operations of a commit, in the order they happen.
  enum class Step { Write, Sync, Rename, Remove };
  // Called right before every file operation (tests end the process there to stand for a crash).
  using StepHook = std::function<void(Step step, const std::filesystem::path& path)>;

  struct Section {
    std::string fileName;  // a plain file name inside the folder, e.g. "game_manager.json"
    std::string text;
  };

  // The journal's name inside the save folder, and the suffix of the temporaries.
  static constexpr const char* kJournalName = "save.journal";
  static constexpr const char* kTemporarySuffix = ".new";

  // Writes every section. True when every file holds its new text. False with `error` (the file
  // concerned, then what went wrong) when a step
  // failed: before the commit point the old files stay and the temporaries are removed; after it
  // the journal stays and the next Recover (the next commit, or the next start) finishes it.
  static bool Commit(const std::filesystem::path& folder, const std::vector<Section>& sections,
                     std::string* error = nullptr, const StepHook& hook = {});

  // Finishes a commit that reached its journal, or throws away the temporaries of one that did
  // not. False with `error` when a journal could not be finished (it stays for the next try).
  static bool Recover(const std::filesystem::path& folder, std::string* error = nullptr,
                      const StepHook& hook = {});
};

}  // namespace tintaro
