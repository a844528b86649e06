// What an install put in place, kept beside the screensaver
// (FOLDER/.lumivert-manifest) so that --uninstall removes exactly that and
// leaves everything else of the user's as it was.
//
// A text file of KEY=VALUE lines, the first "Lumivert-Manifest=1"; keys that
// repeat list several values; unknown keys are ignored. Values hold no line
// breaks (paths with one are never registered).
#pragma once

#include <string>
#include <vector>

inline constexpr const char* ManifestName = ".lumivert-manifest";
// A copy of the user's ~/.xscreensaver as it was before the install added
// the screensaver to it.
inline constexpr const char* XScreenSaverBackupName = ".lumivert-xscreensaver";

struct Manifest {
  std::string Name;                     // the screensaver's name
  bool AllUsers = false;                // installed for all users (Scope=all-users)
  std::vector<std::string> Files;       // plain file names inside the folder
  std::vector<std::string> MadeFolders; // folders the install made, outermost first
  std::string XScreenSaverFile;         // the settings file the hack was added to ("" none)
  std::string XScreenSaverCommand;      // the hack's command there
  bool XScreenSaverCreated = false;     // the file did not exist before
  bool XScreenSaverBackup = false;      // the folder holds the file as it was before
  std::string XScreenSaverWritten;      // Fingerprint of the file as the install left it
  std::string Launcher;                 // the link the hack runs, when the saver's path cannot be ("" none)
  std::vector<std::string> LauncherMadeFolders;  // folders made for it, outermost first
  std::string DesktopEntry;             // the desktop entry written ("" none)
  std::vector<std::string> DesktopMadeFolders;  // folders made for it, outermost first
  std::string HackDescription;          // xscreensaver's description of the hack ("" none)
  std::vector<std::string> HackDescriptionMadeFolders;
  std::string IdleStarter;              // the idle starter's settings file that lists the screensaver ("" none)
  std::string IdleStarterSaver;         // the screensaver program as listed there
  std::string WinePrefix;               // the screensavers' wine prefix the movie plays in ("" none)
  std::vector<std::string> WinePrefixMadeFolders;  // folders made for that prefix, outermost first
  std::vector<std::string> IdleStarterMadeFolders;  // folders made for that file, outermost first
};

std::string ManifestText(const Manifest& manifest);
// 0 when the text is no manifest.
int ParseManifest(const std::string& text, Manifest* manifest);

// A short text that tells one content from another (size and a 64-bit hash):
// whether a file is still as the install wrote it.
std::string Fingerprint(const std::string& bytes);
