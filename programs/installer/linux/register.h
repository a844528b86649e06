// The installed screensaver made known to the desktop, and forgotten again:
// its hack in xscreensaver's list (~/.xscreensaver), its desktop entry, and
// the folders the install made. What was done is kept in the manifest
// (manifest.h), and the uninstall undoes exactly that.
//
// An install plans first and writes later: the plan says what the
// registration will write, so that the manifest, which is part of the
// install folder, can say it before anything outside the folder changes.
#pragma once

#include <string>
#include <vector>

#include "programs/installer/linux/manifest.h"

// ~/.xscreensaver ($HOME's).
std::string XScreenSaverSettingsPath();

// xscreensaver's default hack list on this machine: from its app-defaults
// file, else from its programs, which keep the defaults as text. Empty
// when xscreensaver is not installed.
std::vector<std::string> MachineDefaultHacks();

struct SaverToRegister {
  std::string Name;    // the screensaver's name, as the desktop shows it
  std::string Folder;  // where it was installed
  std::string Saver;   // the screensaver program's path
  // Installed for all users: known to the hosts that read the system's
  // screensavers (a launcher where mate-screensaver and xscreensaver look
  // for hacks, a desktop entry in /usr/share/applications/screensavers,
  // xscreensaver's description of the hack), and to no user's settings.
  // Else the user's own xscreensaver list.
  bool AllUsers = false;
  // Made the selected hack of the user's xscreensaver settings, as the
  // system's "install screen saver" makes a new one the current one: the
  // settings program then opens on it (the action "open the screensaver
  // settings").
  bool Select = false;
};

// The name as a plain file name: letters, digits, '.', '_' and '-'; other
// characters made '-' and a short hash of the name added, so that two names
// never share one.
std::string PlainName(const std::string& name);

// The desktop entry's place for a screensaver of this name: for all users
// /usr/share/applications/screensavers/lumivert-PLAIN.desktop; for one user
// $XDG_DATA_HOME/applications/screensavers/NAME.desktop, which earlier
// installers wrote (the desktops that read screensaver entries run only the
// system's, so a per-user install no longer writes one, and a reinstall or
// an uninstall takes an earlier one away).
std::string DesktopEntryPath(const std::string& name, bool all_users = false);

// The launcher's place for a screensaver of this name: a link to the
// screensaver program, named plainly. For one user, the hack xscreensaver
// runs when the program's own path holds characters it cannot take
// ($XDG_DATA_HOME/lumivert/hacks/PLAIN); for all users, the system's hack
// folder that mate-screensaver and xscreensaver run hacks from
// (/usr/libexec/xscreensaver/lumivert-PLAIN).
std::string LauncherPath(const std::string& name, bool all_users = false);

// xscreensaver's description of the hack, for all users
// (/usr/share/xscreensaver/config/lumivert-PLAIN.xml), and its text.
std::string HackDescriptionPath(const std::string& name);
std::string HackDescriptionText(const std::string& name, const std::string& launcher);

// What an install will write outside its folder.
struct RegistrationPlan {
  std::string SettingsPath;      // ~/.xscreensaver
  bool WriteSettings = false;    // SettingsAfter goes there
  std::string SettingsAfter;
  bool Selects = false;          // SettingsAfter makes the hack the selected one
  std::string Launcher;          // a link to make first ("" none)
  std::string LauncherTarget;    // the screensaver program it leads to
  std::vector<std::string> LauncherFolders;  // folders to make for it, outermost first
  bool KeepBackup = false;       // Backup goes into the install folder
  std::string Backup;            // ~/.xscreensaver as the install found it
  std::string DesktopPath;       // "" when no entry is written
  std::string DesktopText;
  std::vector<std::string> DesktopFolders;  // folders to make for it, outermost first
  std::string DescriptionPath;   // xscreensaver's description of the hack ("" none)
  std::string DescriptionText;
  std::vector<std::string> DescriptionFolders;
  std::string EarlierDesktopEntry;  // a per-user entry an earlier install wrote, to take away
  std::vector<std::string> EarlierDesktopFolders;
};

// Decides what the registration writes. `previous` is the manifest of an
// earlier install into the same folder (empty when none), and `folder` the
// folder it lies in now (its copy of the user's settings is read from
// there): a reinstall adds nothing twice and keeps what the first install
// noted. Fills the registration fields of *manifest as they will be; *said
// gets what the user is told, *problems what cannot be done (the install
// stands either way).
void PlanRegistration(const SaverToRegister& saver, const Manifest& previous, const std::string& folder,
                      RegistrationPlan* plan, Manifest* manifest, std::vector<std::string>* said,
                      std::vector<std::string>* problems);

// Writes what the plan says. What fails is taken out of *manifest and told
// in *problems; false when *manifest changed.
bool ApplyRegistration(const RegistrationPlan& plan, Manifest* manifest, std::vector<std::string>* said,
                       std::vector<std::string>* problems);

// Undoes the registration the manifest lists for the screensaver `saver`
// (as installed): ~/.xscreensaver back to the bytes it had when the install
// found it if nothing has changed it since, else without the hack; the
// desktop entry when it is still the one written; the folders made for it
// when empty. A path in the manifest that is not one this installer would
// have written is refused and told in *problems. *problems gets what
// failed, *kept what was rightly left as it is (a file that is no longer the
// screensaver's).
void UnregisterSaver(const Manifest& manifest, const SaverToRegister& saver, std::vector<std::string>* problems,
                     std::vector<std::string>* kept);

// Whether `made` is a folder an install may have made for `path` and an
// uninstall may take away: `path` itself or a folder above it, named
// plainly (no "." or ".." parts, no doubled slashes), at or below the user's
// data folder or inside the home folder; for all users inside /usr/local,
// /usr/share, /usr/lib or /usr/libexec.
bool MadeFolderMayGo(const std::string& made, const std::string& path, bool all_users = false);

// The folders MakeFolders would make for `folder`, outermost first.
std::vector<std::string> MissingFolders(const std::string& folder);
