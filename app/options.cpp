/*
 * Turns the program's arguments into an Options value in one pass from left to right, then checks
 * the options that depend on one another. The first problem ends parsing with a one-line reason
 * and no options, so the caller gets no half-filled result. The dependent checks wait for the end
 * of the loop, which lets --script stand before or after --headless. The help text is a separate
 * list that has to be kept in step with the option chain by hand; only the script commands come
 * from ScriptHelp().
 */
#include "options.h"

#include <charconv>

#include "script.h"

namespace tintaro::app {
namespace {

// Both numbers must use up their whole side of the first 'x': "540x960" gives 540 and 960, while
// "540x", "540x960px" and "540x960x2" fail. The range test comes last, so "32x960" is read and
// then refused. The outputs may already be written when this returns false; ParseOptions drops its
// options in that case.
bool ParseSize(const std::string& text, int& width, int& height) {
  std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  auto [wEnd, wError] = std::from_chars(begin, begin + x, width);
  auto [hEnd, hError] = std::from_chars(begin + x + 1, begin + text.size(), height);
  return wError == std::errc() && hError == std::errc() && wEnd == begin + x &&
         hEnd == begin + text.size() && width >= 64 && height >= 64 && width <= 8192 &&
         height <= 8192;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options options;
  // Lets a branch report and leave in one statement; `error` may be null when the caller wants no
  // reason.
  auto fail = [&](const std::string& reason) -> std::optional<Options> {
    if (error) *error = reason;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the following argument as the option's value and moves the loop past it, so it is not
    // read as an option itself. It returns false at the end of the list. `arg` still refers to the
    // option's own name afterwards.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--data-dir") {
      if (!value(options.dataDir) || options.dataDir.empty()) return fail("--data-dir needs DIR");
    } else if (arg == "--content") {
      if (!value(options.content) || options.content.empty())
        return fail("--content needs DIR or URL");
    } else if (arg == "--catalogue") {
      if (!value(options.catalogue) || options.catalogue.empty())
        return fail("--catalogue needs FILE");
    } else if (arg == "--list-names") {
      options.listNames = true;
    } else if (arg == "--accelerated") {
      options.accelerated = true;
    } else if (arg == "--whole-frames") {
      options.wholeFrames = true;
    } else if (arg == "--pictures-dir") {
      if (!value(options.picturesDir) || options.picturesDir.empty())
        return fail("--pictures-dir needs DIR");
    } else if (arg == "--backend") {
      // rfind with position 0 tests the start of the text only, so this one check accepts both
      // http and https and also refuses an empty value.
      if (!value(options.backend) || options.backend.rfind("http", 0) != 0)
        return fail("--backend needs an http(s) address, e.g. http://127.0.0.1:8640");
    } else if (arg == "--import") {
      if (!value(options.importFile) || options.importFile.empty())
        return fail("--import needs FILE (a PNG, JPEG or SVG picture)");
    } else if (arg == "--native-login") {
      if (!value(options.nativeLogin) || options.nativeLogin.empty())
        return fail("--native-login needs FILE");
    } else if (arg == "--loading-seconds") {
      std::string text;
      // The starting value of -1 lies outside the accepted range. A number too large for a double,
      // such as 1e999, is consumed to its end but leaves `seconds` unchanged, so the range check
      // below still refuses it.
      double seconds = -1;
      const bool read = value(text) && !text.empty() &&
                        std::from_chars(text.data(), text.data() + text.size(), seconds).ptr ==
                            text.data() + text.size();
      // Written as a negated range so that "nan", which from_chars can read, fails too: its
      // comparisons are false. Refusing negatives also keeps the default of -1 free to mean that
      // no time was given.
      if (!read || !(seconds >= 0 && seconds <= 600))
        return fail("--loading-seconds needs a number of seconds from 0 to 600");
      options.loadingSeconds = static_cast<float>(seconds);
    } else if (arg == "--add-shortcut") {
      options.addShortcut = true;
    } else if (arg == "--script") {
      if (!value(options.script) || options.script.empty())
        return fail("--script needs FILE (or - for standard input)");
    } else if (arg == "--size") {
      std::string size;
      if (!value(size) || !ParseSize(size, options.width, options.height))
        return fail("--size needs WxH, e.g. 540x960 (64 to 8192 pixels each)");
    } else {
      return fail("unknown option \"" + arg + "\" (see --help)");
    }
  }
  // From here on the options are checked together, after the last argument was read. A windowed
  // run refuses the options that only a scripted run uses.
  if (!options.script.empty() && !options.headless)
    return fail("--script runs only with --headless");
  if (options.listNames && !options.headless) return fail("--list-names runs only with --headless");
  if (!options.nativeLogin.empty() && !options.headless)
    return fail("--native-login runs only with --headless");
  if (options.accelerated && !options.headless)
    return fail("--accelerated runs only with --headless");
  // --help lifts this demand, so "--headless --help" parses without a script.
  if (options.headless && options.script.empty() && !options.help)
    return fail("--headless needs --script FILE (or - for standard input)");
  return options;
}

// A new branch in ParseOptions needs its line here as well, since nothing ties the two together.
std::string Usage() {
  return "Usage: tintaro [options]\n"
         "Opens the game in a window.\n\n"
         "Options:\n"
         "  --data-dir DIR      keep saves and exports in DIR (default: ~/.local/share/tintaro)\n"
         "  --content DIR|URL   load level content from a folder or an HTTP(S) address\n"
         "  --catalogue FILE    the game catalogue (default: beside the content, or the built "
         "one)\n"
         "  --pictures-dir DIR  save pictures to the gallery folder in DIR (default: your "
         "Pictures)\n"
         "  --backend URL       the game backend's address (default: app/assets/backend.json)\n"
         "  --size WxH          window size in pixels (default 540x960)\n"
         "  --import FILE       make a picture of your own from a PNG, JPEG or SVG file (it joins "
         "My Works)\n"
         "  --loading-seconds S the start-up loading overlay's time (default 15; 0 skips it)\n"
         "  --add-shortcut      add Tintaro to your app menu (a launcher entry in\n"
         "                      $XDG_DATA_HOME/applications) and end\n"
         "  --headless          run without a window at 60 frames per second\n"
         "  --accelerated       with --headless: draw with the GL renderer (offscreen driver)\n"
         "  --whole-frames      draw every frame and mesh whole, not only what changed or shows\n"
         "                      (comparisons)\n"
         "  --script FILE       with --headless: play the commands of FILE (- for standard input)\n"
         "  --native-login FILE with --headless: answer social sign-ins with the login result "
         "in FILE\n"
         "  --list-names        with --headless: print the names `click` accepts when the "
         "script ends\n"
         "  --help              show this text\n\n"
         "Script commands (one per line, # starts a comment; X Y are pixels from the top-left):\n" +
         ScriptHelp();
}

}  // namespace tintaro::app
