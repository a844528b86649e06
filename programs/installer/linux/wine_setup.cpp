#include "programs/installer/linux/wine_setup.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "programs/common/runner.h"
#include "programs/common/wine_prefix.h"
#include "programs/installer/linux/register.h"

namespace {

// The terminal form shows a progress line for work of this many units and
// more; the preparation is long work, whatever its units.
constexpr int64_t PreparationUnits = 1 << 20;

// The saver's folder as the list of the prefix's users keeps it: from the
// root (an install with --target may name it from the current folder).
std::string Absolute(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  char here[4096];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + folder : folder;
}

}  // namespace

namespace {

// Whether the saver's movie plays in a prefix of ours: a Windows program
// through wine, when the runner does not name a prefix itself.
bool PlaysInOurPrefix(const MovieRunner& runner) {
  return runner.Kind == RunnerKind::Wine && runner.Program.Machine != WindowsMachine::NotWindows &&
         !RunnerNamesPrefix(runner.Words);
}

}  // namespace

std::string WinePrefixOfSaver(const std::string& projector) {
  return PlaysInOurPrefix(ChooseRunner(projector, std::getenv("LUMIVERT_RUNNER"), "")) ? LumivertWinePrefix() : "";
}

WineSetup PrepareWineForSaver(const std::string& folder, const std::string& projector, bool all_users,
                              InstallerFrontEnd* user) {
  WineSetup setup;
  std::string path = folder + "/" + projector;
  MovieRunner runner = ChooseRunner(path, std::getenv("LUMIVERT_RUNNER"), ReadRecordedRunner(folder));
  if (runner.Kind == RunnerKind::Unavailable) {
    if (runner.Program.Machine != WindowsMachine::NotWindows) {
      setup.Warning = WineMissingText(runner.Program) + "\nThe screensaver is installed and plays once that is done.";
    } else {
      setup.Warning = runner.Problem + ".";
    }
    return setup;
  }
  // wine's prefix is for Windows programs only (an MZ file without a PE
  // header is none), and only when the runner does not name one itself.
  if (!PlaysInOurPrefix(runner) || all_users) return setup;
  std::string prefix = LumivertWinePrefix();
  WinePrefixState state;
  std::string error;
  user->BeginWork("Preparing to play Windows movies...", PreparationUnits);
  bool prepared = PrepareWinePrefix(runner.Words, prefix, runner.Program,
                                    [user](double done) { user->Progress(static_cast<int64_t>(done * PreparationUnits)); },
                                    &state, &error);
  user->EndWork();
  std::string noted;
  if (prefix.empty() || !AddWinePrefixUser(prefix, Absolute(folder), &noted)) {
    user->Note(noted.empty() ? error : noted);
  } else {
    setup.Prefix = prefix;
  }
  if (!prepared) {
    setup.Warning = "Wine could not be prepared to play the movie: " + error +
                    ".\nThe screensaver tries again when it starts.";
  } else {
    setup.Warning = WineCannotRun(state, runner.Program);
  }
  if (!setup.Warning.empty()) setup.Warning += "\nThe screensaver is installed and plays once that is done.";
  return setup;
}

void ReleaseWineOfSaver(const Manifest& manifest, const std::string& folder, std::vector<std::string>* problems) {
  if (manifest.WinePrefix.empty()) return;
  // Only the prefix an installer makes: a manifest names nothing else to remove.
  if (manifest.WinePrefix != LumivertWinePrefix()) {
    problems->push_back(manifest.WinePrefix + " is not the screensavers' wine prefix; it was left as it is");
    return;
  }
  auto installed = [](const std::string& saver_folder) {
    struct stat st;
    return lstat((saver_folder + "/" + ManifestName).c_str(), &st) == 0;
  };
  bool removed = false;
  std::string error;
  if (!ReleaseWinePrefix(manifest.WinePrefix, Absolute(folder), installed, &removed, &error)) {
    problems->push_back(error);
    return;
  }
  if (!removed) return;
  // The folders made for it, deepest first, when nothing else lies in them.
  for (auto it = manifest.WinePrefixMadeFolders.rbegin(); it != manifest.WinePrefixMadeFolders.rend(); ++it) {
    if (*it == manifest.WinePrefix) continue;  // went with the prefix
    if (!MadeFolderMayGo(*it, manifest.WinePrefix)) {
      problems->push_back("the record of the install names the folder " + *it +
                          ", which this installer does not make: it was left as it is");
      continue;
    }
    rmdir(it->c_str());
  }
}
