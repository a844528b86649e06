// The two program sets a Lumivert carries in its own archive, one for each
// system its installers can be for. The Linux set lies under the entry names
// an installer uses ("INSTALLER", "SCRSAVER", "DLL"); the Windows set under
// the same names with "WIN-" in front. A build copies the project's set under
// the installer's names, so an installer's layout does not depend on its
// target.
#pragma once

#include <cstddef>
#include <cstdint>

enum TargetSystemKind : int { TargetLinux = 0, TargetWindows = 1 };

inline constexpr const char* TargetSystemNames[2] = {"Linux", "Windows"};

// The extension of a new installer for each system, and the name an
// installer gets when none is given: a Windows installer is a program
// (".exe"); a Linux installer is "NAME.run", which the desktops' file
// managers run and "sh NAME.run" starts.
inline constexpr const char* InstallerExtensions[2] = {".run", ".exe"};
inline constexpr const char* DefaultInstallerNames[2] = {"install.run", "install.exe"};

// The system this program itself runs on.
#ifdef _WIN32
inline constexpr int HostSystem = TargetWindows;
#else
inline constexpr int HostSystem = TargetLinux;
#endif

struct ProgramEntryNames {
  const char* Installer;  // the name in an installer
  const char* Windows;    // the Windows program's name in Lumivert's own archive
};
inline constexpr ProgramEntryNames ProgramEntries[] = {
    {"INSTALLER", "WIN-INSTALLER"},
    {"SCRSAVER", "WIN-SCRSAVER"},
    {"DLL", "WIN-DLL"},
};

// The idle starter of Linux installers: one program per user that starts a
// screensaver on desktops without a screensaver host. Only the Linux set has
// one; an installer for Linux carries it under the same name.
inline constexpr const char* IdleStarterEntry = "STARTER";

inline bool SameEntryName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// The own-archive entry that holds the target's program of that installer
// entry name; other names are the same for both targets.
inline const char* OwnProgramEntry(int target, const char* installer_entry) {
  if (target != TargetWindows) return installer_entry;
  for (const ProgramEntryNames& e : ProgramEntries) {
    if (SameEntryName(e.Installer, installer_entry)) return e.Windows;
  }
  return installer_entry;
}

// Which system a program is for, from its first bytes: an ELF file is a
// Linux program, an "MZ" file a Windows one; -1 when it is neither.
inline int ProgramSystemOf(const uint8_t* head, size_t length) {
  if (length >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return TargetLinux;
  if (length >= 2 && head[0] == 'M' && head[1] == 'Z') return TargetWindows;
  return -1;
}
