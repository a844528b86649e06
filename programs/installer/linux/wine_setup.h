// The installer's part in a movie that plays through wine: the screensavers'
// own wine prefix (programs/common/wine_prefix.h) made and booted while the
// user sees "Preparing to play Windows movies...", so that the saver's first
// start shows the movie and nothing of wine's; what the movie needs that
// this machine lacks, said plainly; and at the uninstall of the last saver
// that uses it, the prefix removed.
#pragma once

#include <string>
#include <vector>

#include "programs/installer/linux/front_end.h"
#include "programs/installer/linux/manifest.h"

struct WineSetup {
  std::string Prefix;   // the prefix the saver plays in, for the manifest ("" none)
  std::string Warning;  // what is missing and how to install it ("" nothing)
};

// The prefix the saver of this projector (its path) will play in, for the
// manifest that is written with the pieces; "" when it plays through no
// prefix of ours.
std::string WinePrefixOfSaver(const std::string& projector);

// For the saver installed in `folder` with its projector there: when the
// movie is a Windows program that runs through wine, prepares the prefix
// and notes the saver as one of its users. An install for all users
// prepares nothing (each user's saver prepares the user's own prefix at its
// first start) and only says what is missing.
WineSetup PrepareWineForSaver(const std::string& folder, const std::string& projector, bool all_users,
                              InstallerFrontEnd* user);

// At --uninstall: the saver no longer uses the prefix its manifest names;
// the last one removes it. What could not be done goes to *problems.
void ReleaseWineOfSaver(const Manifest& manifest, const std::string& folder, std::vector<std::string>* problems);
