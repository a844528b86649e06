// The X server's idle counter: the MIT-SCREEN-SAVER extension's QueryInfo,
// whose reply says how long no input has reached the server. The request is
// made through libX11's own request calls, so the starter needs no other X
// library.
//
//   QueryInfo request (8 bytes): major opcode, minor 1, length 2, drawable
//   reply (32 bytes): 0 type, 1 state, 2 sequence, 4 length, 8 window,
//                     12 til-or-since, 16 idle (milliseconds), 20 event mask,
//                     24 kind
#include <cstring>

#include "programs/idle_starter/idle_watch.h"

// After the C++ headers: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

constexpr int QueryInfoMinor = 1;
constexpr int QueryInfoRequestSize = 8;
constexpr int IdleOffset = 16;

bool AskIdle(Display* x, int major, int64_t* idle) {
  Display* dpy = x;  // the name libX11's request macros use
  LockDisplay(dpy);
  auto* request = static_cast<unsigned char*>(_XGetRequest(dpy, static_cast<CARD8>(major), QueryInfoRequestSize));
  request[1] = QueryInfoMinor;
  CARD32 drawable = static_cast<CARD32>(DefaultRootWindow(dpy));
  std::memcpy(request + 4, &drawable, sizeof drawable);
  union {
    xReply generic;
    unsigned char bytes[32];
  } reply;
  Status ok = _XReply(dpy, &reply.generic, 0, xTrue);
  UnlockDisplay(dpy);
  SyncHandle();
  if (!ok) return false;
  CARD32 ms = 0;
  std::memcpy(&ms, reply.bytes + IdleOffset, sizeof ms);
  *idle = ms;
  return true;
}

}  // namespace

std::unique_ptr<IdleWatch> X11IdleWatch(Display* x, std::string* why) {
  if (x == nullptr) {
    *why = "no X display";
    return nullptr;
  }
  int major = 0, event = 0, error = 0;
  if (!XQueryExtension(x, "MIT-SCREEN-SAVER", &major, &event, &error)) {
    *why = "the X server has no MIT-SCREEN-SAVER extension";
    return nullptr;
  }
  return std::make_unique<PolledIdleWatch>("the X server's idle counter (MIT-SCREEN-SAVER)",
                                           [x, major](int64_t* ms) { return AskIdle(x, major, ms); });
}

void ResetX11IdleTime(Display* x) {
  if (x == nullptr) return;
  XResetScreenSaver(x);
  XFlush(x);
}
