// The installer program's work, apart from its record area so that tests and
// fuzz targets can run it on records and archives it did not make.
#pragma once

#include <cstddef>

#include "programs/installer/linux/front_end.h"

// Runs the installer: argv as the program got it, the bytes of its record
// area (the tag, the length, the record), and its own file (OwnModulePath)
// as the archive. `windows` makes the installer's windows, used when it was
// started without a terminal and a display can be opened (null: the
// terminal form always). Returns the exit status: 0 installed, removed or
// checked, 1 a failure (nothing left behind), 2 declined or never completed.
int RunInstaller(int argc, char** argv, const unsigned char* area, size_t area_size,
                 WindowFrontEndMaker windows = nullptr);
