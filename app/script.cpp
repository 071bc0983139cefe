/*
 * Turns script text into a list of checked commands. One table gives each command's name, argument
 * kinds and usage text; ParseScript checks lines against it, then applies the range rules the
 * table cannot express. Arguments stay as text, and Number and Integer convert them again when a
 * command is played.
 */
#include "script.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace tintaro::app {
namespace {

// Word accepts any text without spaces; the other two must parse in full.
enum class Arg { Number, Integer, Word };

// The number of args is exact, with no optional ones. The usage text serves both error messages
// and the help.
struct Syntax {
  const char* name;
  std::vector<Arg> args;
  const char* usage;
};

// Built once, on the first call. A new command needs an entry here, and a rule in ParseScript if
// its values are limited.
const std::vector<Syntax>& Commands() {
  using A = Arg;
  static const std::vector<Syntax> commands = {
      {"wait", {A::Number}, "wait SECONDS"},
      {"frames", {A::Integer}, "frames N"},
      {"tap", {A::Number, A::Number}, "tap X Y"},
      {"press", {A::Integer, A::Number, A::Number}, "press ID X Y"},
      {"move", {A::Integer, A::Number, A::Number}, "move ID X Y"},
      {"release", {A::Integer, A::Number, A::Number}, "release ID X Y"},
      {"drag", {A::Number, A::Number, A::Number, A::Number, A::Number}, "drag X1 Y1 X2 Y2 SECONDS"},
      {"pinch",
       {A::Number, A::Number, A::Number, A::Number, A::Number},
       "pinch CX CY D1 D2 SECONDS"},
      {"key", {A::Word}, "key NAME"},
      {"click", {A::Word}, "click NAME"},
      {"type", {A::Word}, "type TEXT (into the focused text field)"},
      {"click-if-shown", {A::Word}, "click-if-shown NAME (nothing when it is not shown)"},
      {"level", {A::Integer, A::Integer}, "level CATEGORY LEVEL"},
      {"wait-loaded", {A::Number}, "wait-loaded SECONDS"},
      {"wait-idle", {A::Number}, "wait-idle SECONDS (until no thumbnail or picture is loading)"},
      {"wait-checked",
       {A::Number},
       "wait-checked SECONDS (until the connection monitor ends a check begun after this)"},
      {"tap-pixel", {A::Integer, A::Integer}, "tap-pixel PX PY"},
      {"select-color", {A::Integer}, "select-color INDEX"},
      {"screenshot", {A::Word}, "screenshot FILE"},
      {"dump", {A::Word}, "dump FILE"},
      {"replay-export",
       {A::Word},
       "replay-export FILE (the open picture's time-lapse, animated WebP)"},
      {"import", {A::Word}, "import FILE (makes a picture of your own, as the Create card does)"},
      {"wait-import",
       {A::Number},
       "wait-import SECONDS (until the picture is made, refused or cancelled)"},
      {"list-names", {}, "list-names (prints the names click accepts now)"},
      {"resize", {A::Integer, A::Integer}, "resize WIDTH HEIGHT"},
      {"gpu-reset",
       {A::Word},
       "gpu-reset targets|device (as a GPU losing its pictures: the next frames make them again)"},
      {"pause", {}, "pause"},
      {"resume", {}, "resume"},
      {"quit", {}, "quit"},
  };
  return commands;
}

// The whole text must be used up, so "1.5s" fails. The finite test is needed because from_chars
// accepts "inf" and "nan".
bool ParseDouble(std::string_view text, double& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// "3.0" fails because ".0" is left over, and a value too large for int fails too.
bool ParseInt(std::string_view text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The parse result is ignored because ParseScript has checked the text already; in a command made
// by hand, "abc" gives 0. An index past the arguments throws.
double ScriptCommand::Number(std::size_t index) const {
  double value = 0;
  ParseDouble(args.at(index), value);
  return value;
}

// Meant for Integer arguments: on "2.5" it would stop at the point and return 2.
int ScriptCommand::Integer(std::size_t index) const {
  int value = 0;
  ParseInt(args.at(index), value);
  return value;
}

// Stops at the first bad line and returns nothing, even if earlier lines were good. A script with
// only blanks and comments is valid and has no commands. The error pointer may be null.
std::optional<Script> ParseScript(std::string_view text, std::string* error) {
  Script script;
  int lineNumber = 0;
  auto fail = [&](const std::string& reason) -> std::optional<Script> {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
    return std::nullopt;
  };
  std::size_t start = 0;
  // Equality lets empty text, or the empty line after a final newline, pass through once and end
  // the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    // A '#' cuts the line even inside a word, so "type a#b" types "a". There is no quoting either:
    // a file name with a space counts as two arguments.
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    ScriptCommand command;
    command.line = lineNumber;
    if (!(words >> command.name)) {
      if (end == text.size()) break;
      continue;
    }
    for (std::string word; words >> word;)
      command.args.push_back(word);

    const Syntax* syntax = nullptr;
    for (const Syntax& s : Commands())
      if (command.name == s.name) syntax = &s;
    if (!syntax) return fail("unknown command \"" + command.name + "\"");
    if (command.args.size() != syntax->args.size())
      return fail(std::string("expected \"") + syntax->usage + "\"");
    for (std::size_t i = 0; i < command.args.size(); ++i) {
      // These values are thrown away; only whether they parse matters here.
      double number;
      int integer;
      if (syntax->args[i] == Arg::Number && !ParseDouble(command.args[i], number))
        return fail("\"" + command.args[i] + "\" is not a number (" + syntax->usage + ")");
      if (syntax->args[i] == Arg::Integer && !ParseInt(command.args[i], integer))
        return fail("\"" + command.args[i] + "\" is not a whole number (" + syntax->usage + ")");
    }
    // Each of these commands takes its duration last, so one test serves them all: for drag it
    // reads the fifth argument. Zero is allowed. A new timed command must be added to this list.
    if ((command.name == "wait" || command.name == "drag" || command.name == "pinch" ||
         command.name == "wait-loaded" || command.name == "wait-idle" ||
         command.name == "wait-import" || command.name == "wait-checked") &&
        command.Number(command.args.size() - 1) < 0)
      return fail("a duration cannot be negative");
    if (command.name == "gpu-reset" && command.args[0] != "targets" && command.args[0] != "device")
      return fail("gpu-reset takes targets or device");
    if (command.name == "frames" && command.Integer(0) < 0)
      return fail("a frame count cannot be negative");
    if (command.name == "resize" && (command.Integer(0) < 64 || command.Integer(1) < 64 ||
                                     command.Integer(0) > 8192 || command.Integer(1) > 8192))
      return fail("a window size is 64 to 8192 pixels each way");
    script.commands.push_back(std::move(command));
    if (end == text.size()) break;
  }
  return script;
}

std::string ScriptHelp() {
  std::string help;
  for (const Syntax& s : Commands())
    help += std::string("  ") + s.usage + "\n";
  return help;
}

}  // namespace tintaro::app
