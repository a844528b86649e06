// The installer's windows (FLTK, linked into the installer program only).
#pragma once

#include <memory>
#include <string>

#include "programs/installer/linux/front_end.h"

// A front end of small windows titled `title`; null when no display can be
// opened.
std::unique_ptr<InstallerFrontEnd> InstallerWindows(const std::string& title);
