// The idle starter: one per user and display, started by the autostart entry
// the installers write. It watches the session's idle time (idle_watch.h) and,
// after the delay the user chose (else a little under the desktop's own blank
// delay), starts the chosen Lumivert screensaver full screen (`-s`), unless a
// screensaver host runs that plays it itself (hosts.h), or an application
// keeps the session from going idle (inhibitors.h). The screensaver ends on
// input as it always does; under Wayland, where its window gets no keyboard,
// the starter ends it when the desktop says the user is back. It waits for
// the user to come back before it starts one again.
//
// Its settings and the list of screensavers it serves are the file of
// programs/common/idle_settings.h, read again whenever it changes; when the
// file goes (the last screensaver was uninstalled) the starter ends.
#pragma once

// Runs until SIGTERM, SIGINT or SIGHUP, the display goes, `--stop`, or the
// settings file goes. The exit status: 0, or 1 with the reason on standard
// error when it cannot watch anything.
int RunIdleStarter();

// What the starter sees and would do, on standard output; 0, or 1 when
// the output cannot be written.
int PrintIdleStarterStatus();

// Ends the starter that runs on this display; 0 when one was told to end or
// none runs, 1 without a display.
int StopIdleStarter();
