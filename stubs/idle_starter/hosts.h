// The screensaver hosts that run the user's Lumivert screensavers themselves:
// where one runs, the starter steps aside, so the screensaver never starts
// twice.
//   xscreensaver       its daemon's window on the X display (the
//                      _SCREENSAVER_VERSION property that xscreensaver-command
//                      finds it by); it has the screensaver when
//                      ~/.xscreensaver lists it
//   mate-screensaver   org.mate.ScreenSaver on the session bus
//   xfce4-screensaver  org.xfce.ScreenSaver on the session bus
//   (both list the screensaver by its desktop entry)
#pragma once

// The X display, as Xlib declares it (its header's macros stay out of here).
typedef struct _XDisplay Display;
#include <string>

#include "stubs/idle_starter/bus.h"

struct RunningHost {
  std::string Name;      // "" when none runs
  bool HasSaver = false; // it lists the screensaver that is to play
};

// `saver` is the screensaver program that is to play; `bus` may be null.
RunningHost FindRunningHost(Display* x, SessionBus* bus, const std::string& saver);

// Whether xscreensaver's settings text lists the program in its programs.
bool XScreenSaverListsProgram(const std::string& settings_text, const std::string& program);
