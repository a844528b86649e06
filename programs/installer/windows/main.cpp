// The installer program at the front of every Windows installer Lumivert
// writes (programs/installer/windows/install.cpp does the work).
#include <windows.h>
#include <objbase.h>

#include "core/glue/inject.h"
#include "core/records/records.h"
#include "programs/installer/windows/install.h"

namespace {

// The record area: the marker, then room for the tag, the length and the
// record. The build writes the record over it while it copies this program.
// It is read through a volatile pointer, so the compiler neither folds the
// marker into the code nor moves the area out of the file's data.
alignas(64) unsigned char RecordArea[RecordHeaderSize + InstallerRecordSize] = {0x31, 0x55, 0x4C, 0x47,
                                                                                0x32, 0x55, 0x4C, 0x47};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // No system error boxes for a damaged file or a missing disk: the
  // installer says what went wrong itself.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The shell's verbs (the readme's "open") may need COM on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const volatile unsigned char* area = RecordArea;
  return RunWindowsInstaller(area, sizeof RecordArea);
}
