// A Windows program of a few hundred bytes that does one thing: it ends
// with a status of its own. Run by a runner (wine) it tells whether that
// runner really runs programs of its machine, which the runner's own exit
// status does not: 64-bit wine without its 32-bit half says it cannot run a
// 32-bit program and still ends with status 0.
//
// The file: an MS-DOS header naming the PE header at 0x40, the PE header
// (one section, no relocations, GUI subsystem), and one section at 0x1000
// that holds the code, an import of KERNEL32.dll's ExitProcess and the
// import address table the code calls through.
#pragma once

#include <cstdint>
#include <string>

#include "programs/common/runner.h"

// The status the probe ends with.
inline constexpr int ProbeStatus = 0xA7;

// The probe's bytes for a 32-bit (I386) or 64-bit (Amd64) machine; "" for
// another machine.
std::string WindowsProbeProgram(WindowsMachine machine);
