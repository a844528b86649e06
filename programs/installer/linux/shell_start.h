// How the installer file starts when sh runs it (shell_start.cpp).
#pragma once

// The installer file that sh started, when this program is the copy it
// runs: the path it was given (LUMIVERT_INSTALLER_FILE, a file of this
// program's size), else null.
const char* InstallerFileFromShell();
