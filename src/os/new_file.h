// New files: the one way the programs make a file that others will see.
//
// A file is written under a temporary name in its destination's folder: the
// name has six unpredictable letters and digits, and the file is created
// exclusively without following links (an existing name, a planted link
// included, is never opened), readable and writable by its owner alone while
// it is written. When it is complete its mode is set on the descriptor, it is
// flushed to the disk when asked, and one rename gives it the final name: an
// earlier file of that name stays whole until the new one replaces it whole,
// and a failure leaves nothing but what was there before. On Windows the
// temporary is deleted by the system when its handle closes until it is
// finished, so a process killed while it writes leaves none behind.
//
//   NewFile out;
//   if (!CreateNewFile(&out, "/home/a/Setup.exe", FileModeProgram, "Setup.", ".T$$")) ...
//   ... write to out.Handle ...
//   if (!CommitNewFile(&out, FlushWhenReplacing)) ...   (or DiscardNewFile)
#pragma once

#include <cstddef>

#include "os/file.h"

inline constexpr size_t FilePathSize = 4096;

struct NewFile {
  FileHandle Handle = InvalidFile;
  unsigned Mode = FileModeData;  // given to the file when it is finished
  bool ModeIsExact = false;      // else Mode is reduced by the umask
  char Path[FilePathSize] = {};  // the temporary, while it exists
  char Destination[FilePathSize] = {};
};

// When the data goes to the disk before the file takes its name.
enum NewFileFlush {
  FlushWhenReplacing,  // only when a file of the final name exists: it is not lost to a crash
  FlushAlways,
};

// Creates the temporary of `destination` in that file's folder, named
// prefix + six random letters or digits + suffix. A null prefix stands for
// the destination's name and ".lumivert-", a null suffix for ".tmp". `mode`
// is the finished file's mode, less the umask. 1 on success; 0 with the
// reason in FileErrorText.
int CreateNewFile(NewFile* file, const char* destination, unsigned mode, const char* prefix = nullptr,
                  const char* suffix = nullptr);

// Gives the finished file exactly this mode (no umask): a replacement that
// keeps the mode of the file it replaces.
void KeepExactMode(NewFile* file, unsigned mode);

// Sets the mode on the descriptor, flushes as told and closes the file; the
// temporary keeps its name. 1 on success (a delayed write error shows here).
int FinishNewFile(NewFile* file, NewFileFlush flush);

// Renames a finished temporary over the destination. 1 on success.
int RenameNewFile(NewFile* file);

// FinishNewFile and RenameNewFile; on failure the temporary is removed.
int CommitNewFile(NewFile* file, NewFileFlush flush);

// Closes and removes the temporary, when there is one: nothing is left.
void DiscardNewFile(NewFile* file);

// Gives the file at `path` a second name in its folder (prefix + six random
// characters + suffix) that nothing had, so that it can be put back after
// its name was taken by another file: a hard link, or where the file system
// makes none, a rename that replaces nothing (then *moved is 1 and `path`
// names nothing). 1 on success, with the name in `aside`.
int SetFileAside(const char* path, const char* prefix, const char* suffix, char* aside, size_t size, int* moved);

// Six letters and digits that nobody can predict, and a terminator.
void RandomNamePart(char out[7]);

// Tests: the next random parts are taken from `parts`, six characters each,
// in order, so that a test can plant something at the names a program will
// try; null or "" goes back to random ones.
void SetRandomNamePartsForTesting(const char* parts);
