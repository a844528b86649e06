#include "app/checks/paths.h"

#include <cstring>

#include "os/file.h"

char PathDirectory[256];
char PathFileName[2560];

namespace {

const char* LastOf(const char* path, const char* separators) {
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (std::strchr(separators, *p) != nullptr) last = p;
  }
  return last;
}

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

void CopyCut(char* out, size_t capacity, const char* from, size_t length) {
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(out, from, length);
  out[length] = '\0';
}

}  // namespace

bool EndsWithIgnoringCase(const char* text, const char* ending) {
  size_t n = std::strlen(text), m = std::strlen(ending);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    if (Folded(text[n - m + i]) != Folded(ending[i])) return false;
  }
  return true;
}

void DirectoryPart(const char* path) {
  if (path == nullptr) path = "";
  const char* cut = LastOf(path, "/\\");
  if (cut == nullptr) {
    PathDirectory[0] = '\0';
    return;
  }
  size_t length = static_cast<size_t>(cut - path);
  if (*cut == '/' && length == 0) length = 1;  // the root folder keeps its slash
  CopyCut(PathDirectory, sizeof PathDirectory, path, length);
}

void FileNamePart(const char* path) {
  if (path == nullptr) path = "";
  DirectoryPart(path);
  const char* cut = LastOf(path, "/\\:");
  const char* name = cut ? cut + 1 : path;
  CopyCut(PathFileName, sizeof PathFileName, name, std::strlen(name));
  if (std::strcmp(PathFileName, ".") == 0 || std::strcmp(PathFileName, "..") == 0 ||
      std::strpbrk(PathFileName, "|<>") != nullptr) {
    PathFileName[0] = '\0';
  }
}

void CopyFileName(const char* path, char field[64]) {
  if (path == nullptr) path = "";
  const char* cut = LastOf(path, "/\\:");
  const char* name = cut ? cut + 1 : path;
  std::memset(field, 0, 64);
  size_t n = std::strlen(name);
  std::memcpy(field, name, n > 64 ? 64 : n);
}

char JoinSeparator(const char* path) {
  const char* cut = path ? LastOf(path, "/\\") : nullptr;
  return (cut != nullptr && *cut == '\\') ? '\\' : '/';
}

int SamePath(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (FileSameInode(a, b)) return 1;
#ifdef _WIN32
  // Windows names files without regard to case.
  size_t n = std::strlen(a);
  if (std::strlen(b) != n) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (Folded(a[i]) != Folded(b[i])) return 0;
  }
  return 1;
#else
  return std::strcmp(a, b) == 0;
#endif
}

void ResetPathState() {
  PathDirectory[0] = '\0';
  PathFileName[0] = '\0';
}
