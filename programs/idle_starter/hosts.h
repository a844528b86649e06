// The screensaver hosts that can run the user's Lumivert screensavers
// themselves: where one runs and has the screensaver, the starter steps
// aside, so the screensaver never starts twice; where one runs without it,
// the starter plays it before the host blanks, as on a desktop without one.
//   xscreensaver       its daemon's window on the X display (the
//                      _SCREENSAVER_VERSION property that xscreensaver-command
//                      finds it by); it has the screensaver when
//                      ~/.xscreensaver lists it
//   mate-screensaver   org.mate.ScreenSaver on the session bus
//   xfce4-screensaver  org.xfce.ScreenSaver on the session bus
//   (both run only the system's screensaver entries: they have the
//   screensaver when one of those starts its program)
#pragma once

// The X display, as Xlib declares it (its header's macros stay out of here).
typedef struct _XDisplay Display;
#include <string>

#include "programs/idle_starter/bus.h"

struct RunningHost {
  std::string Name;      // "" when none runs
  bool HasSaver = false; // it lists the screensaver that is to play
};

// `saver` is the screensaver program that is to play; `bus` may be null.
RunningHost FindRunningHost(Display* x, SessionBus* bus, const std::string& saver);

// Whether xscreensaver's settings text lists the program in its programs.
bool XScreenSaverListsProgram(const std::string& settings_text, const std::string& program);
