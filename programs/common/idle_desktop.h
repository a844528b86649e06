// The desktop session as the idle starter and the screensaver's settings
// window see it: which desktop it is, and after how long it blanks the
// screen by itself, so that the movie can play before that.
#pragma once

// The X display, as Xlib declares it (its header's macros stay out of here).
typedef struct _XDisplay Display;
#include <string>

enum class DesktopFamily {
  Gnome,  // GNOME (and Unity, Budgie, Pantheon, which use its settings)
  Kde,    // KDE Plasma
  Mate,   // MATE, whose mate-screensaver blanks after the session's idle delay
  Other,  // any other desktop or a bare window manager
};

struct DesktopSession {
  DesktopFamily Family = DesktopFamily::Other;
  bool Wayland = false;  // a Wayland session (its X11 programs come through XWayland)
  std::string Names;     // XDG_CURRENT_DESKTOP as it is
};

// From XDG_CURRENT_DESKTOP (a colon-separated list), XDG_SESSION_TYPE and
// WAYLAND_DISPLAY (null: unset).
DesktopSession SessionFrom(const char* current_desktop, const char* session_type, const char* wayland_display);
DesktopSession CurrentSession();

// Whether the list in XDG_CURRENT_DESKTOP names this desktop (case ignored).
bool NamesDesktop(const std::string& names, const char* desktop);

struct BlankDelay {
  int Seconds = 0;   // 0: the desktop never blanks, or it could not be told
  std::string From;  // where the figure comes from, as the user would look it up
};

// GNOME: org.gnome.desktop.session idle-delay (gsettings); KDE: the screen
// locker's Timeout; MATE: org.mate.session idle-delay (minutes); any other
// session: the X server's screen-saver timeout (`xset s`) on `x` when a
// display is given.
BlankDelay DesktopBlankDelay(const DesktopSession& session, Display* x);

// An unsigned value as `gsettings get` prints it ("uint32 300"); *known
// false (and 0) for anything else.
int GsettingsUnsigned(const std::string& printed, bool* known);

// A little under the blank delay, so that the movie plays before the screen
// blanks or locks: a tenth of it earlier, at least a second and at most a
// minute; ten minutes when the desktop never blanks.
int DefaultIdleDelay(int blank_seconds);

// "4 min 30 s", "45 s", "1 h 5 min".
std::string DurationText(int seconds);
