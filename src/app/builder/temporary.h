// The build's temporary file: the new file the installer is written as,
// beside its final name, and its removal when the process is interrupted.
#pragma once

#include <cstddef>

// The temporary of the build under way: the installer's name without ".exe"
// or ".run" (any case; other names whole, ".exe" alone among them), six random
// characters and ".T$$", as "Setup.k3F9q2.T$$". Empty before it is made.
extern char TempInstallerName[4096];

// The start of that name for the installer's path, up to the random part:
// "Setup." for "/home/a/Setup.exe".
void TempInstallerPrefix(const char* installer, char* prefix, size_t size);
inline constexpr char TempInstallerSuffix[] = ".T$$";

// From ArmCleanup until DisarmCleanup, SIGINT and SIGTERM remove the file at
// path before the signal ends the process. The handler only unlinks a name
// prepared beforehand and re-raises the signal.
void ArmCleanup(const char* path);
void DisarmCleanup();
