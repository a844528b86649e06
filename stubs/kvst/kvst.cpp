/*
 * Turns a saver record into the text of the settings and preview windows, and into the argument
 * list that runs the projector. The functions that take a record refuse one that is null or
 * shorter than SaverRecordSize, because they read it at fixed offsets. Results go into the
 * caller's buffers, so no memory has to be freed across the library's boundary. No state is kept
 * between calls.
 */
#include "stubs/kvst/kvst.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/process.h"
#include "records/records.h"

namespace {

// Text that does not fit is cut: size 2048 keeps 2047 bytes and the terminator. The result is the
// length written, not the length wanted.
int Emit(const std::string& text, char* out, int size) {
  if (out == nullptr || size <= 0) return -1;
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Judged by the first bytes alone: the ELF signature or a script's "#!". The checks on n keep a
// short file from matching by bytes that were never read.
bool HostProgram(const std::string& path) {
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return false;
  unsigned char head[4] = {};
  int64_t n = FileRead(f, head, 4);
  FileClose(f);
  if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

}  // namespace

extern "C" int kvst_version() { return 401; }

// The screensaver program casts the looked-up address to its own function type, which no compiler
// checks, so a change of parameters here must be made there too. The preview function shares that
// type.
extern "C" int kvst_settings_window(const unsigned char* r, int length, const char* folder, char* out, int size) {
  if (r == nullptr || length < SaverRecordSize) return -1;
  std::string text;
  // The three lines have one width.
  static_assert(SaverMessage2Width == SaverMessage1Width && SaverMessage3Width == SaverMessage1Width);
  for (int line : {SaverMessage1, SaverMessage2, SaverMessage3}) text += RecordText(r + line, SaverMessage1Width) + "\n";
  std::string picture = std::string(folder) + "/SETTING.bmp";
  text += "picture: " + picture + (access(picture.c_str(), R_OK) == 0 ? "" : " (missing)") + "\n";
  int32_t x = LoadI32(r + SaverLinkX);
  // An x of -1 marks a record without a link; its other link fields are then not read.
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

extern "C" int kvst_preview_window(const unsigned char* r, int length, const char* folder, char* out, int size) {
  if (r == nullptr || length < SaverRecordSize) return -1;
  if (r[SaverHasPreview] == 0) return Emit("preview: none\n", out, size);
  std::string picture = std::string(folder) + "/PREVIEW.bmp";
  return Emit("preview: " + picture + "\n", out, size);
}

extern "C" int kvst_run_command(const unsigned char* r, int length, const char* folder, const char* runner,
                                char* storage, int storage_size, char** argv, int max, char* out, int size) {
  if (r == nullptr || length < SaverRecordSize || argv == nullptr || max < 2) return -1;
  std::string projector = std::string(folder) + "/" + RecordText(r + SaverExeName, SaverExeNameWidth);
  std::vector<std::string> words;
  // With a runner the projector's format is not examined, as it may belong to another system.
  if (runner != nullptr && runner[0] != '\0') {
    words = SplitCommandLine(runner);
  } else if (!HostProgram(projector)) {
    Emit(projector + " is not a program this system runs; set LUMIVERT_RUNNER to one that runs it "
                     "(for example wine)",
         out, size);
    return 0;
  }
  // Added after the split, so a folder with blanks stays one argument.
  words.push_back(projector);
  int count = 0;
  int used = 0;
  for (const std::string& w : words) {
    // One entry is held back for the closing null: max 32 takes 31 words. A word of 5 characters
    // needs 6 bytes of storage.
    if (count + 1 >= max || used + static_cast<int>(w.size()) + 1 > storage_size) return -1;
    std::memcpy(storage + used, w.c_str(), w.size() + 1);
    // These pointers are good only as long as the caller's storage is.
    argv[count++] = storage + used;
    used += static_cast<int>(w.size()) + 1;
  }
  argv[count] = nullptr;
  return count;
}
