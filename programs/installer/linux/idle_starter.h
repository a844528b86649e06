// The idle starter (programs/idle_starter) as the installer puts it in place:
// one program per user for all Lumivert screensavers,
// $XDG_DATA_HOME/lumivert/idle-starter/lumivert-idle-starter, started at login
// by $XDG_CONFIG_HOME/autostart/lumivert-idle-starter.desktop, with the list
// of the screensavers it serves in its settings file (programs/common/idle_settings.h).
// Each install adds its screensaver to the list and makes it the one that
// plays; each uninstall takes its screensaver out, and the last takes the
// starter, its entry, its settings and the folders made for them away.
#pragma once

#include <string>
#include <vector>

#include "programs/installer/linux/manifest.h"

// Notes in the manifest, before the install does anything, that the
// screensaver at saver_path goes into the starter's list, when the installer
// carries the starter (a per-user install with a STARTER piece).
void PlanIdleStarter(bool carried, const std::string& saver_path, Manifest* manifest);

// After the install, with the installer's own archive closed (it is opened
// again): the starter from the STARTER piece, its autostart entry, and the
// screensaver added to its list, as the manifest planned. *said gets what the
// user is told, *problems what could not be done (the install stands either
// way). False when it could not be set up: the manifest no longer names the
// starter and must be written again.
bool PlaceIdleStarter(Manifest* manifest, std::vector<std::string>* said, std::vector<std::string>* problems);

// Takes the screensaver out of the starter's list in the settings file the
// manifest named; with the last, everything the installs set up for the
// starter goes. Where the install was ended before it wrote the file, the
// folders it made for it (`made`, outermost first) go when empty. *problems
// gets what failed, *kept what was rightly left.
void RemoveIdleStarterSaver(const std::string& settings, const std::string& saver_path,
                            const std::vector<std::string>& made, std::vector<std::string>* problems,
                            std::vector<std::string>* kept);

// The autostart entry's text for the starter program; "" when the path
// cannot be written into one.
std::string IdleStarterEntryText(const std::string& program);
bool IsOwnIdleStarterEntry(const std::string& text);
