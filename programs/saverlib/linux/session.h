// What every window of the screensaver needs: the X display, opened so that
// an X error about a window that has just gone is not fatal and a lost
// connection still ends the movie's processes, and the signals by which a
// host ends a hack (SIGTERM, SIGINT, SIGHUP), delivered through a pipe that
// the frame's loop (frame.h) waits on beside the display.
#pragma once

#include <X11/Xlib.h>
#include <string>

// The display (name empty: $DISPLAY), or null.
Display* OpenSaverDisplay(const std::string& name);

// Installs the handlers once; returns the pipe's reading end.
int SaverSignalPipe();

struct SaverSignals {
  bool End = false;    // SIGTERM, SIGINT or SIGHUP arrived
  bool Child = false;  // SIGCHLD arrived
};
// Takes what arrived since the last call (without waiting).
SaverSignals TakeSaverSignals();

// Waits until the display has an event, a signal arrives, or timeout_ms pass
// (-1: no limit).
void WaitForDisplayOrSignal(Display* display, int timeout_ms);

// Seconds since an arbitrary start, steadily increasing.
double SaverClock();
