// Small X11 services shared by the wizard's FLTK backend and the windows of
// the programs an installer carries: client messages to the window manager,
// and giving a window the keyboard as a modal dialog takes it.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <string>

inline Atom AtomOf(const char* name) { return XInternAtom(fl_display, name, False); }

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
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(fl_display, xid, &attributes) || attributes.map_state != IsViewable) return false;
  if (WindowManagerRuns()) {
    SendClientMessage(xid, "_NET_ACTIVE_WINDOW", 1, static_cast<long>(fl_event_time));
  } else {
    XSetInputFocus(fl_display, xid, RevertToPointerRoot, CurrentTime);
    XFlush(fl_display);
  }
  return true;
}

// Shows nothing itself: waits (at most a second) until a window that was just
// shown is on the screen, then gives it the keyboard.
inline void GiveKeyboardOnceShown(Fl_Window* window) {
  for (int i = 0; i < 50 && !GiveKeyboard(window); ++i) Fl::wait(0.02);
}
