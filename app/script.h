// The headless driver's script language: one command per line, '#' starts a comment. Parsing
// checks every command's name and arguments up front, so a script fails before it plays.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintaro::app {

struct ScriptCommand {
  int line = 0;  // 1-based line in the script
  std::string name;
  std::vector<std::string> args;

  double Number(std::size_t index) const;
  int Integer(std::size_t index) const;
};

struct Script {
  std::vector<ScriptCommand> commands;
};

// The script, or nothing with "line N: reason" in `error`.
std::optional<Script> ParseScript(std::string_view text, std::string* error);

// The command names the language knows, with their argument lists, for --help.
std::string ScriptHelp();

}  // namespace tintaro::app
