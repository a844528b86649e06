/*
 * Turns the arguments and the host's window variable into one SaverCommand. A single pass strips
 * the dashes from each argument, splits off an inline value and records modes, window and display;
 * a mistake ends it at once with a refusal that carries the reason. The steps after the loop
 * depend on its flags: they bring in the variable, choose a mode if none was given, and clear the
 * window or root setting where the final mode has no use for it.
 */
#include "programs/screensaver/linux/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char* const SaverUsage =
    "[-c | -p | -s | --root | -window-id ID] [host options]\n"
    "  -c             the settings window\n"
    "  -p             the preview picture (in -window-id ID, or a window of its own)\n"
    "  -s             the screensaver, full screen\n"
    "  --root         the screensaver in the host's window ($XSCREENSAVER_WINDOW) or on the root window\n"
    "  -window-id ID  the screensaver in window ID (decimal or 0x hexadecimal)\n"
    "  -display NAME  the X display to use\n"
    "  --help, --version\n"
    "Other options of screensaver hosts (-fps, -install, -visual V, ...) are accepted and ignored.\n";

namespace {

// Option names compared without the one or two leading dashes.
std::string Bare(const char* arg) {
  // A word without a dash gives an empty name, which matches no option and so is refused as
  // unknown.
  if (arg[0] != '-') return "";
  return arg[1] == '-' ? arg + 2 : arg + 1;
}

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

}  // namespace

// The id is written only on success; a refused text leaves the caller's value as it was.
int ParseWindowId(const char* text, unsigned long* id) {
  // strtoull itself would accept a leading space or sign, so these are turned down first.
  if (text == nullptr || text[0] == '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ') return 0;
  // The base is always explicit, so a leading zero does not mean octal: "010" is 10, and "0x1A" is
  // 26.
  int base = (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 16 : 10;
  const char* digits = base == 16 ? text + 2 : text;
  if (digits[0] == '\0') return 0;
  // strtoull sets errno on overflow but does not clear it on success, so an old error would look
  // like a new one.
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(digits, &end, base);
  // X resource ids are 29 bits.
  if (errno != 0 || *end != '\0' || value == 0 || value > 0x1FFFFFFFull) return 0;
  *id = static_cast<unsigned long>(value);
  return 1;
}

SaverCommand ParseSaverCommand(int argc, const char* const* argv, const char* window_variable) {
  SaverCommand c;
  bool mode_given = false;
  bool window_given = false;
  // Starts from a fresh command, so that no window, display or mode read earlier goes out with the
  // refusal.
  auto refuse = [&c](const std::string& why) {
    c = SaverCommand();
    c.Mode = SaverMode::Refused;
    c.Problem = why;
    return c;
  };
  auto set_mode = [&](SaverMode mode) {
    // The same mode twice is accepted, two different ones are not. The flag is needed because
    // c.Mode already holds Settings by default, which must not clash with a first -s.
    if (mode_given && c.Mode != mode) return false;
    c.Mode = mode;
    mode_given = true;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    std::string name = Bare(arg);
    std::string value;
    bool inline_value = false;
    size_t equals = name.find('=');
    // Only the two-dash form takes an inline value: "--window-id=0x1A" splits into name and value,
    // while "-window-id=5" stays whole and is refused as unknown.
    if (arg[0] == '-' && arg[1] == '-' && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      inline_value = true;
    }
    // The value of an option that takes one: after '=' or the next argument.
    auto take_value = [&](std::string* out) {
      if (inline_value) {
        *out = value;
        return true;
      }
      // The next argument is used up whatever it looks like: "-display -s" takes "-s" as the
      // display name.
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (name == "c" || name == "p" || name == "s") {
      SaverMode mode = name == "c" ? SaverMode::Settings : name == "p" ? SaverMode::Preview : SaverMode::FullScreen;
      if (!set_mode(mode)) return refuse(std::string("the options ") + arg + " and another mode were both given");
    } else if (name == "root") {
      c.Root = true;
    } else if (name == "window-id") {
      std::string id;
      if (!take_value(&id)) return refuse(std::string(arg) + " needs a window id");
      if (!ParseWindowId(id.c_str(), &c.Window)) return refuse("\"" + id + "\" is not a window id");
      window_given = true;
    } else if (name == "display") {
      if (!take_value(&c.Display)) return refuse(std::string(arg) + " needs a display name");
    } else if (OneOf(name, {"visual", "geometry"})) {
      // The value is taken only to step over it; left in place, the V of "-visual V" would be
      // refused as an unknown option.
      std::string ignored;
      if (!take_value(&ignored)) return refuse(std::string(arg) + " needs a value");
    } else if (OneOf(name, {"fps", "no-fps", "install", "noinstall", "mono", "pair", "window", "sync",
                            "nosync"})) {
      // Host options a hack may ignore.
    } else if (name == "help" || name == "h") {
      // Ends the pass at once: later arguments are not checked, but a mistake before this one has
      // already been refused.
      c.Mode = SaverMode::Help;
      return c;
    } else if (name == "version") {
      c.Mode = SaverMode::Version;
      return c;
    } else {
      return refuse(std::string("unknown option ") + arg);
    }
  }
  // A window named by the host, when the command line named none.
  if (!window_given && window_variable != nullptr && window_variable[0] != '\0') {
    // Checked whatever the mode, so an invalid variable is refused even with -s; a -window-id on
    // the command line keeps it from being read.
    if (!ParseWindowId(window_variable, &c.Window)) {
      return refuse(std::string("XSCREENSAVER_WINDOW=") + window_variable + " is not a window id");
    }
    window_given = true;
  }
  if (!mode_given) {
    // An explicit mode stands even when a window is given, so -p with -window-id stays a preview.
    c.Mode = (c.Root || window_given) ? SaverMode::InWindow : SaverMode::Settings;
  }
  // From here on, Root is left true only for InWindow without a window. "--root" with
  // XSCREENSAVER_WINDOW=0x1A ends as window 26 and Root false.
  if (c.Mode == SaverMode::FullScreen) c.Window = 0;
  if (c.Mode != SaverMode::InWindow) c.Root = false;
  if (c.Mode == SaverMode::InWindow && c.Window != 0) c.Root = false;
  return c;
}
