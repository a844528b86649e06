// The movie, played inside the screensaver's window.
//
// The window is the host's (-window-id, XSCREENSAVER_WINDOW), the screen's
// root (--root), or a full-screen window of the saver's own (-s). It is
// filled black, and the projector runs through its runner (runner.h). Its
// window is then found and embedded: for wine, a virtual desktop of the
// window's size, named for this run, is reparented into the window before it
// is ever shown on the screen; for any other runner, the top-level windows of
// the processes the saver started (by _NET_WM_PID) are reparented and sized
// to the window. When the movie ends it starts again. SIGTERM, SIGINT or
// SIGHUP end the movie and every process it started.
//
// Input: when the record's interactive flag is off, the movie gets none (an
// input-only window covers it), and in full-screen mode a key, a click or a
// mouse move of more than a few pixels ends the saver. When it is on, the
// movie has the keyboard focus; a host ends the saver its own way, and in
// full-screen mode the saver ends when the user ends the movie.
#pragma once

#include <cstdint>
#include <string>

struct PlayRequest {
  const uint8_t* Record = nullptr;  // the saver record (after its tag)
  std::string Folder;               // the saver's folder, where the projector is
  unsigned long Window = 0;         // the host's window; 0 = see Root
  bool Root = false;                // no window given: the root window (else full screen, own window)
  std::string Display;
};

// Plays until the saver is ended; the exit status (0 ended as asked, 1 the
// movie could not be played: the reason is on standard error).
int PlayMovie(const PlayRequest& request);
