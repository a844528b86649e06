// The screensaver program an installer installs. It reads its settings record
// at its marker's place, takes its command line the way screensaver hosts
// give it (programs/screensaver/linux/options.h), loads its run-time library
// (kvst.dll) from its own folder and lets it run the mode asked for:
//   -c  the settings window,
//   -p  the preview picture,
//   -s  the movie, full screen,
//   --root, -window-id ID, $XSCREENSAVER_WINDOW: the movie in the host's window.
// The program itself needs nothing but the C library; the windows are the
// library's.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

#include "core/glue/inject.h"
#include "os/bytes.h"
#include "os/file.h"
#include "core/records/records.h"
#include "programs/saverlib/linux/kvst.h"
#include "programs/screensaver/linux/options.h"

#ifndef LUMIVERT_VERSION
#define LUMIVERT_VERSION "unknown"
#endif

namespace {

// See the installer: the marker, then room for the tagged record.
alignas(64) unsigned char RecordArea[RecordHeaderSize + SaverRecordSize] = {0x31, 0x55, 0x4C, 0x47,
                                                                            0x32, 0x55, 0x4C, 0x47};

using RunFunction = int (*)(int, const unsigned char*, int, const char*, unsigned long, const char*);

int Fail(const std::string& what) {
  std::fprintf(stderr, "screensaver: %s\n", what.c_str());
  return 1;
}

int LibraryMode(SaverMode mode) {
  switch (mode) {
    case SaverMode::Settings:
      return KvstSettings;
    case SaverMode::Preview:
      return KvstPreview;
    case SaverMode::FullScreen:
      return KvstFullScreen;
    default:
      return KvstInWindow;
  }
}

}  // namespace

int main(int argc, char** argv) {
  SetProgramArgv0(argv[0]);
  SaverCommand command = ParseSaverCommand(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  switch (command.Mode) {
    case SaverMode::Version:
      std::printf("Lumivert screensaver %s\n", LUMIVERT_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case SaverMode::Help:
      std::printf("Usage: %s %s", argv[0], SaverUsage);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case SaverMode::Refused:
      std::fprintf(stderr, "screensaver: %s\n", command.Problem.c_str());
      std::fprintf(stderr, "Usage: %s %s", argv[0], SaverUsage);
      return 1;
    default:
      break;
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
  auto run = reinterpret_cast<RunFunction>(dlsym(handle, "kvst_run"));
  if (run == nullptr) return Fail("the run-time library " + library + " is too old for this screensaver");
  return run(LibraryMode(command.Mode), record, SaverRecordSize, folder.c_str(), command.Window,
             command.Display.c_str());
}
