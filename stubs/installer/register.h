// The installed screensaver made known to the desktop, and forgotten again:
// its hack in xscreensaver's list (~/.xscreensaver), its desktop entry, and
// the folders the install made. What was done is kept in the manifest
// (manifest.h), and the uninstall undoes exactly that.
#pragma once

#include <string>
#include <vector>

#include "stubs/installer/manifest.h"

// A file of at most 16 MiB read whole; *exists false (and 1) when there is
// none. 0 when it exists but cannot be read.
int ReadSmallFile(const std::string& path, std::string* bytes, bool* exists);

// Writes the bytes as the file's new content: a new file beside it, flushed,
// then renamed over it, so a failure leaves the old file whole. A symbolic
// link is followed (its target gets the content); an existing file keeps its
// mode. 1 on success, else 0 with the reason in *error.
int ReplaceFile(const std::string& path, const std::string& bytes, unsigned new_mode, std::string* error);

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
  // Made the selected hack of xscreensaver's settings, as the system's
  // "install screen saver" makes a new one the current one: the settings
  // program then opens on it (the action "open the screensaver settings").
  bool Select = false;
};

// Adds the hack and writes the desktop entry. `previous` is the manifest of
// an earlier install into the same folder (empty when none): a reinstall
// adds nothing twice and keeps what the first install noted. Fills the
// registration fields of *manifest; *said gets what the user is told,
// *problems what could not be done (the install stands either way).
void RegisterSaver(const SaverToRegister& saver, const Manifest& previous, Manifest* manifest,
                   std::vector<std::string>* said, std::vector<std::string>* problems);

// Undoes the registration the manifest lists for the screensaver in folder:
// ~/.xscreensaver back to the bytes it had when the install found it if
// nothing has changed it since, else without the hack; the desktop entry
// when it is still the one written; the folders made for it when empty.
// *problems gets what failed, *kept what was rightly left as it is (a file
// that is no longer the screensaver's).
void UnregisterSaver(const Manifest& manifest, const std::string& folder, std::vector<std::string>* problems,
                     std::vector<std::string>* kept);
