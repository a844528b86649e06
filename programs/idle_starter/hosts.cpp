#include "programs/idle_starter/hosts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <dirent.h>

#include "os/file.h"

namespace {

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

// mate-screensaver and xfce4-screensaver run the system's screensaver
// entries only ($XDG_DATA_DIRS/applications/screensavers/): one of them must
// start this very program.
bool SystemEntryRuns(const std::string& saver) {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(at, end - at) + "/applications/screensavers";
    at = end + 1;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) continue;
    bool found = false;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0 &&
          ReadText(folder + "/" + name).find(saver) != std::string::npos) {
        found = true;
        break;
      }
    }
    closedir(d);
    if (found) return true;
  }
  return false;
}

}  // namespace

bool XScreenSaverListsProgram(const std::string& text, const std::string& program) {
  if (program.empty()) return false;
  size_t list = text.rfind("\nprograms:");
  if (list == std::string::npos && text.rfind("programs:", 0) == 0) list = 0;
  if (list == std::string::npos) return false;
  if (text.find(program, list) != std::string::npos) return true;
  // A program whose path xscreensaver cannot take runs through a launcher,
  // a link of a plain name to it: any path in the list that leads to it.
  char* real = realpath(program.c_str(), nullptr);
  if (real == nullptr) return false;
  std::string wanted = real;
  free(real);
  // The list ends at the first line that does not go on ("\" at its end).
  size_t end = list + 1;
  while (end < text.size()) {
    size_t line_end = text.find('\n', end);
    if (line_end == std::string::npos) {
      end = text.size();
      break;
    }
    bool goes_on = line_end > 0 && text[line_end - 1] == '\\';
    end = line_end + 1;
    if (!goes_on) break;
  }
  bool found = false;
  for (size_t at = list; at < end && !found;) {
    size_t start = text.find('/', at);
    if (start == std::string::npos || start >= end) break;
    size_t stop = text.find_first_of(" \t\n\\", start);
    if (stop == std::string::npos || stop > end) stop = end;
    // Only a word that begins with the slash is a path.
    if (start == list || text[start - 1] == ' ' || text[start - 1] == '\t') {
      std::string word = text.substr(start, stop - start);
      char* resolved = realpath(word.c_str(), nullptr);
      found = resolved != nullptr && wanted == resolved;
      free(resolved);
    }
    at = stop + 1;
  }
  return found;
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
      host.HasSaver = !saver.empty() && SystemEntryRuns(saver);
      return host;
    }
  }
  return host;
}
