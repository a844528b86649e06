// The installer program at the front of every installer Lumivert writes.
//
// It finds its settings record at its marker's place, opens its own file as
// an archive, checks every piece, asks the record's question, and installs
// the screensaver into a folder of its own (installer.cpp), in the terminal
// it was started from or in windows (dialogs.cpp).
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "core/glue/inject.h"
#include "os/file.h"
#include "core/records/records.h"
#include "programs/installer/linux/installer.h"
#include "programs/installer/linux/shell_start.h"
#include "programs/installer/linux/dialogs.h"

namespace {

// The record area: the marker, then room for the tag, the length and the
// record. The build writes the record over it while it copies this program.
// It is read through a volatile pointer, so the compiler neither folds the
// marker into the code nor moves the area out of the file's data.
alignas(64) unsigned char RecordArea[RecordHeaderSize + InstallerRecordSize] = {0x31, 0x55, 0x4C, 0x47,
                                                                                0x32, 0x55, 0x4C, 0x47};

// A cut or damaged installer file can fault while its own pages are read
// in: say so and end, rather than crash.
void Damaged(int) {
  static const char text[] = "installer: this installer file is damaged or incomplete\n";
  ssize_t ignored = write(2, text, sizeof text - 1);
  (void)ignored;
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGBUS, Damaged);
  signal(SIGSEGV, Damaged);
  SetProgramArgv0(argv[0]);
  // Started by "sh NAME.run": this is a copy; the file it names is the one
  // the user started, and the one messages name.
  if (const char* file = InstallerFileFromShell()) SetOwnModulePath(file);
  // A file-size limit makes a write fail, which is reported, rather than
  // ending the program.
  signal(SIGXFSZ, SIG_IGN);
  const volatile unsigned char* area = RecordArea;
  unsigned char copy[sizeof RecordArea];
  for (size_t i = 0; i < sizeof copy; ++i) copy[i] = area[i];
  return RunInstaller(argc, argv, copy, sizeof copy, InstallerWindows);
}
