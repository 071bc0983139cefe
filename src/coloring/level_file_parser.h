// Reads a level file's bytes into a LevelFileData, exactly to the layout of level_file_format.h.
// Every count is checked against the bytes that remain before anything is read or allocated, so a
// truncated or damaged file fails at once with the byte offset where it went wrong. Any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "coloring/level_file_data.h"

namespace tintaro {

// A level file that cannot be read: what was expected, and the byte offset where it was.
class LevelFileFormatError : public std::runtime_error {
 public:
  LevelFileFormatError(std::size_t offset, const std::string& what)
      : std::runtime_error(what), offset_(offset) {}
  std::size_t Offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// Parses the whole file; throws LevelFileFormatError when the bytes end before a value that the
// counts announce. Values are not checked against the picture or the palette. The level keeps a
// share of `bytes` and reads its regions' runs in place from them.
LevelFileData ParseLevelFileContents(std::shared_ptr<const std::string> bytes);
// The same on a copy of `bytes`.
LevelFileData ParseLevelFileContents(std::string_view bytes);

// The same without throwing: the data, or nothing and the error.
struct LevelFileParseResult {
  std::optional<LevelFileData> data;
  std::size_t errorOffset = 0;
  std::string error;
};
LevelFileParseResult TryParseLevelFile(std::shared_ptr<const std::string> bytes);
LevelFileParseResult TryParseLevelFile(std::string_view bytes);

}  // namespace tintaro
