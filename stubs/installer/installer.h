// The installer program's work, apart from its record area so that tests and
// fuzz targets can run it on records and archives it did not make.
#pragma once

#include <cstddef>

// Runs the installer: argv as the program got it, the bytes of its record
// area (the tag, the length, the record), and its own file (OwnModulePath)
// as the archive. Returns the exit status: 0 installed or checked, 1 a
// failure (nothing left behind), 2 declined or never completed.
int RunInstaller(int argc, char** argv, const unsigned char* area, size_t area_size);
