// The copy between two open files, built on FileRead and FileWrite: the same
// on every system.
#include "os/file.h"

int64_t FileCopy(FileHandle from, FileHandle to, int64_t size, int* write_failed) {
  *write_failed = 0;
  // Through one large buffer: the pieces of an archive follow each other at
  // offsets of no particular alignment, where a megabyte at a time by read and
  // write beats the kernel's own file-to-file copy (copy_file_range), which
  // then copies page pieces.
  static unsigned char buffer[1 << 20];
  int64_t done = 0;
  while (done < size) {
    size_t want = static_cast<size_t>(size - done < static_cast<int64_t>(sizeof buffer) ? size - done
                                                                                       : static_cast<int64_t>(sizeof buffer));
    int64_t got = FileRead(from, buffer, want);
    if (got <= 0) break;
    int64_t put = FileWrite(to, buffer, static_cast<size_t>(got));
    done += put;
    if (put != got) {
      *write_failed = 1;
      break;
    }
  }
  return done;
}
