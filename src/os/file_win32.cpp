// The file services on Windows: handles are kernel file handles (Windows
// keeps their values within 32 bits, so they travel in a FileHandle as the
// documented HandleToLong form), paths are UTF-8 texts turned wide.
// rand_s, the system's random numbers.
#define _CRT_RAND_S
#include <cstdlib>

#include "os/file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "os/wide.h"

namespace {

// Result buffer of OwnModulePath, rewritten by each call, so an earlier returned pointer then
// shows the newer text.
char OwnPath[256];
// Empty means no override is set. It is as large as OwnPath, so the copy in OwnModulePath fits.
char OverridePath[256];
char Argv0[1024];
// The reason of the latest recorded failure, copied from GetLastError at once because a later
// system call may overwrite that. Successes do not reset it, so it means something only right
// after a call has reported failure.
DWORD LastError;
// One file is observed at a time; FileObserveWrites sets this and Observer together.
FileHandle ObservedFile = InvalidFile;
FileWriteObserver Observer;

HANDLE Native(FileHandle file) { return LongToHandle(file); }
FileHandle Wrap(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? InvalidFile : static_cast<FileHandle>(HandleToLong(handle));
}

// Opens a disk file for FileOpenRead and FileCreateNew. A null or empty path returns before any
// system call and leaves LastError as it was.
FileHandle Open(const char* path, DWORD access, DWORD share, DWORD disposition) {
  if (path == nullptr || path[0] == '\0') return InvalidFile;
  HANDLE h = CreateFileW(Widen(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    LastError = GetLastError();
    return InvalidFile;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    // A device or a pipe is not a file; a read of it could block.
    CloseHandle(h);
    // CreateFileW succeeded here, so the system has no error to report and one is chosen by hand,
    // after CloseHandle.
    LastError = ERROR_INVALID_FUNCTION;
    return InvalidFile;
  }
  return Wrap(h);
}

bool Information(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  if (path == nullptr || path[0] == '\0') return false;
  // Access 0 asks for metadata only, so no read right is needed, and FILE_FLAG_BACKUP_SEMANTICS is
  // what lets CreateFileW open a folder.
  HANDLE h = CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, info) != 0;
  CloseHandle(h);
  return ok;
}

void StampFrom(const BY_HANDLE_FILE_INFORMATION& info, FileStamp* stamp) {
  stamp->Device = info.dwVolumeSerialNumber;
  // The cast comes before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 5
  // give 4294967301.
  stamp->Inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  stamp->Size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  // 100-nanosecond units.
  uint64_t t = static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
  // The count still starts in 1601, as FILETIME does, not in 1970.
  stamp->ModifiedNs = static_cast<int64_t>(t * 100);
}

}  // namespace

FileHandle FileOpenRead(const char* path) {
  return Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
}

// The DELETE right is needed for the disposition call below and again in FileKeepWhenClosed.
// Without FILE_SHARE_WRITE nobody else can open the file for writing while this handle is open.
// The mode has no use here.
FileHandle FileCreateNew(const char* path, unsigned /*mode*/) {
  // CREATE_NEW fails on any existing name, a link among them.
  FileHandle file = Open(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW);
  if (file == InvalidFile) return file;
  // Deleted when the last handle closes, however the process ends; where
  // the file system cannot do that, removed by its maker as before.
  FILE_DISPOSITION_INFO dispose{TRUE};
  SetFileInformationByHandle(Native(file), FileDispositionInfo, &dispose, sizeof dispose);
  return file;
}

// Takes back the deletion that FileCreateNew asked for. It must run before FileClose, because
// closing the last handle carries the deletion out.
int FileKeepWhenClosed(FileHandle file) {
  if (file == InvalidFile) return 0;
  FILE_DISPOSITION_INFO keep{FALSE};
  if (!SetFileInformationByHandle(Native(file), FileDispositionInfo, &keep, sizeof keep)) {
    DWORD code = GetLastError();
    // A file system that never marked it has nothing to take back.
    if (code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SUPPORTED && code != ERROR_INVALID_FUNCTION) {
      LastError = code;
      return 0;
    }
  }
  return 1;
}

FileHandle FileOpenDiscard() {
  // Not through Open, whose disk check would turn this device away.
  HANDLE h = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) LastError = GetLastError();
  return Wrap(h);
}

int FileClose(FileHandle file) {
  if (file == InvalidFile) return 0;
  if (!CloseHandle(Native(file))) {
    LastError = GetLastError();
    return 0;
  }
  return 1;
}

// Repeats ReadFile until size bytes are in or the file ends, so a short count means the end or a
// failure after some bytes. -1 means an invalid file or a failure before the first byte.
int64_t FileRead(FileHandle file, void* buffer, size_t size) {
  if (file == InvalidFile) return -1;
  auto* at = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    // ReadFile takes a 32-bit count, so a request of 2.5 GiB goes as 1, 1 and 0.5 GiB.
    DWORD want = size - done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - done);
    DWORD got = 0;
    if (!ReadFile(Native(file), at + done, want, &got, nullptr)) {
      LastError = GetLastError();
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

// Returns the bytes written, never a negative value: a count below size is the sign of failure,
// which FileCopy checks.
int64_t FileWrite(FileHandle file, const void* buffer, size_t size) {
  if (file == InvalidFile) return 0;
  const auto* at = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    DWORD want = size - done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - done);
    DWORD put = 0;
    if (!WriteFile(Native(file), at + done, want, &put, nullptr)) {
      LastError = GetLastError();
      break;
    }
    if (put == 0) break;
    // Called before done moves on, so at + done is still the start of this piece, and only the
    // bytes the system accepted are shown.
    if (file == ObservedFile && Observer != nullptr) Observer(at + done, put);
    done += put;
  }
  return static_cast<int64_t>(done);
}

void FileObserveWrites(FileHandle file, FileWriteObserver observer) {
  // If either argument is missing, both variables are cleared, so a null observer or InvalidFile
  // ends the observing.
  ObservedFile = observer != nullptr ? file : InvalidFile;
  Observer = file != InvalidFile ? observer : nullptr;
}

int64_t FileSeek(FileHandle file, int64_t offset, FileSeekOrigin origin) {
  if (file == InvalidFile) return -1;
  DWORD method = origin == SeekStart ? FILE_BEGIN : origin == SeekCurrent ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER at;
  if (!SetFilePointerEx(Native(file), distance, &at, method)) {
    LastError = GetLastError();
    return -1;
  }
  return at.QuadPart;
}

int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size;
  if (file == InvalidFile || !GetFileSizeEx(Native(file), &size)) return -1;
  return size.QuadPart;
}

int FileSync(FileHandle file) {
  if (file == InvalidFile) return 0;
  if (!FlushFileBuffers(Native(file))) {
    LastError = GetLastError();
    return 0;
  }
  return 1;
}

int FileDelete(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  if (!DeleteFileW(Widen(path).c_str())) {
    LastError = GetLastError();
    return 0;
  }
  return 1;
}

int FileRename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return 0;
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy;
  // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
  if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    LastError = GetLastError();
    return 0;
  }
  return 1;
}

int FileSameInode(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!Information(a, &ia) || !Information(b, &ib)) return 0;
  // An index is unique only within its volume, so both are compared.
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

int FileStampOf(FileHandle file, FileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (file == InvalidFile || !GetFileInformationByHandle(Native(file), &info)) return 0;
  StampFrom(info, stamp);
  return 1;
}

int FileStampAt(const char* path, FileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!Information(path, &info)) return 0;
  StampFrom(info, stamp);
  return 1;
}

FileKind FileKindAt(const char* path) {
  if (path == nullptr || path[0] == '\0') return FileMissing;
  DWORD a = GetFileAttributesW(Widen(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return FileMissing;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return FileFolder;
  HANDLE h = CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // The attributes showed that the name exists, so a file that cannot be opened still counts as
  // regular.
  if (h == INVALID_HANDLE_VALUE) return FileRegular;
  DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_DISK ? FileRegular : FileOther;
}

int FileIsFolder(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  DWORD a = GetFileAttributesW(Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t FileFreeSpace(const char* path) {
  ULARGE_INTEGER free_to_caller;
  if (path == nullptr || !GetDiskFreeSpaceExW(Widen(path).c_str(), &free_to_caller, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(free_to_caller.QuadPart);
}

void SetOwnModulePath(const char* path) {
  OverridePath[0] = '\0';
  // A path of 256 bytes or more is not cut but dropped, leaving no override.
  if (path != nullptr && std::strlen(path) < sizeof OverridePath) std::strcpy(OverridePath, path);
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
  OwnPath[0] = '\0';
  wchar_t wide[32768];
  DWORD n = GetModuleFileNameW(nullptr, wide, sizeof wide / sizeof wide[0]);
  // A count equal to the buffer's size means the path was cut; an empty text is returned then.
  if (n == 0 || n >= sizeof wide / sizeof wide[0]) return OwnPath;
  std::string path = Narrow(wide);
  if (path.size() < sizeof OwnPath) std::strcpy(OwnPath, path.c_str());
  return OwnPath;
}

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

const char* FileErrorText() {
  static char text[256];
  wchar_t wide[256];
  // No arguments are passed, so inserts such as %1 must stay unexpanded.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, LastError, 0, wide,
                           sizeof wide / sizeof wide[0], nullptr);
  std::string t = n > 0 ? Narrow(wide) : std::string();
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ' || t.back() == '.')) t.pop_back();
  if (t.empty()) t = "Windows error " + std::to_string(LastError);
  std::snprintf(text, sizeof text, "%s", t.c_str());
  return text;
}

void FileSetMode(FileHandle, unsigned, bool) {}

int FileNameTaken(const char* path) {
  return path != nullptr && path[0] != '\0' && GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads LastError, so it must be asked right after the failed call; CreateNewFile and SetFileAside
// try another random name when it is true.
int FileFailedOnATakenName() { return LastError == ERROR_FILE_EXISTS || LastError == ERROR_ALREADY_EXISTS; }

int FileSecondName(const char* path, const char* second, int* moved) {
  *moved = 0;
  std::wstring from = Widen(path), to = Widen(second);
  if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return 1;
  LastError = GetLastError();
  if (LastError == ERROR_ALREADY_EXISTS || LastError == ERROR_FILE_EXISTS) return 0;
  // No hard links here (FAT, a network share): move it, replacing nothing.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    *moved = 1;
    return 1;
  }
  // The move's failure replaces the link's as the reason told.
  LastError = GetLastError();
  return 0;
}

uint64_t FileRandomBits() {
  unsigned int high = 0, low = 0;
  rand_s(&high);
  rand_s(&low);
  return static_cast<uint64_t>(high) << 32 | low;
}

int FileErrorCode() { return static_cast<int>(LastError); }
void FileSetError(int code) { LastError = static_cast<DWORD>(code); }
