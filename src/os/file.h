// Host file services used by the archive code, the block stream and the build.
//
// A handle is a POSIX descriptor (on Windows, a kernel file handle, whose
// value Windows keeps within 32 bits); InvalidFile means "no file". Reading opens
// existing regular files only (a folder or a device is "not openable"), so a
// path can never make a read block on a pipe. Every call retries on EINTR and
// loops over partial transfers; a short count means end of file or an error.
#pragma once

#include <cstddef>
#include <cstdint>

using FileHandle = int;
inline constexpr FileHandle InvalidFile = -1;

// A file size that cannot be taken. As a signed 32-bit number it is negative,
// so it makes any running total of sizes negative.
inline constexpr uint32_t FileSizeUnknown = 0x80000001u;

// Mode of files that are programs (installers, archives): 0777 less the umask.
inline constexpr unsigned FileModeProgram = 0777;
// Mode of plain data files: 0666 less the umask.
inline constexpr unsigned FileModeData = 0666;

// Opens an existing regular file for reading. Others may read and write it.
FileHandle FileOpenRead(const char* path);

// Mode of files only their owner may read: 0600 (a new settings file).
inline constexpr unsigned FileModePrivate = 0600;

// Creates a new file for reading and writing. Fails when the name exists,
// whatever it names (a planted link is never followed); mode is reduced by
// the process umask. Files that are to replace others are made through
// os/new_file.h instead. On Windows the new file is deleted when its
// last handle closes, a killed process's included, until FileKeepWhenClosed
// says otherwise: a temporary never outlives the run that made it.
FileHandle FileCreateNew(const char* path, unsigned mode = FileModeData);

// The file made by FileCreateNew stays when it is closed (nothing where a
// file is never deleted on close). 1 on success.
int FileKeepWhenClosed(FileHandle file);

// A handle whose writes go nowhere (the null device), for data that is only
// checked.
FileHandle FileOpenDiscard();

// 1 when the file was closed without an error (a delayed write error shows here).
int FileClose(FileHandle file);

// Reads up to size bytes; returns the count (0 at end of file), or -1 on error.
int64_t FileRead(FileHandle file, void* buffer, size_t size);

// Writes size bytes; returns the count written, which is below size only when
// the system refused the rest (disk full, file-size limit, I/O error).
int64_t FileWrite(FileHandle file, const void* buffer, size_t size);

// One file whose written bytes are shown, as they go out, to an observer:
// the archive writer hashes every piece this way, whichever path its bytes
// take (a plain copy, the block stream). Every FileWrite and FileCopy to that
// file calls the observer with the bytes the system took. InvalidFile or a
// null observer stops observing.
using FileWriteObserver = void (*)(const uint8_t* bytes, size_t size);
void FileObserveWrites(FileHandle file, FileWriteObserver observer);

// Copies up to size bytes from the current position of `from` to the current
// position of `to` (both move on), a megabyte at a time.
// Returns the count copied; below size, either the source ended or a read
// failed (*write_failed 0), or a write failed (*write_failed 1, with the
// reason in FileErrorText).
int64_t FileCopy(FileHandle from, FileHandle to, int64_t size, int* write_failed);

enum FileSeekOrigin { SeekStart = 0, SeekCurrent = 1, SeekEnd = 2 };

// Moves the file position; returns the new position or -1.
int64_t FileSeek(FileHandle file, int64_t offset, FileSeekOrigin origin);

// Size of an open file, or -1 when it cannot be taken.
int64_t FileSize(FileHandle file);

// Flushes written data to the device; 1 on success.
int FileSync(FileHandle file);

// 1 when the file was deleted.
int FileDelete(const char* path);

// Renames, replacing an existing target atomically; 1 on success.
int FileRename(const char* from, const char* to);

// 1 when both paths name the same existing file (same device and inode).
// 0 when they differ or either does not exist.
int FileSameInode(const char* a, const char* b);

// What the path names, links followed: FileMissing when nothing (or a
// dangling link), FileRegular, FileFolder or FileOther (a FIFO, a device, a
// socket).
enum FileKind { FileMissing = 0, FileRegular = 1, FileFolder = 2, FileOther = 3 };
FileKind FileKindAt(const char* path);

// What tells one version of a file from another: its identity (device and
// inode), size and modification time.
struct FileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = -1;
  int64_t ModifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of an open file, or of the file a path names; 1 on success.
int FileStampOf(FileHandle file, FileStamp* stamp);
int FileStampAt(const char* path, FileStamp* stamp);

// 1 when the path names an existing folder.
int FileIsFolder(const char* path);

// Free bytes on the file system holding path, or -1 when unknown.
int64_t FileFreeSpace(const char* path);

// The program's own executable: /proc/self/exe, else argv[0] resolved.
// Returns an empty text when neither is known. At most 255 characters are
// kept; a longer path yields an empty text.
const char* OwnModulePath();

// Records argv[0] for the fallback of OwnModulePath.
void SetProgramArgv0(const char* argv0);
// argv[0] as the process received it ("" when not recorded).
const char* ProgramArgv0();

// Points the "own module" at another file (tests, and tools that read another
// program's archive); an empty text or null restores the default.
void SetOwnModulePath(const char* path);

void SleepMilliseconds(unsigned milliseconds);

// What os/new_file.h is made of, on each system.
// Gives an open file this mode, less the umask unless `exact`; where files
// have no modes, nothing.
void FileSetMode(FileHandle file, unsigned mode, bool exact);
// 1 when something (a link too) has this name.
int FileNameTaken(const char* path);
// 1 when the last failure was that a name was taken already.
int FileFailedOnATakenName();
// A second name for the file at path that replaces nothing: a hard link, or
// where the file system makes none, a move (then *moved is 1). 1 on success.
int FileSecondName(const char* path, const char* second, int* moved);
// 64 bits that nobody can predict.
uint64_t FileRandomBits();

// errno text and value of the last failing file call, for messages (on
// Windows the system's error code and its text).
const char* FileErrorText();
int FileErrorCode();
// Records a failure of the file services' own (a name too long, say), as a
// code of the system's kind.
void FileSetError(int code);
