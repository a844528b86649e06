/*
 * Picks a folder named by the environment, makes chains of folders and follows symbolic links,
 * over POSIX calls. The three functions keep no state and do not call each other. What they find
 * can change as soon as they return, since other processes use the same folders.
 */
#include "os/folders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "os/file.h"

std::string XdgFolder(const char* variable, const char* under_home) {
  const char* set = std::getenv(variable);
  if (set != nullptr && set[0] == '/') return set;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return std::string();
  return std::string(home) + under_home;
}

int MakeFolders(const std::string& folder, unsigned mode, std::vector<std::string>* made) {
  size_t i = 0;
  while (i <= folder.size()) {
    size_t slash = folder.find('/', i);
    if (slash == std::string::npos) slash = folder.size();
    // Parents come first: "/a/b" gives "", "/a" and "/a/b", and the empty piece is skipped.
    std::string at = folder.substr(0, slash);
    if (!at.empty() && !FileIsFolder(at.c_str())) {
      if (mkdir(at.c_str(), mode) == 0) {
        if (made != nullptr) made->push_back(at);
      } else if (errno != EEXIST) {
        return 0;  // made by another process meanwhile is fine; the last check tells
      }
    }
    i = slash + 1;
  }
  return FileIsFolder(folder.c_str());
}

std::string LinkTarget(const std::string& path) {
  std::string at = path;
  // The limit ends a circle of links.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char link[4096];
    ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
    if (n <= 0) return at;
    link[n] = '\0';
    if (link[0] == '/') {
      at = link;
    } else {
      size_t slash = at.rfind('/');
      // A relative target counts from the link's folder: "/a/x" leading to "b" gives "/a/b".
      at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + link;
    }
  }
  return at;
}
