/*
 * Looks for a screensaver host already running and tells whether it has the given saver. The X
 * display is asked first, then the session bus, and the first host found ends the search, whatever
 * else runs. Whether that host has the saver is read from files in the user's folders, not asked
 * of the host.
 */
#include "stubs/idle_starter/hosts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <unistd.h>

#include "platform/file.h"
#include "platform/folders.h"

namespace {

// A file that is missing, empty, cut short, or 16 MiB and larger comes back as the same empty
// text, so to the caller it lists nothing.
std::string ReadText(const std::string& path) {
  std::string text;
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return text;
  int64_t size = FileSize(f);
  if (size > 0 && size < 16 * 1024 * 1024) {
    text.resize(static_cast<size_t>(size));
    if (FileRead(f, text.data(), text.size()) != size) text.clear();
  }
  FileClose(f);
  return text;
}

// xscreensaver's daemon keeps a window of its own among the root's children
// with this property; xscreensaver-command finds it so.
bool XScreenSaverRuns(Display* x) {
  if (x == nullptr) return false;
  Atom version = XInternAtom(x, "_SCREENSAVER_VERSION", False);
  Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (!XQueryTree(x, root, &root, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Only presence counts: a window without the property gives type None, while one that holds it
    // in another type than STRING still reports that type.
    if (XGetWindowProperty(x, children[i], version, 0, 1, False, XA_STRING, &type, &format, &items, &after, &data) ==
            Success &&
        type != None) {
      found = true;
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// "/a/Fish.scr" gives "Fish". Without a slash, rfind's npos + 1 wraps to 0 and the whole string is
// kept.
std::string SaverName(const std::string& saver) {
  std::string name = saver.substr(saver.rfind('/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".scr") == 0) name.resize(name.size() - 4);
  return name;
}

}  // namespace

// An empty program is turned away because find would match it anywhere. The newline ties the key
// to a line start; the second test covers a text that begins with it.
bool XScreenSaverListsProgram(const std::string& text, const std::string& program) {
  if (program.empty()) return false;
  size_t list = text.rfind("\nprograms:");
  if (list == std::string::npos && text.rfind("programs:", 0) == 0) list = 0;
  return list != std::string::npos && text.find(program, list) != std::string::npos;
}

RunningHost FindRunningHost(Display* x, SessionBus* bus, const std::string& saver) {
  RunningHost host;
  if (XScreenSaverRuns(x)) {
    const char* home = std::getenv("HOME");
    host.Name = "xscreensaver";
    host.HasSaver = home != nullptr && XScreenSaverListsProgram(ReadText(std::string(home) + "/.xscreensaver"), saver);
    return host;
  }
  struct BusHost {
    const char* Service;
    const char* Name;
  };
  for (const BusHost& h : {BusHost{"org.mate.ScreenSaver", "mate-screensaver"},
                           BusHost{"org.xfce.ScreenSaver", "xfce4-screensaver"}}) {
    if (bus != nullptr && bus->HasOwner(h.Service)) {
      host.Name = h.Name;
      std::string entry = XdgFolder("XDG_DATA_HOME", "/.local/share") + "/applications/screensavers/" +
                          SaverName(saver) + ".desktop";
      host.HasSaver = access(entry.c_str(), R_OK) == 0;
      return host;
    }
  }
  return host;
}
