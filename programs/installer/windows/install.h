// The Windows installer's work, apart from its record area.
#pragma once

#include <cstddef>

// Runs the installer with the bytes of its record area (tag, length, record)
// and its own file as the archive; returns the exit status: 0 installed (or
// removed), 1 failure (nothing left behind), 2 declined or incomplete.
int RunWindowsInstaller(const volatile unsigned char* area, size_t area_size);
