/*
 * Builds a file under a random temporary name beside its destination and then renames it into
 * place. CreateNewFile opens the temporary, the caller writes to its handle, and CommitNewFile
 * finishes and renames it, or DiscardNewFile removes it. NewFile carries the state between these
 * calls: a valid Handle means still open, a non-empty Path means a temporary that is still to be
 * renamed or removed. SetFileAside shares the name making and the retries to give an existing file
 * a second name.
 */
#include "os/new_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Attempts = 100;

#if defined(_WIN32)
constexpr int NameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE
#else
constexpr int NameTooLong = ENAMETOOLONG;
#endif

// Where a name starts in a path: after the last '/' (or, on Windows, '\'),
// 0 for a bare name.
size_t NameStart(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
#if defined(_WIN32)
    if (path[i] == '\\') start = i + 1;
#endif
    if (path[i] == '/') start = i + 1;
  }
  return start;
}

// path's folder (with its separator) + prefix + random + suffix into out.
bool NameBeside(const char* path, const char* prefix, const char* suffix, char* out, size_t size) {
  size_t folder = NameStart(path);
  char random[7];
  RandomNamePart(random);
  int n = std::snprintf(out, size, "%.*s%s%s%s", static_cast<int>(folder), path, prefix, random, suffix);
  // snprintf returns the length the whole text needs, so n at or above size means it was cut.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    FileSetError(NameTooLong);
    return false;
  }
  return true;
}

char PresetParts[256];
size_t PresetAt;

}  // namespace

void SetRandomNamePartsForTesting(const char* parts) {
  PresetParts[0] = '\0';
  PresetAt = 0;
  if (parts != nullptr && std::strlen(parts) < sizeof PresetParts) std::strcpy(PresetParts, parts);
}

void RandomNamePart(char out[7]) {
  // With fewer than six characters left the random path takes over: "ABCDEFGH" serves ABCDEF once,
  // and GH is never used.
  if (std::strlen(PresetParts + PresetAt) >= 6) {
    std::memcpy(out, PresetParts + PresetAt, 6);
    out[6] = '\0';
    PresetAt += 6;
    return;
  }
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t bits = FileRandomBits();
  for (int i = 0; i < 6; ++i) {
    // Six base-62 digits need under 36 bits, so the 64 drawn are enough.
    out[i] = Alphabet[bits % 62];
    bits /= 62;
  }
  out[6] = '\0';
}

int CreateNewFile(NewFile* file, const char* destination, unsigned mode, const char* prefix, const char* suffix) {
  file->Handle = InvalidFile;
  file->Path[0] = '\0';
  file->Mode = mode;
  file->ModeIsExact = false;
  if (destination == nullptr || destination[0] == '\0' || std::strlen(destination) >= sizeof file->Destination) {
    FileSetError(NameTooLong);
    return 0;
  }
  std::strcpy(file->Destination, destination);
  char default_prefix[FilePathSize];
  if (prefix == nullptr) {
    // "/a/x.exe" gives the prefix "x.exe.lumivert-".
    int n = std::snprintf(default_prefix, sizeof default_prefix, "%s.lumivert-", destination + NameStart(destination));
    if (n < 0 || static_cast<size_t>(n) >= sizeof default_prefix) {
      FileSetError(NameTooLong);
      return 0;
    }
    prefix = default_prefix;
  }
  if (suffix == nullptr) suffix = ".tmp";
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    if (!NameBeside(destination, prefix, suffix, file->Path, sizeof file->Path)) break;
    // Owner only while it is written: nobody else can open it before it is complete.
    file->Handle = FileCreateNew(file->Path, 0600);
    if (file->Handle != InvalidFile) return 1;
    // Only a taken name is worth another try with new random characters.
    if (!FileFailedOnATakenName()) break;
  }
  file->Path[0] = '\0';
  return 0;
}

void KeepExactMode(NewFile* file, unsigned mode) {
  // 07777 keeps the permission bits with setuid, setgid and sticky.
  file->Mode = mode & 07777;
  file->ModeIsExact = true;
}

int FinishNewFile(NewFile* file, NewFileFlush flush) {
  if (file->Handle == InvalidFile) return 0;
  FileSetMode(file->Handle, file->Mode, file->ModeIsExact);
  bool ok = true;
  if (flush == FlushAlways || FileNameTaken(file->Destination)) ok = FileSync(file->Handle) != 0;
  // After the flush and before the close: if the flush fails, the deletion mark stays and Windows
  // removes the file on closing.
  if (ok) ok = FileKeepWhenClosed(file->Handle) != 0;
  if (!FileClose(file->Handle)) ok = false;
  file->Handle = InvalidFile;
  return ok ? 1 : 0;
}

int RenameNewFile(NewFile* file) {
  if (file->Path[0] == '\0') return 0;
  if (!FileRename(file->Path, file->Destination)) return 0;
  // Emptied so that a later DiscardNewFile deletes nothing.
  file->Path[0] = '\0';
  return 1;
}

int CommitNewFile(NewFile* file, NewFileFlush flush) {
  // If the rename fails, Handle is already invalid, and DiscardNewFile then has just the name to
  // remove.
  if (FinishNewFile(file, flush) && RenameNewFile(file)) return 1;
  DiscardNewFile(file);
  return 0;
}

void DiscardNewFile(NewFile* file) {
  // What failed before stays the reason told.
  int reason = FileErrorCode();
  if (file->Handle != InvalidFile) {
    FileClose(file->Handle);
    file->Handle = InvalidFile;
  }
  if (file->Path[0] != '\0') {
    FileDelete(file->Path);
    file->Path[0] = '\0';
  }
  FileSetError(reason);
}

int SetFileAside(const char* path, const char* prefix, const char* suffix, char* aside, size_t size, int* moved) {
  *moved = 0;
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    if (!NameBeside(path, prefix, suffix, aside, size)) break;
    if (FileSecondName(path, aside, moved)) return 1;
    if (!FileFailedOnATakenName()) break;
  }
  aside[0] = '\0';
  return 0;
}
