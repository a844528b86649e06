#include "programs/installer/linux/idle_starter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/glue/glue.h"
#include "os/file.h"
#include "os/folders.h"
#include "os/new_file.h"
#include "os/process.h"
#include "core/records/program_sets.h"
#include "programs/common/idle_desktop.h"
#include "programs/common/idle_settings.h"
#include "programs/installer/linux/desktop.h"
#include "programs/installer/linux/own_files.h"
#include "programs/installer/linux/register.h"

namespace {

constexpr const char* OwnKey = "X-Lumivert-Idle-Starter=1";

std::string DefaultProgram() { return DataHome() + "/lumivert/idle-starter/" + IdleStarterProgramName; }

std::string DefaultAutostart() {
  std::string config = XdgFolder("XDG_CONFIG_HOME", "/.config");
  return (config.empty() ? std::string(".config") : config) + "/autostart/" + IdleStarterEntryName;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder of the file (the settings name it as made already).
bool MakeFolderFor(const std::string& path, std::string* error) {
  std::vector<std::string> made;
  std::string folder = FolderOf(path);
  if (!MakeFolders(folder, 0755, &made)) {
    *error = folder + ": cannot be made (" + FileErrorText() + ")";
    return false;
  }
  return true;
}

// The names the installer gives its temporaries of the starter's files; the
// settings windows of the screensavers write the settings under others.
constexpr const char* OwnTemporarySuffix = ".lumivert-part";
std::string SettingsTemporaryPrefix() { return "." + std::string("idle-starter.conf") + "."; }
std::string ProgramTemporaryPrefix() { return "." + std::string(IdleStarterProgramName) + "."; }


// The STARTER piece of the installer's own archive, written over the program.
// 1 done, 0 failed (*error).
int UnpackStarter(const std::string& program, std::string* error) {
  GlueResetErrors(0);
  if (GlueOpen(nullptr) == InvalidFile || GlueFind(IdleStarterEntry, FindData) == nullptr) {
    *error = std::string(OwnModulePath()) + ": the installer's pieces cannot be read";
    if (GlueReaderHandle() != InvalidFile) GlueClose(GlueReaderHandle());
    return 0;
  }
  NewFile out;
  bool ok = CreateNewFile(&out, program.c_str(), FileModeProgram, ProgramTemporaryPrefix().c_str(), OwnTemporarySuffix);
  if (ok) {
    GlueSetExtractHandle(out.Handle);
    ok = GlueExtract(IdleStarterEntry, nullptr) && CommitNewFile(&out, FlushWhenReplacing);
    GlueSetExtractTarget(nullptr);
    if (!ok) DiscardNewFile(&out);
  }
  if (!ok) *error = program + ": cannot be written (" + FileErrorText() + ")";
  GlueClose(GlueReaderHandle());
  return ok ? 1 : 0;
}

// The desktops whose sessions run no screensaver host of their own: there
// the starter is wanted now, not only from the next login.
bool WantedNow() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
  DesktopSession session = CurrentSession();
  return session.Family != DesktopFamily::Other || session.Wayland;
}

// The starter program and its entry where the installs put them: a name
// the settings file gives for them is acted on only when it is of that form.
bool NamedAs(const std::string& path, const char* folder, const char* name) {
  std::string tail = std::string("/") + folder + "/" + name;
  return path.size() > tail.size() && path[0] == '/' && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
         path.find("/../") == std::string::npos && path.find("/./") == std::string::npos;
}
bool IsStarterProgramPath(const std::string& path) { return NamedAs(path, "idle-starter", IdleStarterProgramName); }
bool IsStarterEntryPath(const std::string& path) { return NamedAs(path, "autostart", IdleStarterEntryName); }

bool IsOurs(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// What a run killed while it wrote the starter's files left beside them.
void RemoveStarterTemporaries(const std::string& path, const IdleSettings& settings) {
  RemoveOwnTemporaries(path, SettingsTemporaryPrefix().c_str(), OwnTemporarySuffix);
  if (IsStarterProgramPath(settings.Program)) {
    RemoveOwnTemporaries(settings.Program, ProgramTemporaryPrefix().c_str(), OwnTemporarySuffix);
  }
  if (IsStarterEntryPath(settings.Autostart)) RemoveOwnTemporaries(settings.Autostart);
}

}  // namespace

std::string IdleStarterEntryText(const std::string& program) {
  if (program.find_first_of("\r\n") != std::string::npos) return "";
  std::string exec = DesktopExecArgument(program);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Lumivert idle starter\n"
         "Comment=Plays your Lumivert screensaver when the desktop is idle and runs no screensaver of its own\n"
         "Exec=" + exec + "\n" +
         // A value's backslashes would need escapes of their own: then the
         // entry goes without the check that the program is still there.
         (program.find('\\') == std::string::npos ? "TryExec=" + program + "\n" : std::string()) +
         "Terminal=false\n"
         "NoDisplay=true\n"
         "StartupNotify=false\n"
         "X-GNOME-Autostart-enabled=true\n" +
         std::string(OwnKey) + "\n";
}

bool IsOwnIdleStarterEntry(const std::string& text) { return ("\n" + text).find(std::string("\n") + OwnKey + "\n") != std::string::npos; }

void PlanIdleStarter(bool carried, const std::string& saver_path, Manifest* manifest) {
  std::string path = carried ? IdleSettingsPath() : "";
  manifest->IdleStarter = path;
  manifest->IdleStarterSaver = path.empty() ? "" : saver_path;
  manifest->IdleStarterMadeFolders = path.empty() ? std::vector<std::string>() : MissingFolders(FolderOf(path));
}

bool PlaceIdleStarter(Manifest* manifest, std::vector<std::string>* said, std::vector<std::string>* problems) {
  if (manifest->IdleStarter.empty()) return true;
  std::string path = manifest->IdleStarter, saver_path = manifest->IdleStarterSaver;
  std::vector<std::string> planned = manifest->IdleStarterMadeFolders;
  // What could not be set up is not noted as done.
  manifest->IdleStarter.clear();
  manifest->IdleStarterSaver.clear();
  manifest->IdleStarterMadeFolders.clear();
  IdleSettings settings;
  bool exists = false;
  std::string error;
  if (!ReadIdleSettings(path, &settings, &exists, &error)) {
    problems->push_back(error + "; the idle starter was not set up for this screensaver");
    return false;
  }
  IdleSettings before = settings;
  if (settings.Program.empty()) settings.Program = DefaultProgram();
  if (settings.Autostart.empty()) settings.Autostart = DefaultAutostart();
  RemoveStarterTemporaries(path, settings);

  // Its autostart entry, unless one of another program's has the name.
  std::string entry = IdleStarterEntryText(settings.Program), old;
  bool entry_exists = false, write_entry = false;
  if (entry.empty()) {
    problems->push_back(settings.Program + ": a path with a line break cannot start from an autostart entry");
  } else if (!ReadOwnFile(settings.Autostart, &old, &entry_exists, &error)) {
    problems->push_back(error + "; it was left as it is, and the idle starter does not start at login");
  } else if (entry_exists && !IsOwnIdleStarterEntry(old)) {
    problems->push_back(settings.Autostart + " belongs to another program and was left as it is; the idle starter "
                        "does not start at login");
  } else {
    write_entry = old != entry;
  }

  // The settings first, naming everything made for the starter and the
  // folders for it before they are made: whenever the run ends, the last
  // uninstall finds all of it there.
  size_t made_before = settings.MadeFolders.size();
  for (const std::string& file : {path, settings.Program, settings.Autostart}) {
    if (file == settings.Autostart && !write_entry) continue;
    for (const std::string& f : MissingFolders(FolderOf(file))) {
      if (std::find(settings.MadeFolders.begin(), settings.MadeFolders.end(), f) == settings.MadeFolders.end()) {
        settings.MadeFolders.push_back(f);
      }
    }
  }
  if (!IdleServes(settings, saver_path)) settings.Savers.push_back(saver_path);
  settings.Plays = saver_path;
  auto undo_folders = [&] {
    for (size_t i = settings.MadeFolders.size(); i-- > made_before;) rmdir(settings.MadeFolders[i].c_str());
  };
  if (!MakeFolderFor(path, &error) ||
      !WriteIdleSettings(path, settings, &error, SettingsTemporaryPrefix().c_str(), OwnTemporarySuffix)) {
    problems->push_back(error + "; the idle starter does not know this screensaver");
    undo_folders();
    return false;
  }
  if (!MakeFolderFor(settings.Program, &error) || !UnpackStarter(settings.Program, &error)) {
    problems->push_back(error + "; the idle starter was not set up");
    // The settings as they were.
    std::string ignored;
    if (exists) {
      WriteIdleSettings(path, before, &ignored, SettingsTemporaryPrefix().c_str(), OwnTemporarySuffix);
    } else {
      FileDelete(path.c_str());
    }
    undo_folders();
    return false;
  }
  if (write_entry && (!MakeFolderFor(settings.Autostart, &error) || !WriteOwnFile(settings.Autostart, entry, 0644, &error))) {
    problems->push_back(error + "; the idle starter does not start at login");
  }
  manifest->IdleStarter = path;
  manifest->IdleStarterSaver = saver_path;
  manifest->IdleStarterMadeFolders = planned;
  std::string when = settings.DelaySeconds > 0 ? "after " + DurationText(settings.DelaySeconds) + " idle"
                                                : "a little before the desktop blanks the screen";
  said->push_back("Where no screensaver host runs (GNOME, KDE Plasma, Wayland), the idle starter " + settings.Program +
                  " plays it " + when + "; its settings window sets when.");
  if (WantedNow() && StartArguments({settings.Program}) >= 32) {
    said->push_back("The idle starter runs now, and starts with every login.");
  } else {
    said->push_back("The idle starter starts with the next login.");
  }
  return true;
}

void RemoveIdleStarterSaver(const std::string& path, const std::string& saver_path,
                            const std::vector<std::string>& made, std::vector<std::string>* problems,
                            std::vector<std::string>* kept) {
  if (path.empty()) return;
  IdleSettings settings;
  bool exists = false;
  std::string error;
  if (!ReadIdleSettings(path, &settings, &exists, &error)) {
    problems->push_back(error + "; the idle starter still lists the screensaver");
    return;
  }
  if (!exists) {
    // The install was ended before it wrote the file.
    RemoveOwnTemporaries(path, SettingsTemporaryPrefix().c_str(), OwnTemporarySuffix);
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
    return;
  }
  RemoveStarterTemporaries(path, settings);
  for (size_t i = settings.Savers.size(); i-- > 0;) {
    if (settings.Savers[i] == saver_path) settings.Savers.erase(settings.Savers.begin() + static_cast<long>(i));
  }
  if (settings.Plays == saver_path) settings.Plays = settings.Savers.empty() ? "" : settings.Savers.back();
  if (!settings.Savers.empty()) {
    if (!WriteIdleSettings(path, settings, &error, SettingsTemporaryPrefix().c_str(), OwnTemporarySuffix)) {
      problems->push_back(error + "; the idle starter still lists the screensaver");
    }
    return;
  }
  // The last screensaver: the starter goes with it, as the installs put it
  // in place (other names in the settings are left). A starter that runs
  // ends when it sees its settings go.
  for (const auto& [named, expected] : {std::pair{settings.Program, IsStarterProgramPath(settings.Program)},
                                         std::pair{settings.Autostart, IsStarterEntryPath(settings.Autostart)}}) {
    if (!named.empty() && !expected) {
      kept->push_back(named + " was left as it is: the idle starter's settings name it, but the installer does not "
                      "put it there");
    }
  }
  if (IsStarterProgramPath(settings.Program) && IsOurs(settings.Program) && !FileDelete(settings.Program.c_str())) {
    problems->push_back(settings.Program + ": cannot be removed (" + FileErrorText() + ")");
  }
  std::string text;
  bool entry_exists = false;
  if (IsStarterEntryPath(settings.Autostart) && ReadOwnFile(settings.Autostart, &text, &entry_exists, &error) &&
      entry_exists) {
    if (!IsOwnIdleStarterEntry(text)) {
      kept->push_back(settings.Autostart + " was left as it is: it is no longer the idle starter's");
    } else if (!FileDelete(settings.Autostart.c_str())) {
      problems->push_back(settings.Autostart + ": cannot be removed (" + FileErrorText() + ")");
    }
  }
  // The folders made for them, deepest first, when empty; only folders on
  // the way to one of the three. Those on the way to the settings go after
  // the settings file, which names them all until then: a run killed on the
  // way leaves them named.
  auto on_the_way = [](const std::string& folder, const std::string& file) {
    return !file.empty() && file.compare(0, folder.size() + 1, folder + "/") == 0;
  };
  for (auto it = settings.MadeFolders.rbegin(); it != settings.MadeFolders.rend(); ++it) {
    if (!on_the_way(*it, path) && (on_the_way(*it, settings.Program) || on_the_way(*it, settings.Autostart))) {
      rmdir(it->c_str());
    }
  }
  if (!FileDelete(path.c_str()) && FileErrorCode() != ENOENT) {
    problems->push_back(path + ": cannot be removed (" + FileErrorText() + ")");
  }
  for (auto it = settings.MadeFolders.rbegin(); it != settings.MadeFolders.rend(); ++it) {
    if (on_the_way(*it, path)) rmdir(it->c_str());
  }
}
