/*
 * Gives fuzz targets a per-process scratch folder and simple whole-file reads and writes inside
 * it.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "os/file.h"

const std::string& ScratchFolder() {
  static std::string folder = [] {
    char base[] = "/tmp/lumivert-fuzz-XXXXXX";
    if (mkdtemp(base) == nullptr) std::abort();
    return std::string(base);
  }();
  return folder;
}

std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  unlink(path.c_str());
  FileHandle f = FileCreateNew(path.c_str());
  // A short or failed write aborts, so no target runs on a truncated input.
  if (f == InvalidFile || FileWrite(f, data, size) != static_cast<int64_t>(size)) std::abort();
  FileClose(f);
  return path;
}

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return bytes;
  char buffer[65536];
  // Stops at the end or at an error, keeping the bytes read so far.
  for (int64_t n; (n = FileRead(f, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  FileClose(f);
  return bytes;
}

void RemoveTree(const std::string& path) {
  // Errors are dropped, so a missing folder is no failure.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}
