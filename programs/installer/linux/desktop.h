// What the desktop knows of an installed screensaver: a desktop entry
// ($XDG_DATA_HOME/applications/screensavers/NAME.desktop, read by the
// desktops that list screensavers by desktop entry), and the program that
// opens the running desktop's screensaver settings.
#pragma once

#include <string>
#include <vector>

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::string DataHome();

// The desktop entry's text; "" when the entry cannot be written (a name or
// path with control characters, or a path that is not UTF-8). It carries
// X-Lumivert-Folder, by which the uninstall knows it as its own.
std::string DesktopEntryText(const std::string& name, const std::string& saver_path, const std::string& folder);

// Whether an entry's text is the one written for the screensaver in folder.
bool IsOwnDesktopEntry(const std::string& text, const std::string& folder);

// An argument as the Exec key holds it: quoted when it has a reserved
// character, with '%' doubled and the string escapes applied.
std::string DesktopExecArgument(const std::string& argument);

// An 8-bit text as UTF-8: kept when it already is UTF-8, else read as
// Latin-1.
std::string AsUtf8(const std::string& text);

// The programs that open the screensaver settings, in the order they are
// tried: the running desktop's own (XDG_CURRENT_DESKTOP, a colon-separated
// list), then xscreensaver's.
std::vector<std::vector<std::string>> SettingsPrograms(const char* current_desktop);
