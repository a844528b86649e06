#include "programs/saverlib/linux/preview.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/desktop/display_scale.h"
#include "core/records/records.h"
#include "programs/saverlib/linux/picture.h"
#include "programs/saverlib/linux/session.h"

namespace {

// The saver's own preview window, when the host gives none: a screen's
// preview area, as large as the largest preview picture.
constexpr int OwnWidth = 153;
constexpr int OwnHeight = 113;

}  // namespace

std::string PreviewPicturePath(const uint8_t* record, const std::string& folder) {
  Picture ignored;
  if (record[SaverHasPreview] != 0 && LoadPicture(folder + "/PREVIEW.bmp", &ignored)) return folder + "/PREVIEW.bmp";
  if (LoadPicture(folder + "/SETTING.bmp", &ignored)) return folder + "/SETTING.bmp";
  return "";
}

int ShowPreview(const uint8_t* record, const std::string& folder, unsigned long window, const std::string& display) {
  SaverSignalPipe();
  Display* d = OpenSaverDisplay(display);
  if (d == nullptr) {
    std::fprintf(stderr, "screensaver: the preview needs a display, and %s cannot be opened\n",
                 display.empty() ? "$DISPLAY" : display.c_str());
    return 1;
  }
  Picture picture;
  std::string path = PreviewPicturePath(record, folder);
  if (!path.empty()) LoadPicture(path, &picture);

  Window target = window;
  bool own = target == 0;
  Atom close_request = XInternAtom(d, "WM_DELETE_WINDOW", False);
  if (own) {
    int w = OwnWidth, h = OwnHeight;
    if (picture.Width > 0 && picture.Width <= OwnWidth && picture.Height <= OwnHeight) {
      w = picture.Width, h = picture.Height;
    }
    // At the desktop's scale, as the screensaver's other windows.
    double scale = ui::DisplayScale(std::getenv("LUMIVERT_SCALE"), std::getenv("GDK_SCALE"), XResourceManagerString(d));
    w = static_cast<int>(std::lround(w * scale));
    h = static_cast<int>(std::lround(h * scale));
    int screen = DefaultScreen(d);
    target = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                 BlackPixel(d, screen), BlackPixel(d, screen));
    std::string title = RecordText(record + SaverName, SaverNameWidth) + " - preview";
    XStoreName(d, target, title.c_str());
    XClassHint hint = {const_cast<char*>("lumivert"), const_cast<char*>("Lumivert")};
    XSetClassHint(d, target, &hint);
    XSetWMProtocols(d, target, &close_request, 1);
    XSelectInput(d, target, ExposureMask | StructureNotifyMask | KeyPressMask);
    XMapWindow(d, target);
  } else {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, target, &a)) {
      std::fprintf(stderr, "screensaver: the window 0x%lx does not exist\n", window);
      XCloseDisplay(d);
      return 1;
    }
    XSelectInput(d, target, a.your_event_mask | ExposureMask | StructureNotifyMask);
    DrawFitted(d, target, picture);
  }
  XFlush(d);
  bool done = false;
  while (!done) {
    bool redraw = false;
    while (!done && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.xany.window != target) continue;
      switch (e.type) {
        case Expose:
          redraw = redraw || e.xexpose.count == 0;
          break;
        case ConfigureNotify:
          redraw = true;
          break;
        case DestroyNotify:
          done = true;
          break;
        case ClientMessage:
          done = own && static_cast<Atom>(e.xclient.data.l[0]) == close_request;
          break;
        case KeyPress: {
          KeySym key = XLookupKeysym(&e.xkey, 0);
          done = key == XK_Escape || key == XK_q;
          break;
        }
        default:
          break;
      }
    }
    if (done || TakeSaverSignals().End) break;
    if (redraw) DrawFitted(d, target, picture);
    XFlush(d);
    WaitForDisplayOrSignal(d, -1);
  }
  if (own) XDestroyWindow(d, target);
  XCloseDisplay(d);
  return 0;
}
