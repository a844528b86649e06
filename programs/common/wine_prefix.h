// The wine prefix of the Lumivert screensavers: one for all of a user's
// savers, $XDG_DATA_HOME/lumivert/wine, never the user's own ~/.wine.
//
// It is made and booted with no display, so that nothing of wine's can
// reach the screen (its "configuration is being updated" notice, the Mono
// and Gecko installers): Mono and Gecko are switched off, winedbg shows no
// crash dialog and wine makes no menu entries or file types of its own.
// Then a probe of each machine (probe.h) is run in it: what wine really
// runs there, whatever its exit status says.
//
// A state file in the prefix (.lumivert-prefix) says which wine made it,
// which wine last checked it and what ran. A prefix without it is
// incomplete (a run that was ended) and is made again. When wine changes
// (installed, upgraded, its 32-bit half added), its fingerprint changes and
// the next preparation brings the prefix up to date by running the probes
// with no display (wine updates a prefix at the first program it runs); a
// prefix that still cannot run the movie's machine and was made by another
// wine is made again (64-bit wine makes a prefix without the 32-bit half
// that wine32 needs).
//
// Preparations take a lock beside the prefix (.wine.lock), so that two
// savers or an installer and a saver never make it at once. The savers that
// use the prefix are listed beside it (.wine-users): the uninstall of the
// last one removes the prefix.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "programs/common/runner.h"

// What Debian and Ubuntu users type to add wine's 32-bit half.
inline constexpr const char* Wine32Commands =
    "sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install wine32:i386";

// $XDG_DATA_HOME/lumivert/wine; "" when the user has no home.
std::string LumivertWinePrefix();

struct WinePrefixState {
  bool Ready = false;        // booted and checked
  std::string MadeBy;        // the fingerprint of the wine that made it
  std::string CheckedWith;   // ... and of the one that last checked it
  bool Runs32 = false;       // a 32-bit program ran there
  bool Runs64 = false;       // a 64-bit program ran there
};

// The state file's content; Ready is false when there is none or it is damaged.
WinePrefixState ReadWinePrefixState(const std::string& prefix);

// What wine is installed: the runner's program and the files and folders
// of wine's loaders and libraries around it (their identity, size and
// time). It changes when wine is installed, upgraded or gets its 32-bit
// half. Cheap: no program is run.
std::string WineFingerprint(const std::vector<std::string>& runner_words);

// The prefix is ready for this wine and nothing needs to be run.
bool WinePrefixCurrent(const WinePrefixState& state, const std::string& fingerprint);

// When the prefix's wine cannot run the projector: what is missing and what
// to install, in lines for a window; "" when it runs.
std::string WineCannotRun(const WinePrefixState& state, const WindowsProgram& program);

// A Windows movie on a machine without wine: what to install.
std::string WineMissingText(const WindowsProgram& program);

// Makes, boots, brings up to date or makes again the prefix for this wine,
// as the header says, under the lock. `progress` gets the share done
// (0 to 1) now and then while wine works. 1 with *state filled; 0 with the
// reason in *error.
int PrepareWinePrefix(const std::vector<std::string>& runner_words, const std::string& prefix,
                      const WindowsProgram& program, const std::function<void(double)>& progress,
                      WinePrefixState* state, std::string* error);

// The environment words (NAME=VALUE) a movie runs with in the prefix.
std::vector<std::string> WinePrefixEnvironment(const std::string& prefix);

// The savers that use the prefix, by their folder. Adding one that is there
// or removing one that is not changes nothing. 1 on success, else 0 with
// the reason.
int AddWinePrefixUser(const std::string& prefix, const std::string& saver_folder, std::string* error);
// Removes the saver; when no other saver that is still installed uses the
// prefix (`installed` says which folders still hold one), ends its wine and
// removes it with the lock and the list (*removed set).
int ReleaseWinePrefix(const std::string& prefix, const std::string& saver_folder,
                      const std::function<bool(const std::string&)>& installed, bool* removed, std::string* error);

// Removes a folder and everything in it without following a link, nor
// leaving the folder's file system (a wine prefix links to "/"). 1 when it
// is gone.
int RemoveTree(const std::string& path, std::string* error);
