// xdnd-source WINDOW X Y TEXT: drops TEXT, offered as text/uri-list, on the
// X window WINDOW at its point (X, Y), as a file manager drops a file: the
// XDND protocol (version 5) from the source's side. For the window tests.
// Exit status 0 when the target took the drop, 1 when it refused it or did
// not answer in time, 2 for a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

Display* display;
::Window source;

Atom A(const char* name) { return XInternAtom(display, name, False); }

void Send(::Window target, const char* type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = A(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &e);
  XFlush(display);
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Handles events until a client message of this type arrives (answering
// requests for the selection meanwhile); false after the time is up.
bool WaitFor(const char* type, const std::string& text, XClientMessageEvent* got, double seconds = 10) {
  double end = Now() + seconds;
  while (Now() < end) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == SelectionRequest) {
        XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.target == A("text/uri-list")) {
          Atom property = r.property != None ? r.property : r.target;
          XChangeProperty(display, r.requestor, property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
          reply.xselection.property = property;
        }
        XSendEvent(display, r.requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (e.type == ClientMessage && e.xclient.message_type == A(type)) {
        *got = e.xclient;
        return true;
      }
    }
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: xdnd-source WINDOW X Y TEXT\n");
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xdnd-source: no display\n");
    return 2;
  }
  auto target = static_cast<::Window>(std::strtoul(argv[1], nullptr, 0));
  int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  std::string text = argv[4];
  ::Window root = DefaultRootWindow(display);
  int root_x = 0, root_y = 0;
  ::Window child;
  XTranslateCoordinates(display, target, root, x, y, &root_x, &root_y, &child);
  source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, A("XdndSelection"), source, CurrentTime);

  Send(target, "XdndEnter", static_cast<long>(source), 5L << 24, static_cast<long>(A("text/uri-list")), None, None);
  Send(target, "XdndPosition", static_cast<long>(source), 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
       static_cast<long>(A("XdndActionCopy")));
  XClientMessageEvent status{};
  if (!WaitFor("XdndStatus", text, &status)) {
    std::fprintf(stderr, "xdnd-source: the window did not answer the drag\n");
    return 1;
  }
  if (!(status.data.l[1] & 1)) {
    Send(target, "XdndLeave", static_cast<long>(source), 0, 0, 0, 0);
    std::printf("refused\n");
    return 1;
  }
  Send(target, "XdndDrop", static_cast<long>(source), 0, CurrentTime, 0, 0);
  XClientMessageEvent finished{};
  if (!WaitFor("XdndFinished", text, &finished)) {
    std::fprintf(stderr, "xdnd-source: the window did not finish the drop\n");
    return 1;
  }
  std::printf("dropped\n");
  XCloseDisplay(display);
  return 0;
}
