#include "programs/installer/linux/install_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/folders.h"
#include "os/file.h"
#include "os/process.h"
#include "programs/installer/linux/manifest.h"
#include "programs/installer/linux/own_files.h"

namespace {

constexpr const char* JournalHeader = "Lumivert-Staging=1";

std::string Trimmed(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// The folder the swap acts on: a link to a folder is followed, so that the
// folder it leads to is replaced and the link stays.
std::string SwapPath(const std::string& folder) {
  std::string f = Trimmed(folder);
  struct stat st;
  if (lstat(f.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return Trimmed(LinkTarget(f));
  return f;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first link on the way from `folder` to the folder it leads to that
// belongs neither to the user nor to the owner of the folder it lies in
// ("" when there is none): the rule the system's protected links follow in
// shared folders, which a link resolved here by hand would escape.
std::string ForeignLink(const std::string& folder) {
  std::string at = Trimmed(folder);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st, holder;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::string();
    if (st.st_uid != geteuid() && (stat(ParentOf(at).c_str(), &holder) != 0 || holder.st_uid != st.st_uid)) return at;
    char link[4096];
    ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
    if (n <= 0) return std::string();
    link[n] = '\0';
    std::string next = link;
    at = Trimmed(next[0] == '/' ? next : ParentOf(at) + "/" + next);
  }
  return std::string();
}

std::string Reason() { return std::strerror(errno); }

// A folder (not a link) of the user's.
bool IsOwnFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The same file under both names (a link made to keep it in the new folder).
bool Twins(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 && !S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool PlainOrLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

std::vector<std::string> JournalNames(const std::string& staging) {
  std::string text, error;
  bool exists = false;
  std::vector<std::string> names;
  if (!ReadOwnFile(staging + "/" + StagingJournalName, &text, &exists, &error) || !exists) return names;
  if (text.compare(0, std::strlen(JournalHeader) + 1, std::string(JournalHeader) + "\n") != 0) return names;
  size_t at = std::strlen(JournalHeader) + 1;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string n = text.substr(at, end - at);
    if (!n.empty() && n.find('/') == std::string::npos && n != "." && n != "..") names.push_back(n);
    at = end + 1;
  }
  return names;
}

// Empties `side` (a staging folder or an earlier one) into nothing: the
// names that are the installer's own there go, so do the user's files that
// are linked from `folder` as well, and anything else goes (back) to
// `folder` unless a thing of that name is there. Then the folder goes.
void Empty(const std::string& side, const std::string& folder, const std::vector<std::string>& own,
           std::vector<std::string>* notes) {
  std::vector<std::string> left;
  for (const std::string& e : Entries(side)) {
    if (e == StagingJournalName) continue;
    std::string at = side + "/" + e, there = folder + "/" + e;
    if ((Contains(own, e) && PlainOrLink(at)) || Twins(at, there)) {
      if (unlink(at.c_str()) != 0 && errno != ENOENT) left.push_back(e);
    } else if (!Exists(there) && IsOwnFolder(folder) && renameat2(AT_FDCWD, at.c_str(), AT_FDCWD, there.c_str(), RENAME_NOREPLACE) == 0) {
      continue;
    } else {
      left.push_back(e);
    }
  }
  if (left.empty()) {
    unlink((side + "/" + StagingJournalName).c_str());
    if (rmdir(side.c_str()) == 0) return;
  }
  std::string names;
  for (const std::string& n : left) names += (names.empty() ? "" : ", ") + n;
  notes->push_back(side + " was left: it holds what could not be put back into " + folder +
                   (names.empty() ? std::string() : " (" + names + ")"));
}

// A staging folder never swapped in: it goes, and the user's things moved
// into it go back.
void UndoStaging(const std::string& staging, const std::string& folder, std::vector<std::string>* notes) {
  std::vector<std::string> own = JournalNames(staging);
  Empty(staging, folder, own, notes);
}

// An earlier install swapped out: its pieces go (its manifest lists them),
// the user's things go back.
void CleanEarlier(const std::string& earlier, const std::string& folder, std::vector<std::string>* notes) {
  std::string text, error;
  bool exists = false;
  Manifest m;
  std::vector<std::string> own = {ManifestName};
  // Its own pieces, and what the new install put in the place of a file.
  for (const std::string& side : {earlier, folder}) {
    if (ReadOwnFile(side + "/" + ManifestName, &text, &exists, &error) && exists && ParseManifest(text, &m)) {
      for (const std::string& f : m.Files) own.push_back(f);
    }
  }
  Empty(earlier, folder, own, notes);
}

bool HasJournal(const std::string& folder) {
  struct stat st;
  return lstat((folder + "/" + StagingJournalName).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == geteuid();
}

// What a run that installed in place left: the temporaries of the
// installer's own names (".NAME.XXXXXX.lumivert-part" and "-old").
void RecoverInPlace(const std::string& folder, const std::vector<std::string>& own) {
  for (const std::string& e : Entries(folder)) {
    for (const char* suffix : {".lumivert-part", ".lumivert-old"}) {
      size_t s = std::strlen(suffix);
      if (e.size() < s + 9 || e[0] != '.' || e.compare(e.size() - s, s, suffix) != 0) continue;
      std::string name = e.substr(1, e.size() - s - 8);  // ".NAME." + six characters
      if (e[name.size() + 1] != '.' || !Contains(own, name)) continue;
      std::string at = folder + "/" + e, final_name = folder + "/" + name;
      struct stat st;
      if (lstat(at.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
      // An earlier file set aside whose place is empty goes back; any other goes.
      if (suffix[10] == 'o' && !Exists(final_name) && rename(at.c_str(), final_name.c_str()) == 0) continue;
      unlink(at.c_str());
    }
  }
}

int SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::string BesideFolder(const std::string& folder, const char* what) {
  std::string f = SwapPath(folder);
  size_t slash = f.rfind('/');
  std::string base = slash == std::string::npos ? f : f.substr(slash + 1);
  return ParentOf(f) + "/." + base + ".lumivert-" + what;
}

namespace {

// Opens the lock file at `path` (made by this call, never through a link)
// and locks it, waiting as LockInstallFolder says. 1 when held and still the
// file at the name; -1 when the name changed meanwhile (to be tried again);
// 0 with the reason in *error.
int HoldLockFile(const std::string& path, int wait_seconds, const std::function<void()>& waiting, bool* told,
                 const std::string& busy, FolderLock* lock, std::string* error) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = path + ": the installer's lock cannot be made (" + Reason() + ")";
    return 0;
  }
  struct stat held;
  if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != geteuid()) {
    close(fd);
    *error = path + ": is not the installer's lock file (it belongs to another user); remove it, then run the "
             "installer again";
    return 0;
  }
  int waited = 0;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      *error = path + ": cannot be locked (" + Reason() + ")";
      return 0;
    }
    if (!*told && waiting) waiting();
    *told = true;
    if (waited >= wait_seconds * 10) {
      close(fd);
      *error = busy;
      return 0;
    }
    SleepMilliseconds(100);
    ++waited;
  }
  // The lock file the run holds must still be the one at the name: the run
  // that held it before removed it while it held it.
  struct stat now;
  if (stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
    lock->Fd = fd;
    lock->Path = path;
    return 1;
  }
  close(fd);
  return -1;
}

}  // namespace

int LockInstallFolder(const std::string& folder, FolderLock* lock, bool* in_place, int wait_seconds,
                      void (*waiting)(const std::string& folder), std::string* error) {
  // A link another user put at the folder's name is not followed: the
  // install and the uninstall would act on whatever folder of the user's it
  // leads to.
  std::string foreign = ForeignLink(folder);
  if (!foreign.empty()) {
    *error = foreign + " is a link that belongs to another user: it is not followed; choose another folder";
    return 0;
  }
  std::string f = SwapPath(folder);
  bool told = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A folder of another user's, or one whose parent the user cannot
    // write, is installed into in place; the lock goes inside it.
    struct stat st;
    *in_place = lstat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                (st.st_uid != geteuid() || faccessat(AT_FDCWD, ParentOf(f).c_str(), W_OK | X_OK, AT_EACCESS) != 0);
    std::string path = *in_place ? f + "/" + InPlaceLockName : BesideFolder(f, "lock");
    int held = HoldLockFile(path, wait_seconds, [&] { if (waiting != nullptr) waiting(folder); }, &told,
                            "another installer is installing into " + folder + "; try again when it has finished",
                            lock, error);
    if (held >= 0) return held;
  }
  *error = folder + ": the installer's lock keeps changing";
  return 0;
}

int LockFile(const std::string& path, int wait_seconds, void (*waiting)(), const std::string& busy, FolderLock* lock,
             std::string* error) {
  bool told = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int held = HoldLockFile(path, wait_seconds, [&] { if (waiting != nullptr) waiting(); }, &told, busy, lock, error);
    if (held >= 0) return held;
  }
  *error = path + ": the installer's lock keeps changing";
  return 0;
}

void UnlockInstallFolder(FolderLock* lock, bool remove) {
  if (lock->Fd < 0) return;
  if (remove) unlink(lock->Path.c_str());
  close(lock->Fd);
  lock->Fd = -1;
}

void RecoverInstallFolder(const std::string& folder, const std::vector<std::string>& own, std::vector<std::string>* notes) {
  std::string f = SwapPath(folder);
  std::string staged = BesideFolder(f, "new"), earlier = BesideFolder(f, "old");
  if (!Exists(f)) {
    // Killed between the two renames of a swap, or just before a new
    // install took its name: a complete new folder is put in place, else
    // the earlier one goes back.
    if (IsOwnFolder(staged) && HasJournal(staged) && Exists(staged + "/" + ManifestName)) {
      rename(staged.c_str(), f.c_str());
    } else if (IsOwnFolder(earlier) && !HasJournal(earlier)) {
      rename(earlier.c_str(), f.c_str());
    }
  }
  for (const std::string& side : {staged, earlier}) {
    if (!Exists(side)) continue;
    if (!IsOwnFolder(side)) {
      notes->push_back(side + " is not the installer's (a link, a file, or another user's) and was left as it is");
    } else if (HasJournal(side)) {
      UndoStaging(side, f, notes);
    } else {
      CleanEarlier(side, f, notes);
    }
  }
  if (IsOwnFolder(f)) {
    if (HasJournal(f)) unlink((f + "/" + StagingJournalName).c_str());
    std::vector<std::string> names = own;
    std::string text, error;
    bool exists = false;
    Manifest m;
    if (ReadOwnFile(f + "/" + ManifestName, &text, &exists, &error) && exists && ParseManifest(text, &m)) {
      for (const std::string& n : m.Files) names.push_back(n);
    }
    RecoverInPlace(f, names);
  }
}

void ClearManifestTemporaries(const std::string& folder) {
  std::string f = SwapPath(folder);
  if (IsOwnFolder(f)) RemoveOwnTemporaries(f + "/" + ManifestName);
}

int BeginStagedFolder(const std::string& folder, const std::vector<std::string>& names, StagedFolder* staged,
                      std::string* error) {
  staged->Folder = SwapPath(folder);
  staged->Staging = BesideFolder(staged->Folder, "new");
  staged->Made = names;
  if (mkdir(staged->Staging.c_str(), 0700) != 0) {
    *error = staged->Staging + ": cannot be made (" + Reason() + ")";
    return 0;
  }
  std::string journal = std::string(JournalHeader) + "\n";
  for (const std::string& n : names) journal += n + "\n";
  // The journal is the first thing in the folder: whatever a kill leaves
  // after this, the next run knows what the run made.
  int fd = open((staged->Staging + "/" + StagingJournalName).c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && write(fd, journal.data(), journal.size()) == static_cast<ssize_t>(journal.size()) &&
            fsync(fd) == 0;
  int saved = errno;
  if (fd >= 0) close(fd);
  if (!ok) {
    *error = staged->Staging + "/" + StagingJournalName + ": cannot be written (" + std::strerror(saved) + ")";
    unlink((staged->Staging + "/" + StagingJournalName).c_str());
    rmdir(staged->Staging.c_str());
    return 0;
  }
  return 1;
}

int CarryOverUserFiles(StagedFolder* staged, const std::vector<std::string>& replaced, std::string* error) {
  const std::string& f = staged->Folder;
  if (!FileIsFolder(f.c_str())) return 1;
  for (const std::string& e : Entries(f)) {
    if (Contains(replaced, e) || Contains(staged->Made, e) || e == StagingJournalName) continue;
    std::string from = f + "/" + e, to = staged->Staging + "/" + e;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) continue;
    // A file stays where it is and gets a second name in the new folder;
    // a folder (or a file that takes no second name) moves over.
    if (!S_ISDIR(st.st_mode) && linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) continue;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      *error = from + ": cannot be kept in the new install (" + Reason() + ")";
      return 0;
    }
  }
  return 1;
}

int CommitStagedFolder(StagedFolder* staged, bool* made_folder, std::vector<std::string>* notes, std::string* error) {
  const std::string& f = staged->Folder;
  const std::string& s = staged->Staging;
  struct stat st;
  mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0755 & ~mask;
  if (stat(f.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) mode = st.st_mode & 07777;
  if (chmod(s.c_str(), mode) != 0 || !SyncFolder(s)) {
    *error = s + ": cannot be finished (" + Reason() + ")";
    return 0;
  }
  *made_folder = !Exists(f);
  std::string earlier;
  if (*made_folder) {
    if (renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, f.c_str(), RENAME_NOREPLACE) != 0) {
      *error = f + ": cannot be made (" + Reason() + ")";
      return 0;
    }
  } else if (renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, f.c_str(), RENAME_EXCHANGE) == 0) {
    earlier = s;
  } else if (errno == EINVAL || errno == ENOSYS) {
    // No exchange on this file system: two renames, which the next run
    // finishes or undoes when a kill comes between them.
    earlier = BesideFolder(f, "old");
    if (renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, earlier.c_str(), RENAME_NOREPLACE) != 0) {
      *error = f + ": cannot be replaced (" + Reason() + ")";
      return 0;
    }
    if (rename(s.c_str(), f.c_str()) != 0) {
      *error = f + ": cannot be replaced (" + Reason() + ")";
      rename(earlier.c_str(), f.c_str());
      return 0;
    }
  } else {
    *error = f + ": cannot be replaced (" + Reason() + ")";
    return 0;
  }
  SyncFolder(ParentOf(f));
  if (!earlier.empty()) CleanEarlier(earlier, f, notes);
  unlink((f + "/" + StagingJournalName).c_str());
  return 1;
}

void HandOnMadeFolders(const std::string& folder, const std::vector<std::string>& made) {
  std::string parent = ParentOf(Trimmed(folder));
  std::vector<std::string> shared;
  for (const std::string& m : made) {
    if (m == parent || parent.compare(0, m.size() + 1, m + "/") == 0) shared.push_back(m);
  }
  if (shared.empty()) return;
  for (const std::string& e : Entries(parent)) {
    std::string other = parent + "/" + e;
    struct stat st;
    if (e[0] == '.' || !IsOwnFolder(other) || lstat((other + "/" + ManifestName).c_str(), &st) != 0) continue;
    std::string error, text;
    bool exists = false;
    Manifest m;
    if (!ReadOwnFile(other + "/" + ManifestName, &text, &exists, &error) || !exists || !ParseManifest(text, &m)) continue;
    for (const std::string& f : shared) {
      if (!Contains(m.MadeFolders, f)) m.MadeFolders.push_back(f);
    }
    std::stable_sort(m.MadeFolders.begin(), m.MadeFolders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (WriteOwnFile(other + "/" + ManifestName, ManifestText(m), 0644, &error)) return;
  }
}

void AbandonStagedFolder(StagedFolder* staged, std::vector<std::string>* notes) {
  if (staged->Staging.empty() || !Exists(staged->Staging)) return;
  UndoStaging(staged->Staging, staged->Folder, notes);
}

int CreateStagedFile(const StagedFolder& staged, const std::string& name, std::string* error) {
  std::string path = staged.Staging + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) *error = path + ": cannot be written (" + Reason() + ")";
  return fd;
}

int FinishStagedFile(const StagedFolder& staged, const std::string& name, int fd, unsigned mode, std::string* error) {
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, static_cast<mode_t>(mode & ~mask)) == 0 && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) *error = staged.Staging + "/" + name + ": cannot be written (" + std::strerror(saved) + ")";
  return ok;
}

int WriteStagedFile(const StagedFolder& staged, const std::string& name, const std::string& bytes, unsigned mode,
                    std::string* error) {
  int fd = CreateStagedFile(staged, name, error);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = staged.Staging + "/" + name + ": cannot be written (" + Reason() + ")";
      close(fd);
      return 0;
    }
    done += static_cast<size_t>(n);
  }
  return FinishStagedFile(staged, name, fd, mode, error);
}
