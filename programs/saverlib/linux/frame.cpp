/*
 * Runs one screensaver mode from opening the X display to closing it. Run has OpenTarget choose or
 * make the window, then calls the mode's Start, the loop and the mode's Stop, in that order; a
 * toolkit's mode skips OpenTarget and goes through ToolkitLoop. Window, size, ending flag and exit
 * status are kept in the Frame, where the callbacks read them and change the last two by End and
 * SetStatus. Because a callback may end the run, the loops look at the flag again after the calls
 * they make.
 */
#include "programs/saverlib/linux/frame.h"

#include <X11/Xutil.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "os/desktop/display_scale.h"
#include "programs/saverlib/linux/session.h"

namespace {

constexpr long FrameEvents = ExposureMask | StructureNotifyMask;

void SetNames(Display* d, Window w, const std::string& title) {
  XStoreName(d, w, title.c_str());
  XClassHint hint = {const_cast<char*>("lumivert"), const_cast<char*>("Lumivert")};
  XSetClassHint(d, w, &hint);
}

}  // namespace

bool Frame::OpenTarget(const FrameRequest& request) {
  root_ = DefaultRootWindow(display_);
  int screen = DefaultScreen(display_);
  if (request.Window != 0) {
    kind_ = FrameTarget::Host;
    target_ = request.Window;
  } else if (request.Root) {
    kind_ = FrameTarget::Root;
    target_ = root_;
  } else if (request.FullScreen) {
    kind_ = FrameTarget::FullScreen;
    XSetWindowAttributes a = {};
    // The window manager neither places nor decorates such a window, so it can cover the whole
    // screen.
    a.override_redirect = True;
    a.background_pixel = BlackPixel(display_, screen);
    a.event_mask = FrameEvents | request.OwnEvents;
    target_ = XCreateWindow(display_, root_, 0, 0, static_cast<unsigned>(DisplayWidth(display_, screen)),
                            static_cast<unsigned>(DisplayHeight(display_, screen)), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    SetNames(display_, target_, request.Title);
    XMapRaised(display_, target_);
  } else {
    kind_ = FrameTarget::Small;
    // At the desktop's scale, as the screensaver's other windows.
    double scale = ui::DisplayScale(std::getenv("LUMIVERT_SCALE"), std::getenv("GDK_SCALE"),
                                    XResourceManagerString(display_));
    // A request of 400 at scale 1.5 makes a window 600 wide.
    auto w = static_cast<unsigned>(std::lround(request.Width * scale));
    auto h = static_cast<unsigned>(std::lround(request.Height * scale));
    target_ = XCreateSimpleWindow(display_, root_, 0, 0, w, h, 0, BlackPixel(display_, screen),
                                  BlackPixel(display_, screen));
    SetNames(display_, target_, request.Title);
    // With this protocol the window manager sends a ClientMessage when the user closes the window,
    // which Loop looks for, instead of cutting the connection.
    close_request_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, target_, &close_request_, 1);
    // Selected before mapping, or the first Expose could be missed.
    XSelectInput(display_, target_, FrameEvents | request.OwnEvents);
    XMapWindow(display_, target_);
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, target_, &a)) {
    target_ = 0;
    return false;
  }
  width_ = a.width;
  height_ = a.height;
  if (!OwnWindow()) {
    // XSelectInput replaces this client's whole mask on the window, so the events it already had
    // selected are kept in it.
    XSelectInput(display_, target_, a.your_event_mask | FrameEvents | request.HostEvents);
    // Up to 40 waits of 50 ms, 2 seconds in all; after that the mode starts with whatever size
    // there is.
    for (int tries = 0; request.AwaitHostSize && tries < 40 && (width_ <= 1 || height_ <= 1); ++tries) {
      usleep(50000);
      if (!XGetWindowAttributes(display_, target_, &a)) return false;
      width_ = a.width;
      height_ = a.height;
    }
  }
  return true;
}

int Frame::Run(const FrameRequest& request, FrameMode& mode) {
  SaverSignalPipe();
  // A toolkit may end the process when it cannot open the display: it is
  // asked first.
  display_ = request.Toolkit ? XOpenDisplay(request.Display.empty() ? nullptr : request.Display.c_str())
                             : OpenSaverDisplay(request.Display);
  if (display_ == nullptr) {
    std::string name = request.Display.empty() ? "$DISPLAY" : request.Display;
    std::string why = !request.NoDisplay.empty() ? request.NoDisplay
                                                 : request.Who + " needs a display, and " + name + " cannot be opened";
    std::fprintf(stderr, "screensaver: %s\n", why.c_str());
    return 1;
  }
  if (request.Toolkit) {
    // This connection only showed that the display can be opened; the toolkit makes its own.
    XCloseDisplay(display_);
    display_ = nullptr;
    kind_ = FrameTarget::Toolkit;
    target_ = request.Window;
    if (mode.Start(*this)) ToolkitLoop(mode);
    // Runs even when Start returned false, as it does below, so a mode's Stop must cope with a
    // start that did not finish.
    mode.Stop(*this);
    return status_;
  }
  if (!OpenTarget(request)) {
    std::fprintf(stderr, "screensaver: the window 0x%lx does not exist\n", request.Window);
    XCloseDisplay(display_);
    return 1;
  }
  if (mode.Start(*this)) {
    XFlush(display_);
    Loop(mode);
  }
  mode.Stop(*this);
  // The host's window and the root are not the saver's to destroy.
  if (OwnWindow()) XDestroyWindow(display_, target_);
  XCloseDisplay(display_);
  return status_;
}

void Frame::Loop(FrameMode& mode) {
  while (!ending_) {
    bool draw = false;
    while (!ending_ && XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      switch (e.type) {
        case Expose:
          // One uncovering can come as several rectangles, with counts 2, 1, 0; only the last asks
          // for a drawing. The flag gathers all waiting events into one Draw.
          draw = draw || (e.xexpose.window == target_ && e.xexpose.count == 0);
          break;
        case ConfigureNotify:
          // A mere move also sends ConfigureNotify; with the size unchanged it is ignored.
          if (e.xconfigure.window == target_ && (e.xconfigure.width != width_ || e.xconfigure.height != height_)) {
            width_ = e.xconfigure.width;
            height_ = e.xconfigure.height;
            mode.Resized(*this);
            draw = true;
          }
          break;
        case DestroyNotify:
          if (e.xdestroywindow.window == target_) ending_ = true;  // the host took its window away
          break;
        case ClientMessage:
          if (kind_ == FrameTarget::Small && e.xclient.window == target_ &&
              static_cast<Atom>(e.xclient.data.l[0]) == close_request_) {
            ending_ = true;  // the user closed the saver's window
          }
          break;
        default:
          break;
      }
      // The mode gets the event that ended the loop as well, so after a DestroyNotify the target
      // may no longer exist here.
      mode.Event(*this, e);
    }
    if (ending_) break;
    SaverSignals signals = TakeSaverSignals();
    if (signals.End) break;
    if (signals.Child) mode.ChildEnded(*this);
    if (ending_) break;
    if (draw) mode.Draw(*this);
    int timeout = mode.Tick(*this, SaverClock());
    if (ending_) break;
    // The wait does not go through Xlib's event calls, which would send buffered requests, so what
    // Draw and Tick drew is sent first.
    XFlush(display_);
    WaitForDisplayOrSignal(display_, timeout);
  }
}

void Frame::ToolkitLoop(FrameMode& mode) {
  while (!ending_) {
    // The mode only waits on the pipe; the signals themselves are taken below, after each return.
    mode.Wait(*this, SaverSignalPipe());
    if (ending_) break;
    SaverSignals signals = TakeSaverSignals();
    if (signals.End) break;
    if (signals.Child) mode.ChildEnded(*this);
  }
}
