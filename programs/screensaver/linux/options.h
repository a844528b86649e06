// The screensaver's command line: its own modes (-c settings, -p preview,
// -s full screen) and the conventions of the screensaver hosts, which start a
// hack with --root or -window-id ID, or name the window in the
// XSCREENSAVER_WINDOW variable, and add options of their own that a hack may
// ignore.
#pragma once

#include <string>

enum class SaverMode {
  Settings,    // -c, and a bare command line with no window to draw into
  Preview,     // -p: the preview picture, in the given window or one of its own
  FullScreen,  // -s: the movie, full screen on a window of its own
  InWindow,    // --root, -window-id, XSCREENSAVER_WINDOW: the movie in the host's window
  Help,
  Version,
  Refused,  // Problem says why
};

struct SaverCommand {
  SaverMode Mode = SaverMode::Settings;
  unsigned long Window = 0;  // the window to draw into; 0 = none given
  bool Root = false;         // --root with no window named: the screen's root window
  std::string Display;       // -display NAME; empty = $DISPLAY
  std::string Problem;
};

// window_variable: XSCREENSAVER_WINDOW (null when unset).
SaverCommand ParseSaverCommand(int argc, const char* const* argv, const char* window_variable);

// A window id as the hosts write it: decimal, or hexadecimal after 0x.
// 1 with the id, 0 for anything else (empty, trailing characters, zero, too
// large).
int ParseWindowId(const char* text, unsigned long* id);

// The usage text, after "Usage: PROGRAM ".
extern const char* const SaverUsage;
