// The build's temporary file: the name the installer is written under beside
// its final one, and its removal when the process is interrupted.
#pragma once

// The temporary name: Installer with ".exe" (any case) at its end replaced
// by ".T$$", or with ".T$$" added for other names (".exe" alone among them).
extern char TempInstallerName[260];

// TempInstallerName <- the temporary name of the Installer setting.
void MakeTempInstallerName();

// From ArmCleanup until DisarmCleanup, SIGINT and SIGTERM remove the file at
// path before the signal ends the process. The handler only unlinks a name
// prepared beforehand and re-raises the signal.
void ArmCleanup(const char* path);
void DisarmCleanup();
