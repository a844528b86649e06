// The screensaver program an installer installs. It reads its settings record
// at its marker's place, loads its run-time library (kvst.dll) from its own
// folder, and
//   -c  shows the settings window's content (three lines, picture, link),
//   -p  the preview window's picture, or that it has none,
//   -s  runs the movie: the projector through LUMIVERT_RUNNER, or directly
//       when it is a program of this system.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "glue/inject.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "records/records.h"

#ifndef LUMIVERT_VERSION
#define LUMIVERT_VERSION "unknown"
#endif

namespace {

// See the installer: the marker, then room for the tagged record.
alignas(64) unsigned char RecordArea[RecordHeaderSize + SaverRecordSize] = {0x31, 0x55, 0x4C, 0x47,
                                                                            0x32, 0x55, 0x4C, 0x47};

using SettingsFunction = int (*)(const unsigned char*, int, const char*, char*, int);
using RunFunction = int (*)(const unsigned char*, int, const char*, const char*, char*, int, char**, int, char*, int);

int Fail(const std::string& what) {
  std::fprintf(stderr, "screensaver: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramArgv0(argv[0]);
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--version") {
    std::printf("Lumivert screensaver %s\n", LUMIVERT_VERSION);
    return 0;
  }
  if (mode != "-c" && mode != "-p" && mode != "-s") {
    std::fprintf(stderr, "Usage: %s -c | -p | -s\n  -c settings window  -p preview window  -s run the screensaver\n",
                 argv[0]);
    return mode == "--help" ? 0 : 1;
  }

  const volatile unsigned char* area = RecordArea;
  uint8_t tagged[sizeof RecordArea];
  for (size_t i = 0; i < sizeof tagged; ++i) tagged[i] = area[i];
  if (LoadU32(tagged) == InjectionMarkerFirst) return Fail("this screensaver's settings were never written");
  if (LoadI32(tagged + 4) != SaverRecordSize || !UnpackRecord(tagged)) return Fail("this screensaver's settings are damaged");
  const unsigned char* record = tagged + RecordHeaderSize;

  std::string self = OwnModulePath();
  std::string folder = self.substr(0, self.rfind('/'));
  if (folder.empty()) folder = "/";
  std::string library = folder + "/" + RecordText(record + SaverLibrary, SaverLibraryWidth);
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Fail("the run-time library " + library + " cannot be loaded: " + dlerror());

  char out[2048];
  if (mode == "-c" || mode == "-p") {
    auto show = reinterpret_cast<SettingsFunction>(dlsym(handle, mode == "-c" ? "kvst_settings_window" : "kvst_preview_window"));
    if (show == nullptr || show(record, SaverRecordSize, folder.c_str(), out, sizeof out) < 0) {
      return Fail("the run-time library cannot describe the window");
    }
    std::fputs(out, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  auto command = reinterpret_cast<RunFunction>(dlsym(handle, "kvst_run_command"));
  if (command == nullptr) return Fail("the run-time library cannot run the movie");
  char storage[4096];
  char* run[32];
  out[0] = '\0';
  int count = command(record, SaverRecordSize, folder.c_str(), std::getenv("LUMIVERT_RUNNER"), storage,
                      sizeof storage, run, 32, out, sizeof out);
  if (count <= 0) return Fail(count == 0 ? out : "the movie's command is too long");
  execvp(run[0], run);
  return Fail(std::string(run[0]) + " cannot be started: " + std::strerror(errno));
}
