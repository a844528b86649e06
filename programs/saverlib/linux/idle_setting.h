// The one setting the idle starter (programs/idle_starter) adds to the
// screensaver's settings window, when the starter serves this screensaver:
// whether it is the screensaver that plays where no screensaver host runs,
// and after how long idle. Both go to the starter's settings
// file (programs/common/idle_settings.h) when the window closes; the starter
// reads them at once.
#pragma once

#include <string>

// Adds the controls to the window being built, from y on, `width` wide at x;
// returns the y below them (y itself when the starter does not serve the
// screensaver program `saver`).
int AddIdleSetting(int x, int y, int width, const std::string& saver);

// Writes what the user changed; "" when that worked or nothing changed, else
// what went wrong (naming the file and the reason).
std::string SaveIdleSetting();

// The setting as a line of the settings window's text form ("" when the
// starter does not serve the screensaver).
std::string IdleSettingText(const std::string& saver);
