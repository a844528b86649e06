/*
 * Wraps POSIX file calls so that callers see descriptors, counts and 1 or 0 instead of errno. The
 * calls that open, move, write or remove files save the reason of a failure in LastErrno, which
 * FileErrorText and FileErrorCode read back later; the queries built on stat report failure by
 * their result alone. Success never clears LastErrno, so it means something only straight after a
 * failure. The module-level state, which also holds the write observer and the program's own path,
 * has no locking.
 */
#include "os/file.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

// The buffer behind every result of OwnModulePath: the next call overwrites it, so a caller that
// needs the path for longer must copy it.
char OwnPath[256];
char OverridePath[256];
char Argv0[PATH_MAX];
int LastErrno;
FileHandle ObservedFile = InvalidFile;
FileWriteObserver Observer;

// Wrap the system call directly in this, since any call in between could change errno. The result
// passes through unchanged, and a non-negative one leaves LastErrno alone.
int Remember(int result) {
  if (result < 0) LastErrno = errno;
  return result;
}

}  // namespace

FileHandle FileOpenRead(const char* path) {
  if (path == nullptr || path[0] == '\0') return InvalidFile;
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
    // show that it is not a regular file.
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (Remember(fd) < 0) return InvalidFile;
  struct stat st;
  if (Remember(fstat(fd, &st)) != 0) {
    close(fd);
    return InvalidFile;
  }
  if (!S_ISREG(st.st_mode)) {
    // Nothing failed in the system's eyes, so errno holds no reason and one is chosen here.
    LastErrno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return InvalidFile;
  }
  // Regular files never block; clear the flag so reads behave normally.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

FileHandle FileCreateNew(const char* path, unsigned mode) {
  if (path == nullptr || path[0] == '\0') return InvalidFile;
  int fd;
  do {
    fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
  } while (fd < 0 && errno == EINTR);
  if (Remember(fd) < 0) return InvalidFile;
  return fd;
}

FileHandle FileOpenDiscard() {
  int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (Remember(fd) < 0) return InvalidFile;
  return fd;
}

int FileClose(FileHandle file) {
  if (file == InvalidFile) return 0;
  // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
  // a file that has since been given the same number.
  return Remember(close(file)) == 0 ? 1 : 0;
}

int64_t FileRead(FileHandle file, void* buffer, size_t size) {
  if (file == InvalidFile) return -1;
  auto* at = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(file, at + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      LastErrno = errno;
      // Bytes already read take precedence over the error: the caller gets a short count, and -1
      // only when nothing was read.
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t FileWrite(FileHandle file, const void* buffer, size_t size) {
  if (file == InvalidFile) return 0;
  const auto* at = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(file, at + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      LastErrno = errno;
      break;
    }
    if (n == 0) break;
    // Runs before done moves on, so at + done is still the start of the piece just taken. If 100
    // bytes go out as 60 and 40, the observer sees bytes 0..59, then 60..99, and never a byte the
    // system refused.
    if (file == ObservedFile && Observer != nullptr) Observer(at + done, static_cast<size_t>(n));
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

void FileObserveWrites(FileHandle file, FileWriteObserver observer) {
  // Either argument missing clears both fields. The file is matched by descriptor number, so
  // observing has to be stopped before the file is closed, or the next file to get that number is
  // observed too.
  ObservedFile = observer != nullptr ? file : InvalidFile;
  Observer = file != InvalidFile ? observer : nullptr;
}

int64_t FileSeek(FileHandle file, int64_t offset, FileSeekOrigin origin) {
  if (file == InvalidFile) return -1;
  int whence = origin == SeekStart ? SEEK_SET : origin == SeekCurrent ? SEEK_CUR : SEEK_END;
  off_t at = lseek(file, static_cast<off_t>(offset), whence);
  if (at < 0) {
    LastErrno = errno;
    return -1;
  }
  return static_cast<int64_t>(at);
}

int64_t FileSize(FileHandle file) {
  struct stat st;
  if (file == InvalidFile || fstat(file, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int FileSync(FileHandle file) {
  if (file == InvalidFile) return 0;
  return Remember(fdatasync(file)) == 0 ? 1 : 0;
}

int FileDelete(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  return Remember(unlink(path)) == 0 ? 1 : 0;
}

int FileRename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return 0;
  return Remember(rename(from, to)) == 0 ? 1 : 0;
}

int FileSameInode(const char* a, const char* b) {
  struct stat sa, sb;
  if (a == nullptr || b == nullptr) return 0;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  // Inode numbers repeat between file systems, hence the device too. As stat follows links, a
  // symbolic link and its target count as the same file.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FileKind FileKindAt(const char* path) {
  struct stat st;
  // Any failure of stat reads as FileMissing, a path through a folder that may not be searched
  // included.
  if (path == nullptr || stat(path, &st) != 0) return FileMissing;
  if (S_ISREG(st.st_mode)) return FileRegular;
  if (S_ISDIR(st.st_mode)) return FileFolder;
  return FileOther;
}

namespace {

void StampFrom(const struct stat& st, FileStamp* stamp) {
  stamp->Device = static_cast<uint64_t>(st.st_dev);
  stamp->Inode = static_cast<uint64_t>(st.st_ino);
  stamp->Size = static_cast<int64_t>(st.st_size);
  // Widened before multiplying; 2 s and 5 ns become 2000000005.
  stamp->ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

int FileStampOf(FileHandle file, FileStamp* stamp) {
  struct stat st;
  if (file == InvalidFile || fstat(file, &st) != 0) return 0;
  StampFrom(st, stamp);
  return 1;
}

int FileStampAt(const char* path, FileStamp* stamp) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) return 0;
  StampFrom(st, stamp);
  return 1;
}

int FileIsFolder(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileFreeSpace(const char* path) {
  struct statvfs vfs;
  if (path == nullptr || statvfs(path, &vfs) != 0) return -1;
  // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
  // of f_frsize.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

void SetOwnModulePath(const char* path) {
  OverridePath[0] = '\0';
  // A path of 256 characters or more leaves the override empty, so OwnModulePath goes back to the
  // running program.
  if (path != nullptr && std::strlen(path) < sizeof OverridePath) {
    std::strcpy(OverridePath, path);
  }
}

void SetProgramArgv0(const char* argv0) {
  Argv0[0] = '\0';
  if (argv0 != nullptr && std::strlen(argv0) < sizeof Argv0) std::strcpy(Argv0, argv0);
}

const char* ProgramArgv0() { return Argv0; }

const char* OwnModulePath() {
  if (OverridePath[0] != '\0') {
    std::strcpy(OwnPath, OverridePath);
    return OwnPath;
  }
  char link[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  // The link is read into a larger buffer so that a path too long for OwnPath shows by its length
  // instead of arriving cut off. readlink writes no terminator, so it is added below.
  if (n > 0 && static_cast<size_t>(n) < sizeof OwnPath) {
    std::memcpy(OwnPath, link, static_cast<size_t>(n));
    OwnPath[n] = '\0';
    return OwnPath;
  }
  // No /proc: argv[0] made absolute (it names the program when it holds a '/').
  char resolved[PATH_MAX];
  // A bare name was found through PATH, and realpath would wrongly look for it in the current
  // folder.
  if (std::strchr(Argv0, '/') != nullptr && realpath(Argv0, resolved) != nullptr &&
      std::strlen(resolved) < sizeof OwnPath) {
    std::strcpy(OwnPath, resolved);
    return OwnPath;
  }
  OwnPath[0] = '\0';
  return OwnPath;
}

void SleepMilliseconds(unsigned milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // An interrupted nanosleep stores the time left in ts, so the repeat sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void FileSetMode(FileHandle file, unsigned mode, bool exact) {
  mode_t m = static_cast<mode_t>(mode & 07777);
  if (!exact) {
    // The umask cannot be read without setting it.
    mode_t mask = umask(0);
    umask(mask);
    // fchmod ignores the umask, unlike open, so it is applied by hand: 0777 under a mask of 022
    // becomes 0755.
    m &= ~mask;
  }
  // A file system without modes keeps its own; that is no failure.
  (void)fchmod(file, m);
}

int FileKeepWhenClosed(FileHandle file) { return file != InvalidFile; }

int FileNameTaken(const char* path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as taken here although FileKindAt calls
  // it missing.
  return path != nullptr && lstat(path, &st) == 0;
}

int FileFailedOnATakenName() { return LastErrno == EEXIST; }

int FileSecondName(const char* path, const char* second, int* moved) {
  *moved = 0;
  // link() does not follow a link it is given and never replaces a name.
  if (link(path, second) == 0) return 1;
  // Only errors that can mean no hard link is to be had here lead on to the move. Others, such as
  // EEXIST, end the call and are kept for FileFailedOnATakenName.
  if (errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP && errno != ENOSYS) {
    LastErrno = errno;
    return 0;
  }
  // RENAME_NOREPLACE keeps the promise that link gave: a taken name fails with EEXIST instead of
  // being overwritten. After a move the old name is gone, which *moved tells the caller.
  if (renameat2(AT_FDCWD, path, AT_FDCWD, second, RENAME_NOREPLACE) == 0) {
    *moved = 1;
    return 1;
  }
  LastErrno = errno;
  return 0;
}

uint64_t FileRandomBits() {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  // No kernel randomness yet: the time, the process and a counter, mixed.
  static uint64_t counter;
  // The counter makes the input differ between two calls that read the same clock value, and the
  // steps below can each be undone, so different inputs never give the same result.
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ ++counter;
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

const char* FileErrorText() { return std::strerror(LastErrno); }
int FileErrorCode() { return LastErrno; }
void FileSetError(int code) { LastErrno = code; }
