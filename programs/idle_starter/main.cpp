// lumivert-idle-starter: plays a user's Lumivert screensaver on desktops
// that run no screensaver host (GNOME, KDE Plasma, Wayland sessions, a bare
// window manager). It travels inside every Linux installer, which puts it in
// place once per user with an XDG autostart entry (programs/idle_starter/starter.h).
#include <cstdio>
#include <cstring>

#include "os/file.h"
#include "programs/idle_starter/starter.h"

#ifndef LUMIVERT_VERSION
#define LUMIVERT_VERSION "unknown"
#endif

namespace {

const char* const Usage =
    "Usage: %s [--status | --stop]\n"
    "Starts the chosen Lumivert screensaver when the session has been idle for the delay\n"
    "set in a screensaver's settings window (else a little under the desktop's own blank\n"
    "delay), unless a screensaver host (xscreensaver, mate-screensaver) plays it or an\n"
    "application keeps the session from going idle. Started by the desktop at login.\n"
    "\n"
    "  --status   show what it sees: the desktop, the idle time's source, the delay,\n"
    "             the screensaver that plays, a running host or inhibitor\n"
    "  --stop     end the starter that runs on this display\n"
    "  --help, --version\n";

}  // namespace

int main(int argc, char** argv) {
  SetProgramArgv0(argv[0]);
  if (argc == 1) return RunIdleStarter();
  if (argc == 2 && std::strcmp(argv[1], "--status") == 0) return PrintIdleStarterStatus();
  if (argc == 2 && std::strcmp(argv[1], "--stop") == 0) return StopIdleStarter();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(Usage, argv[0]);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Lumivert idle starter %s\n", LUMIVERT_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "lumivert-idle-starter: unknown option %s\n", argv[1]);
  std::fprintf(stderr, Usage, argv[0]);
  return 2;
}
