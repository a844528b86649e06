// kvst.dll for Windows: the same functions as the Linux library
// (programs/saverlib/linux/kvst.h), with Windows paths. The screensaver loads it from its
// own folder with LoadLibraryW and calls these by name.
#include "programs/saverlib/linux/kvst.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "os/bytes.h"
#include "os/file.h"
#include "os/wide.h"
#include "core/records/records.h"

namespace {

// Copies at most size - 1 bytes and puts a zero after them, so a longer text is cut without an
// error. The result counts the bytes copied, not the zero: a 20-byte text with size 8 gives 7. It
// is -1 only when there is no buffer to write to.
int Emit(const std::string& text, char* out, int size) {
  if (out == nullptr || size <= 0) return -1;
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

bool Readable(const std::string& path) {
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return false;
  FileClose(f);
  return true;
}

// A Windows program starts with "MZ".
bool WindowsProgram(const std::string& path) {
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return false;
  unsigned char head[2] = {};
  int64_t n = FileRead(f, head, 2);
  FileClose(f);
  // A file shorter than two bytes is turned down by the count.
  return n == 2 && head[0] == 'M' && head[1] == 'Z';
}

// A null folder counts as an empty one, and the name then stays relative, with no separator before
// it. Otherwise a separator is added only where none stands: "C:\Saver" and "a.exe" give
// "C:\Saver\a.exe", while "C:/Saver/" keeps its own slash.
std::string Join(const char* folder, const std::string& name) {
  std::string f = folder != nullptr ? folder : "";
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f + name;
}

}  // namespace

extern "C" __declspec(dllexport) int kvst_version() { return 401; }

extern "C" __declspec(dllexport) int kvst_settings_window(const unsigned char* r, int length, const char* folder,
                                                          char* out, int size) {
  // The fields are read at fixed offsets from r, so a shorter record would be read past its end. A
  // longer one is accepted.
  if (r == nullptr || length < SaverRecordSize) return -1;
  std::string text;
  // The loop below reads all three messages with the first one's width; the build stops if the
  // widths ever differ.
  static_assert(SaverMessage2Width == SaverMessage1Width && SaverMessage3Width == SaverMessage1Width);
  for (int field : {SaverMessage1, SaverMessage2, SaverMessage3}) text += RecordText(r + field, SaverMessage1Width) + "\n";
  std::string picture = Join(folder, "SETTING.bmp");
  text += "picture: " + picture + (Readable(picture) ? "" : " (missing)") + "\n";
  int32_t x = LoadI32(r + SaverLinkX);
  if (x == -1) {
    text += "link: none\n";
  } else {
    text += "link: " + RecordText(r + SaverLinkUrl, SaverLinkUrlWidth) + " at " + std::to_string(x) + ", " +
            std::to_string(LoadI32(r + SaverLinkY)) + ", " + std::to_string(LoadI32(r + SaverLinkWidth)) + " x " +
            std::to_string(LoadI32(r + SaverLinkHeight)) + "\n";
  }
  text += RecordText(r + SaverTextA, SaverTextAWidth) + "\n";
  return Emit(text, out, size);
}

extern "C" __declspec(dllexport) int kvst_preview_window(const unsigned char* r, int length, const char* folder,
                                                         char* out, int size) {
  if (r == nullptr || length < SaverRecordSize) return -1;
  // A record without a preview is an answer with a text of its own, not the -1 of bad arguments.
  if (r[SaverHasPreview] == 0) return Emit("preview: none\n", out, size);
  return Emit("preview: " + Join(folder, "PREVIEW.bmp") + "\n", out, size);
}

// On Windows the projector is a program of this system: no runner is needed,
// and one that is given comes first, as on Linux.
extern "C" __declspec(dllexport) int kvst_run_command(const unsigned char* r, int length, const char* folder,
                                                      const char* runner, char* storage, int storage_size,
                                                      char** argv, int max, char* out, int size) {
  // argv needs at least two places, one for the projector and one for the closing null.
  if (r == nullptr || length < SaverRecordSize || argv == nullptr || max < 2) return -1;
  std::string projector = Join(folder, RecordText(r + SaverExeName, SaverExeNameWidth));
  if (!WindowsProgram(projector)) {
    // The reason is optional: Emit's result is dropped, so a null out still gives 0. To the caller
    // 0 means no command, -1 bad arguments or too little room, and a positive number the count of
    // words.
    Emit(projector + " is missing or is not a Windows program", out, size);
    return 0;
  }
  std::string words[2];
  int n = 0;
  if (runner != nullptr && runner[0] != '\0') words[n++] = runner;
  words[n++] = projector;
  int count = 0;
  int used = 0;
  for (int i = 0; i < n; ++i) {
    const std::string& w = words[i];
    // Keeps one place of argv for the null and one byte of storage for each word's zero. With max
    // 2 and a runner, the runner fits (0 + 1 < 2) but the projector does not (1 + 1 >= 2), so the
    // result is -1. argv may then be partly filled with no null at its end, so use it only after a
    // positive result.
    if (count + 1 >= max || used + static_cast<int>(w.size()) + 1 > storage_size) return -1;
    std::memcpy(storage + used, w.c_str(), w.size() + 1);
    // The words live in the caller's storage, which must last as long as argv is used.
    argv[count++] = storage + used;
    used += static_cast<int>(w.size()) + 1;
  }
  argv[count] = nullptr;
  return count;
}
