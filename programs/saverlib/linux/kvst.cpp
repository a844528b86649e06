/*
 * Checks the raw arguments of the library's C entry points and hands them on to the settings,
 * preview and player code. The functions that take a record refuse a null one, or one shorter than
 * SaverRecordSize, before a field is read from it. Printed output and the text calls draw on the
 * same SettingsText and PreviewText, so both give the same content. Nothing is kept between calls;
 * results go into the caller's buffers.
 */
#include "programs/saverlib/linux/kvst.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/records/records.h"
#include "programs/common/runner.h"
#include "programs/saverlib/linux/player.h"
#include "programs/saverlib/linux/preview.h"
#include "programs/saverlib/linux/settings.h"

namespace {

// Text that does not fit is cut, not refused: size 5 and "preview" give "prev" and 4. The result
// counts the bytes written without the terminator, so a cut can't be told from it.
int Emit(const std::string& text, char* out, int size) {
  if (out == nullptr || size <= 0) return -1;
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

std::string PreviewText(const unsigned char* r, const std::string& folder) {
  std::string path = PreviewPicturePath(r, folder);
  return path.empty() ? "preview: none\n" : "preview: " + path + "\n";
}

// Opens a connection only to learn whether one can be had and closes it at once; the window code
// gets the display's name, not this connection.
bool CanOpen(const char* display) {
  Display* d = XOpenDisplay(display != nullptr && display[0] != '\0' ? display : nullptr);
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

}  // namespace

extern "C" int kvst_version() { return 401; }

extern "C" int kvst_run(int mode, const unsigned char* r, int length, const char* folder, unsigned long window,
                        const char* display) {
  if (r == nullptr || length < SaverRecordSize || folder == nullptr) return 1;
  std::string name = display != nullptr ? display : "";
  if ((mode == KvstSettings || mode == KvstPreview) && !CanOpen(display)) {
    // The text forms, for a saver run where no display is.
    std::string text = mode == KvstSettings ? SettingsText(r, folder) : PreviewText(r, folder);
    std::fputs(text.c_str(), stdout);
    // Flushed here so that output that cannot be written, as on a full disk, ends in status 1
    // rather than passing unnoticed.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  switch (mode) {
    case KvstSettings:
      return ShowSettings(r, folder, window, name);
    case KvstPreview:
      return ShowPreview(r, folder, window, name);
    case KvstFullScreen:
    case KvstInWindow: {
      PlayRequest request;
      request.Record = r;
      request.Folder = folder;
      // A full-screen run ignores the caller's window. Window 0 in KvstInWindow mode means the
      // root window, so Root tells that case from full screen, where Window is 0 too.
      request.Window = mode == KvstInWindow ? window : 0;
      request.Root = mode == KvstInWindow && window == 0;
      request.Display = name;
      return PlayMovie(request);
    }
    default:
      std::fprintf(stderr, "screensaver: the run-time library has no mode %d\n", mode);
      return 1;
  }
}

extern "C" int kvst_settings_window(const unsigned char* r, int length, const char* folder, char* out, int size) {
  if (r == nullptr || length < SaverRecordSize) return -1;
  return Emit(SettingsText(r, folder), out, size);
}

extern "C" int kvst_preview_window(const unsigned char* r, int length, const char* folder, char* out, int size) {
  if (r == nullptr || length < SaverRecordSize) return -1;
  return Emit(PreviewText(r, folder), out, size);
}

extern "C" int kvst_run_command(const unsigned char* r, int length, const char* folder, const char* runner,
                                char* storage, int storage_size, char** argv, int max, char* out, int size) {
  if (r == nullptr || length < SaverRecordSize || argv == nullptr || max < 2) return -1;
  std::string projector = std::string(folder) + "/" + RecordText(r + SaverExeName, SaverExeNameWidth);
  MovieRunner chosen = ChooseRunner(projector, runner, ReadRecordedRunner(folder));
  if (chosen.Kind == RunnerKind::Unavailable) {
    Emit(chosen.Problem, out, size);
    return 0;
  }
  std::vector<std::string> words = chosen.Words;
  words.push_back(projector);
  int count = 0;
  int used = 0;
  for (const std::string& w : words) {
    // One entry stays free for the closing null: with max 3, two words fit and a third returns -1.
    // The added 1 in the storage test is the word's terminator.
    if (count + 1 >= max || used + static_cast<int>(w.size()) + 1 > storage_size) return -1;
    std::memcpy(storage + used, w.c_str(), w.size() + 1);
    argv[count++] = storage + used;
    used += static_cast<int>(w.size()) + 1;
  }
  argv[count] = nullptr;
  return count;
}
