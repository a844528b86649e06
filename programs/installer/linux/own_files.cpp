/*
 * Reads files whole with a size limit, replaces files by renaming a finished new one over the
 * name, and clears away temporaries a killed run left. Both writers end in Replace;
 * WriteSettingsFile first resolves a link and checks who owns its target, then hands over the mode
 * to keep. The readers tell "nothing there" (1, with *exists false) from a failure (0), so callers
 * look at the result before *exists.
 */
#include "programs/installer/linux/own_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "os/file.h"
#include "os/folders.h"
#include "os/new_file.h"

namespace {

constexpr int64_t SmallFileLimit = 16 * 1024 * 1024;

std::string FolderOf(const std::string& path) {
  // "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file with the bytes, renamed over `name`; `keep_mode` >= 0 gives it
// exactly that mode.
int Replace(const std::string& name, const std::string& bytes, unsigned mode, int keep_mode, std::string* error) {
  // lstat looks at the name itself, so a link to a folder is not refused here: the rename replaces
  // the link.
  struct stat st;
  if (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = name + ": cannot be written (it is a folder)";
    return 0;
  }
  NewFile file;
  if (!CreateNewFile(&file, name.c_str(), mode)) {
    *error = name + ": cannot be written (" + FileErrorText() + ")";
    return 0;
  }
  if (keep_mode >= 0) KeepExactMode(&file, static_cast<unsigned>(keep_mode));
  // A short write counts as a failure, and the unfinished file is dropped before it can take the
  // name.
  if (FileWrite(file.Handle, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
    *error = name + ": cannot be written (" + FileErrorText() + ")";
    DiscardNewFile(&file);
    return 0;
  }
  if (!CommitNewFile(&file, FlushAlways)) {
    *error = name + ": cannot be written (" + FileErrorText() + ")";
    return 0;
  }
  return 1;
}

}  // namespace

int ReadSmallFile(const std::string& path, std::string* bytes, bool* exists) {
  return ReadFileUpTo(path, SmallFileLimit, bytes, exists);
}

int ReadFileUpTo(const std::string& path, int64_t limit, std::string* bytes, bool* exists) {
  bytes->clear();
  *exists = false;
  FileHandle f = FileOpenRead(path.c_str());
  // Only ENOENT means there is no file; a refused open returns 0 with *exists still false.
  if (f == InvalidFile) return FileErrorCode() == ENOENT ? 1 : 0;
  *exists = true;
  int64_t size = FileSize(f);
  if (size < 0 || size > limit) {
    FileClose(f);
    return 0;
  }
  bytes->resize(static_cast<size_t>(size));
  int64_t n = size > 0 ? FileRead(f, bytes->data(), bytes->size()) : 0;
  FileClose(f);
  // Fewer bytes than the size promised is a failure, although `bytes` then holds something.
  return n == size;
}

int ReadOwnFile(const std::string& path, std::string* bytes, bool* exists, std::string* error) {
  bytes->clear();
  *exists = false;
  // Never through a link, and never blocked by a pipe put at the name.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return 1;
  *exists = true;
  if (fd < 0) {
    *error = path + (errno == ELOOP ? std::string(": is a link, not the installer's own file")
                                    : ": cannot be read (" + std::string(std::strerror(errno)) + ")");
    return 0;
  }
  struct stat st;
  // Checked on the open descriptor, not the name, so the file judged is the file read even if the
  // name is given to another meanwhile.
  bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!plain || st.st_uid != geteuid() || st.st_size > SmallFileLimit) {
    close(fd);
    *error = path + (!plain ? ": is not a plain file" : st.st_uid != geteuid() ? ": belongs to another user" : ": is too large");
    return 0;
  }
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes->size()) {
    ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank ends the loop early; the count below then reports it.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != bytes->size()) {
    *error = path + ": cannot be read";
    return 0;
  }
  return 1;
}

int WriteOwnFile(const std::string& path, const std::string& bytes, unsigned mode, std::string* error) {
  return Replace(path, bytes, mode, -1, error);
}

int WriteSettingsFile(const std::string& path, const std::string& bytes, unsigned new_mode, std::string* error) {
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A file kept elsewhere and linked here stays the file that is updated,
    // but only when it and its folder are the user's: otherwise its owner
    // could swap it, or the install would take it over.
    target = LinkTarget(path);
    struct stat folder;
    // A link to a file that does not exist yet passes when its folder is the user's, and the file
    // is made there.
    bool exists = lstat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      *error = path + " leads to " + target + ", which is not a plain file: it was left as it is";
      return 0;
    }
    if ((exists && st.st_uid != geteuid()) || stat(FolderOf(target).c_str(), &folder) != 0 ||
        folder.st_uid != geteuid()) {
      *error = path + " leads to " + target + (exists && st.st_uid != geteuid() ? ", which" : ", whose folder") +
               " belongs to another user: it was left as it is";
      return 0;
    }
  }
  // An existing file of mode 0600 stays 0600; `new_mode` applies when there is none.
  int keep = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int>(st.st_mode & 07777) : -1;
  return Replace(target, bytes, new_mode, keep, error);
}

void RemoveOwnTemporaries(const std::string& path, const char* prefix, const char* suffix) {
  std::string folder = FolderOf(path), name = path.substr(path.rfind('/') + 1);
  std::string before = prefix != nullptr ? prefix : name + ".lumivert-", after = suffix != nullptr ? suffix : ".tmp";
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  // Names are gathered first and removed after closedir, so the folder does not change while it is
  // being read.
  std::vector<std::string> found;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The length must fit exactly: for ".xscreensaver" the defaults match
    // ".xscreensaver.lumivert-Ab3dE9.tmp", but not a name with five or seven characters in the
    // middle.
    if (n.size() != before.size() + 6 + after.size() || n.compare(0, before.size(), before) != 0 ||
        n.compare(n.size() - after.size(), after.size(), after) != 0) {
      continue;
    }
    bool random = true;
    for (size_t i = before.size(); i < before.size() + 6; ++i) {
      char c = n[i];
      random = random && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    }
    if (random) found.push_back(folder + "/" + n);
  }
  closedir(d);
  for (const std::string& f : found) {
    struct stat st;
    if (lstat(f.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == geteuid()) {
      unlink(f.c_str());
    }
  }
}
