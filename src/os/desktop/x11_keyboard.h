// Small X11 services shared by the wizard's FLTK backend and the windows of
// the programs an installer carries: client messages to the window manager,
// giving a window the keyboard as a modal dialog takes it, and catching the
// errors of requests about windows that may be gone.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <string>

inline Atom AtomOf(const char* name) { return XInternAtom(fl_display, name, False); }

// While one lives, the X errors of the program's requests come here instead
// of to the installed handler: FLTK's prints each, and the desktop's (GTK's,
// once its file chooser was loaded) ends the program. Another program's
// window, or a page the window manager still lists, may be gone by the time
// its properties are read; Failed() tells whether a request since the trap
// was made failed.
class XErrorTrap {
 public:
  XErrorTrap() {
    XSync(fl_display, False);  // earlier requests' errors go where they went
    failed_ = false;
    old_ = XSetErrorHandler(Catch);
  }
  ~XErrorTrap() {
    XSync(fl_display, False);
    XSetErrorHandler(old_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  bool Failed() {
    XSync(fl_display, False);
    return failed_;
  }

 private:
  static int Catch(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }
  static inline bool failed_ = false;
  XErrorHandler old_;
};

// A client message about window w to the window manager (the root window).
inline void SendClientMessage(::Window w, const char* type, long a, long b) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = AtomOf(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = a;
  e.xclient.data.l[1] = b;
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(fl_display);
}

// A window manager owns the screen's WM_Sn selection.
inline bool WindowManagerRuns() {
  std::string selection = "WM_S" + std::to_string(fl_screen);
  return XGetSelectionOwner(fl_display, AtomOf(selection.c_str())) != None;
}

// Gives the window the X focus: asks the window manager where one runs,
// else sets it (the focus returns to the pointer's window when the window
// goes). False while the window is not on screen yet.
inline bool GiveKeyboard(Fl_Window* window) {
  if (!window->shown()) return false;
  ::Window xid = fl_xid(window);
  XErrorTrap trap;  // the window may be unmapped between the two requests
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(fl_display, xid, &attributes) || attributes.map_state != IsViewable) return false;
  if (WindowManagerRuns()) {
    SendClientMessage(xid, "_NET_ACTIVE_WINDOW", 1, static_cast<long>(fl_event_time));
  } else {
    XSetInputFocus(fl_display, xid, RevertToPointerRoot, CurrentTime);
  }
  return !trap.Failed();
}

// Shows nothing itself: waits (at most a second) until a window that was just
// shown is on the screen, then gives it the keyboard.
inline void GiveKeyboardOnceShown(Fl_Window* window) {
  for (int i = 0; i < 50 && !GiveKeyboard(window); ++i) Fl::wait(0.02);
}
