/*
 * Makes an installed screensaver known to xscreensaver and other hosts, and takes that back on
 * uninstall. PlanRegistration changes no files: it works out the new contents and fills the
 * manifest with what the install is going to do. ApplyRegistration then writes, and corrects the
 * manifest wherever the outcome differs from the plan, returning false if it had to.
 * UnregisterSaver works from the manifest, but acts on a recorded path only when it equals the one
 * the path functions here compute, so those functions and the texts they go with tie install and
 * uninstall together.
 */
#include "programs/installer/linux/register.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "os/file.h"
#include "os/folders.h"
#include "os/new_file.h"
#include "os/process.h"
#include "programs/installer/linux/desktop.h"
#include "programs/installer/linux/own_files.h"
#include "programs/installer/linux/xscreensaver.h"

namespace {

// xscreensaver's programs keep their default resources among some megabytes
// of code.
constexpr int64_t ProgramFileLimit = 64 * 1024 * 1024;

// For messages only. The slash is part of the comparison: with HOME=/home/a, "/home/a/x" becomes
// "~/x" while "/home/ab/x" stays whole.
std::string Tilde(const std::string& path) {
  const char* home = std::getenv("HOME");
  std::string h = home != nullptr ? home : "";
  if (!h.empty() && path.compare(0, h.size() + 1, h + "/") == 0) return "~" + path.substr(h.size());
  return path;
}

// A path without a slash gives "/" here, which lets MissingFolders come to an end on whatever path
// it gets.
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Strictly below `folder`.
bool Inside(const std::string& path, const std::string& folder) {
  // The added slash keeps "/ab" from counting as inside "/a", and the length test turns away "/a/"
  // itself.
  return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size() + 1, folder + "/") == 0;
}

// Inside compares text only, so "/home/a/../b" would pass as inside "/home/a"; paths with such
// parts are turned away here first. The slash put on the end lets a final "/.." be found by the
// same search as one in the middle.
bool PlainAbsolute(const std::string& path) {
  if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
  std::string p = path + "/";
  return p.find("//") == std::string::npos && p.find("/./") == std::string::npos &&
         p.find("/../") == std::string::npos;
}

// readlink adds no terminating null, so the returned length sets the end. A failure gives an empty
// text, which matches no real target.
std::string LinkText(const std::string& path) {
  char text[4096];
  ssize_t n = readlink(path.c_str(), text, sizeof text - 1);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// Whether the launcher's place is free for the link to `target` (nothing
// there, or this link already).
bool LauncherPlaceFree(const std::string& launcher, const std::string& target) {
  struct stat st;
  // An error other than ENOENT leaves unknown what is there, so the place counts as taken.
  if (lstat(launcher.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISLNK(st.st_mode) && LinkText(launcher) == target;
}

// Plans the per-user registration: which path the hack runs, what the settings file is to hold
// afterwards, and what the manifest says about both. The hack may be new, in the list already, or
// there in its earlier quoted form, and each case fills the manifest differently. Where it gives
// up, the launcher goes from both the plan and the manifest, so that no link is made that nothing
// runs.
void PlanHack(const SaverToRegister& saver, const Manifest& previous, const std::string& folder, RegistrationPlan* plan,
              Manifest* m, std::vector<std::string>* said, std::vector<std::string>* problems) {
  std::string path = XScreenSaverSettingsPath();
  // ApplyRegistration tells a per-user plan from one for all users by whether this path is set.
  plan->SettingsPath = path;
  // The hack runs the program by a path xscreensaver can take: its own, or
  // a launcher's.
  std::string program = saver.Saver;
  if (!PlainHackPath(program)) {
    program = LauncherPath(saver.Name, false);
    if (!PlainHackPath(program)) {
      problems->push_back("the screensaver was not added to " + Tilde(path) + ": its path, and the launcher's (" +
                          program + "), hold characters xscreensaver cannot run");
      return;
    }
    if (!LauncherPlaceFree(program, saver.Saver)) {
      problems->push_back("the screensaver was not added to " + Tilde(path) + ": " + program +
                          " is in the way of its launcher");
      return;
    }
    plan->Launcher = program;
    plan->LauncherTarget = saver.Saver;
    plan->LauncherFolders = MissingFolders(ParentOf(program));
    m->Launcher = program;
    m->LauncherMadeFolders = plan->LauncherFolders;
    // On a reinstall the folders exist, so none are missing; the earlier list is carried over, or
    // the uninstall would forget that an install made them.
    if (m->LauncherMadeFolders.empty() && previous.Launcher == program) m->LauncherMadeFolders = previous.LauncherMadeFolders;
  }
  std::string line = HackLine(AsUtf8(saver.Name), program);
  std::string command = HackCommand(program);
  std::string before;
  bool exists = false;
  // A missing file is no failure: `exists` stays false, `before` stays empty, and the file is made
  // new.
  if (!ReadSmallFile(path, &before, &exists)) {
    problems->push_back(path + ": cannot be read (" + FileErrorText() + "); the screensaver was not added to it");
    *plan = RegistrationPlan();
    m->Launcher.clear();
    m->LauncherMadeFolders.clear();
    return;
  }
  // An earlier installer wrote the path in quotes, which xscreensaver cannot
  // run: that hack gives way to this one, in its place in the list.
  std::string quoted = QuotedHackCommand(saver.Saver);
  // `before` stays as read, since it may become the backup; the removal of the old form goes into
  // `current`.
  std::string current = before;
  bool upgraded = previous.XScreenSaverCommand == quoted && RemoveHack(before, quoted, &current);
  std::string after;
  HackAdded added = AddHack(current, line, command, MachineDefaultHacks(), &after);
  if (added == HackAdded::NoList) {
    problems->push_back("xscreensaver's list of screensavers was not found on this machine, so " + Tilde(path) +
                        " was left as it is");
    *plan = RegistrationPlan();
    m->Launcher.clear();
    m->LauncherMadeFolders.clear();
    return;
  }
  m->XScreenSaverFile = path;
  m->XScreenSaverCommand = command;
  // What the previous manifest notes about a created file or a backup is true only of the same
  // settings file and the same hack.
  bool same_hack = previous.XScreenSaverFile == path && (previous.XScreenSaverCommand == command || upgraded);
  if (added == HackAdded::AlreadyThere || upgraded) {
    // Installed before: what the first install noted still holds, and its
    // copy of the settings moves into the new folder, when it is its own.
    if (same_hack) {
      m->XScreenSaverCreated = previous.XScreenSaverCreated;
      // Without an upgrade the old fingerprint is kept rather than taken afresh: if the user has
      // edited the file since, the uninstall must still see that it differs.
      m->XScreenSaverWritten = upgraded ? Fingerprint(after) : previous.XScreenSaverWritten;
      if (previous.XScreenSaverBackup) {
        bool found = false;
        std::string error;
        // The bytes are only gathered into the plan here; ApplyRegistration does not write them.
        if (ReadOwnFile(folder + "/" + XScreenSaverBackupName, &plan->Backup, &found, &error) && found) {
          plan->KeepBackup = true;
          m->XScreenSaverBackup = true;
        } else {
          // Without its copy, the uninstall takes the hack out of the list.
          m->XScreenSaverWritten.clear();
          if (!error.empty()) problems->push_back(error + "; it was not kept");
        }
      }
    }
    if (!upgraded) {
      // ApplyRegistration looks for exactly this sentence at the end of `said` to extend it with
      // the selection, so the wording in both places has to stay the same.
      said->push_back("It is in xscreensaver's list (" + Tilde(path) + ").");
      std::string selected;
      // The file is rewritten only if the selection changes it. The fingerprint moves along only
      // if it matched the file just read; after an edit by the user it stays old, and the
      // uninstall then takes out the hack alone instead of restoring the backup over that edit.
      if (saver.Select && SelectHack(before, command, &selected)) {
        plan->WriteSettings = true;
        plan->Selects = true;
        plan->SettingsAfter = selected;
        // The file as the install left it, with this selection.
        if (same_hack && m->XScreenSaverWritten == Fingerprint(before)) m->XScreenSaverWritten = Fingerprint(selected);
      }
      return;
    }
    // Selecting changes the text, so it has to come before the fingerprint is taken; otherwise the
    // file would look edited at uninstall.
    plan->Selects = saver.Select && SelectHack(after, command, &after);
    if (same_hack) m->XScreenSaverWritten = Fingerprint(after);
    plan->WriteSettings = true;
    plan->SettingsAfter = after;
    return;
  }
  // `after` is both input and output, and is final only from here on: the plan's text and the
  // fingerprint below are both taken from it.
  plan->Selects = saver.Select && SelectHack(after, command, &after);
  plan->WriteSettings = true;
  plan->SettingsAfter = after;
  plan->KeepBackup = exists;
  plan->Backup = before;
  // Exactly one of these two is true for a new hack: the uninstall either deletes a file the
  // install made or restores the copy of one that was there.
  m->XScreenSaverCreated = !exists;
  m->XScreenSaverBackup = exists;
  m->XScreenSaverWritten = Fingerprint(after);
}

// The launcher made as a link under a temporary name, then renamed into its
// place. 1 on success.
int MakeLauncher(const RegistrationPlan& plan, std::vector<std::string>* made, std::string* error) {
  if (!MakeFolders(ParentOf(plan.Launcher), 0755, made)) {
    *error = ParentOf(plan.Launcher) + ": cannot be made (" + FileErrorText() + ")";
    return 0;
  }
  // Only a temporary name already in use is worth another try; other errors end the loop at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char part[7];
    RandomNamePart(part);
    // The form RemoveOwnTemporaries looks for by default, so a link left by a killed run can be
    // found again.
    std::string temporary = plan.Launcher + ".lumivert-" + part + ".tmp";
    if (symlink(plan.LauncherTarget.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    // The rename replaces an earlier launcher in one step, so there is no moment without one.
    if (rename(temporary.c_str(), plan.Launcher.c_str()) == 0) return 1;
    unlink(temporary.c_str());
    break;
  }
  *error = plan.Launcher + ": cannot be made (" + std::strerror(errno) + ")";
  // Innermost first, since rmdir removes only empty folders; one that something else has used
  // meanwhile stays.
  for (auto it = made->rbegin(); it != made->rend(); ++it) rmdir(it->c_str());
  return 0;
}

// The launcher for all users, in the system's hack folder.
bool PlanSystemLauncher(const SaverToRegister& saver, const Manifest& previous, RegistrationPlan* plan, Manifest* m,
                        std::vector<std::string>* problems) {
  // On false nothing has been planned, and PlanRegistration leaves out the desktop entry and the
  // description too, as both name this launcher.
  std::string launcher = LauncherPath(saver.Name, true);
  if (!LauncherPlaceFree(launcher, saver.Saver)) {
    problems->push_back(launcher + " is in the way of the screensaver's launcher; it was not made known to the "
                        "system's screensaver hosts");
    return false;
  }
  plan->Launcher = launcher;
  plan->LauncherTarget = saver.Saver;
  plan->LauncherFolders = MissingFolders(ParentOf(launcher));
  m->Launcher = launcher;
  m->LauncherMadeFolders = plan->LauncherFolders;
  // As in PlanHack, a reinstall keeps the list of folders the earlier install made.
  if (m->LauncherMadeFolders.empty() && previous.Launcher == launcher) m->LauncherMadeFolders = previous.LauncherMadeFolders;
  return true;
}

// xscreensaver's description of the hack, so that xscreensaver-settings
// says what it is.
void PlanHackDescription(const SaverToRegister& saver, const Manifest& previous, RegistrationPlan* plan, Manifest* m,
                         std::vector<std::string>* problems) {
  // Needs plan->Launcher, whose file name goes into the text.
  std::string path = HackDescriptionPath(saver.Name);
  std::string text = HackDescriptionText(saver.Name, plan->Launcher);
  std::string old;
  bool exists = false;
  struct stat st;
  // A file already there may be replaced when it holds this very text or at least the word
  // "Lumivert", which HackDescriptionText puts into each description. That way one with an older
  // wording is still taken over, while a link or a file without the word is left.
  if ((lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) ||
      (ReadSmallFile(path, &old, &exists) && exists && old != text && old.find("Lumivert") == std::string::npos)) {
    problems->push_back(path + " belongs to another program and was left as it is");
    return;
  }
  plan->DescriptionPath = path;
  plan->DescriptionText = text;
  plan->DescriptionFolders = MissingFolders(ParentOf(path));
  m->HackDescription = path;
  m->HackDescriptionMadeFolders = plan->DescriptionFolders;
  if (m->HackDescriptionMadeFolders.empty() && previous.HackDescription == path) {
    m->HackDescriptionMadeFolders = previous.HackDescriptionMadeFolders;
  }
}

void PlanDesktopEntry(const SaverToRegister& saver, const Manifest& previous, RegistrationPlan* plan, Manifest* m,
                      std::vector<std::string>* problems) {
  // The entry runs plan->Launcher, so PlanSystemLauncher has to have succeeded before.
  std::string text = DesktopEntryText(saver.Name, plan->Launcher, saver.Folder);
  std::string path = DesktopEntryPath(saver.Name, true);
  if (text.empty()) {
    problems->push_back("no desktop entry was written: the screensaver's name or folder is not plain UTF-8 text");
    return;
  }
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // The entry is a file of its own; a link there is nobody's to follow.
    problems->push_back(path + " is " + (S_ISLNK(st.st_mode) ? "a link" : "not a plain file") +
                        " and was left as it is; no desktop entry was written");
    return;
  }
  std::string old;
  bool exists = false;
  // An entry is taken over only if it is this screensaver's by its folder; another with the same
  // name stays.
  if (ReadSmallFile(path, &old, &exists) && exists && !IsOwnDesktopEntry(old, saver.Folder)) {
    problems->push_back(path + " belongs to another program and was left as it is");
    return;
  }
  plan->DesktopPath = path;
  plan->DesktopText = text;
  plan->DesktopFolders = MissingFolders(ParentOf(path));
  m->DesktopEntry = path;
  m->DesktopMadeFolders = plan->DesktopFolders;
  // A reinstall found the folders there: the first install made them.
  if (m->DesktopMadeFolders.empty() && previous.DesktopEntry == path) m->DesktopMadeFolders = previous.DesktopMadeFolders;
}

// One file of the registration written with the folders it needs; what
// fails is told and taken out of the manifest. False when the manifest
// changed.
bool WriteRegistrationFile(const std::string& path, const std::string& text, const std::vector<std::string>& planned,
                           const char* what, std::string* noted, std::vector<std::string>* noted_folders,
                           std::vector<std::string>* said, std::vector<std::string>* problems) {
  // An empty path means nothing was planned, so the manifest is right as it stands.
  if (path.empty()) return true;
  std::vector<std::string> made;
  std::string folder = ParentOf(path);
  std::string error;
  if (!MakeFolders(folder, 0755, &made)) {
    problems->push_back(folder + ": cannot be made (" + FileErrorText() + "); no " + what + " was written");
  } else if (!WriteOwnFile(path, text, 0644, &error)) {
    problems->push_back(error + "; no " + what + " was written");
    // Only folders made by this call are taken back, innermost first.
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
  } else {
    said->push_back(std::string("Its ") + what + " is " + Tilde(path) + ".");
    // Compared with the plan, not with the manifest: on a reinstall both lists are empty, and the
    // folders carried over from the earlier install stay noted.
    if (made == planned) return true;
    // Another program made or took away a folder meanwhile.
    *noted_folders = made;
    return false;
  }
  // Nothing was written, so the manifest must not send the uninstall looking for it.
  noted->clear();
  noted_folders->clear();
  return false;
}

}  // namespace

// With HOME unset or empty this is "./.xscreensaver". The uninstall calls it again and compares
// the result with the recorded path, to notice that it runs under another home folder.
std::string XScreenSaverSettingsPath() {
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.xscreensaver";
}

// Gives a name fit for a file name and for xscreensaver's command lines. It goes byte by byte, so
// a character of two bytes in UTF-8 becomes two dashes.
std::string PlainName(const std::string& name) {
  std::string plain;
  for (unsigned char c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    plain += keep ? static_cast<char>(c) : '-';
  }
  // A changed name gets the last eight of the fingerprint's sixteen digits: from
  // "8-0123456789abcdef" the cut starts nine past the dash and leaves "89abcdef". So "My Saver"
  // becomes "My-Saver-" and eight digits, and does not meet a screensaver really called
  // "My-Saver", which keeps its name.
  if (plain != name) plain += "-" + Fingerprint(name).substr(Fingerprint(name).find('-') + 9);
  return plain;
}

// New entries are planned only for all users. The per-user path, with the name unchanged, serves
// to recognise and remove entries of earlier installs.
std::string DesktopEntryPath(const std::string& name, bool all_users) {
  if (all_users) return "/usr/share/applications/screensavers/lumivert-" + PlainName(name) + ".desktop";
  return DataHome() + "/applications/screensavers/" + name + ".desktop";
}

std::string LauncherPath(const std::string& name, bool all_users) {
  if (!all_users) return DataHome() + "/lumivert/hacks/" + PlainName(name);
  // Where the system's xscreensaver keeps its hacks; mate-screensaver runs
  // hacks from there too.
  std::string folder = "/usr/libexec/xscreensaver";
  // The second folder is taken only if the first is missing and the second exists; with neither
  // there, the first is kept and gets made.
  if (!FileIsFolder(folder.c_str()) && FileIsFolder("/usr/lib/xscreensaver")) folder = "/usr/lib/xscreensaver";
  return folder + "/lumivert-" + PlainName(name);
}

// The base name is the same as that of the launcher for all users, since xscreensaver-settings
// finds a hack's description by the name of its program.
std::string HackDescriptionPath(const std::string& name) {
  return "/usr/share/xscreensaver/config/lumivert-" + PlainName(name) + ".xml";
}

// The uninstall builds this text again and deletes the file only if it is equal byte for byte. A
// change of wording therefore makes descriptions written earlier look foreign to it, and they are
// kept.
std::string HackDescriptionText(const std::string& name, const std::string& launcher) {
  std::string label;
  for (char c : AsUtf8(name)) {
    label += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
  }
  // Without a slash rfind gives npos, which plus one is 0, so the whole text is taken.
  std::string program = launcher.substr(launcher.rfind('/') + 1);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
         "<screensaver name=\"" + program + "\" _label=\"" + label + "\">\n\n"
         "  <command arg=\"--root\"/>\n\n"
         "  <_description>\n"
         "The screensaver " + label + ", a Director movie, installed for all users by its Lumivert installer.\n"
         "  </_description>\n"
         "</screensaver>\n";
}

// Looks for xscreensaver's built-in list, first in the resource files, then in its programs, which
// carry the same defaults inside them. The first candidate that yields hacks wins; an unreadable
// one or one without a list is passed over. An empty result means no list was found.
std::vector<std::string> MachineDefaultHacks() {
  std::vector<std::string> candidates = {"/usr/share/X11/app-defaults/XScreenSaver",
                                         "/etc/X11/app-defaults/XScreenSaver",
                                         "/usr/lib/X11/app-defaults/XScreenSaver"};
  for (const char* program : {"xscreensaver-settings", "xscreensaver-demo", "xscreensaver"}) {
    std::string found = ProgramPath(program);
    if (!found.empty()) candidates.push_back(found);
  }
  candidates.push_back("/usr/libexec/xscreensaver/xscreensaver-gfx");
  candidates.push_back("/usr/lib/xscreensaver/xscreensaver-gfx");
  for (const std::string& path : candidates) {
    std::string bytes;
    bool exists = false;
    if (!ReadFileUpTo(path, ProgramFileLimit, &bytes, &exists) || !exists) continue;
    std::vector<std::string> hacks = DefaultHacksIn(bytes);
    if (!hacks.empty()) return hacks;
  }
  return {};
}

// Climbs until a folder exists and puts each missing one in front, so the outermost comes first:
// if only /home/a exists, "/home/a/b/c" gives "/home/a/b", then "/home/a/b/c". Removal walks such
// lists backwards.
std::vector<std::string> MissingFolders(const std::string& folder) {
  std::vector<std::string> missing;
  std::string at = folder;
  while (at.size() > 1 && !FileIsFolder(at.c_str())) {
    missing.insert(missing.begin(), at);
    at = ParentOf(at);
  }
  return missing;
}

// Checks a folder named in a manifest before it is removed, since that file could name anything.
// It must be `path` itself or lie above it, and in the latter case also within a region where
// installs make folders.
bool MadeFolderMayGo(const std::string& made, const std::string& path, bool all_users) {
  if (!PlainAbsolute(made) || !PlainAbsolute(path)) return false;
  if (made != path && !Inside(path, made)) return false;
  if (made == path) return true;
  if (all_users) {
    for (const char* system : {"/usr/local", "/usr/share", "/usr/lib", "/usr/libexec"}) {
      // Strictly below: for an entry in /usr/share/applications/screensavers,
      // "/usr/share/applications" may go, but "/usr/share" may not.
      if (Inside(made, system)) return true;
    }
    return false;
  }
  const char* home = std::getenv("HOME");
  std::string data = DataHome();
  // The data folder is tested on its own because it can lie outside the home folder; unlike the
  // home folder, it may itself be removed.
  return (home != nullptr && Inside(made, home)) || made == data || Inside(made, data);
}

void PlanRegistration(const SaverToRegister& saver, const Manifest& previous, const std::string& folder,
                      RegistrationPlan* plan, Manifest* manifest, std::vector<std::string>* said,
                      std::vector<std::string>* problems) {
  *plan = RegistrationPlan();
  manifest->AllUsers = saver.AllUsers;
  if (saver.AllUsers) {
    // The launcher comes first: both other plans read its path out of `plan`.
    if (PlanSystemLauncher(saver, previous, plan, manifest, problems)) {
      PlanDesktopEntry(saver, previous, plan, manifest, problems);
      PlanHackDescription(saver, previous, plan, manifest, problems);
    }
    return;
  }
  PlanHack(saver, previous, folder, plan, manifest, said, problems);
  // An earlier install wrote a desktop entry of the user's, which no host
  // runs: it goes.
  if (!previous.AllUsers && previous.DesktopEntry == DesktopEntryPath(saver.Name, false)) {
    // Only noted here; ApplyRegistration looks at the file's contents before it removes it.
    plan->EarlierDesktopEntry = previous.DesktopEntry;
    plan->EarlierDesktopFolders = previous.DesktopMadeFolders;
  }
}

bool ApplyRegistration(const RegistrationPlan& plan, Manifest* m, std::vector<std::string>* said,
                       std::vector<std::string>* problems) {
  // Turns false once the manifest no longer says what the plan said, so the caller knows that its
  // text has changed.
  bool same = true;
  std::string error;
  std::vector<std::string> launcher_made;
  // The launcher is made before anything that names it, so xscreensaver's list never gains a hack
  // whose program is missing.
  if (!plan.Launcher.empty() && !MakeLauncher(plan, &launcher_made, &error)) {
    problems->push_back(error + (plan.SettingsPath.empty() ? std::string("; the system's screensaver hosts do not know it")
                                                           : "; the screensaver was not added to " + Tilde(plan.SettingsPath)));
    if (plan.SettingsPath.empty()) {
      // Without its launcher, the entries would run nothing.
      m->DesktopEntry.clear();
      m->DesktopMadeFolders.clear();
      m->HackDescription.clear();
      m->HackDescriptionMadeFolders.clear();
      m->Launcher.clear();
      m->LauncherMadeFolders.clear();
      return false;
    }
    // With the file name cleared, the settings step below is skipped, so the list does not get a
    // hack that cannot run.
    m->XScreenSaverFile.clear();
    m->XScreenSaverCommand.clear();
    m->XScreenSaverCreated = m->XScreenSaverBackup = false;
    m->XScreenSaverWritten.clear();
    m->Launcher.clear();
    m->LauncherMadeFolders.clear();
    same = false;
  } else if (!plan.Launcher.empty() && launcher_made != plan.LauncherFolders) {
    // Only folders really made are noted, not those the plan expected to make.
    m->LauncherMadeFolders = launcher_made;
    same = false;
  }
  if (plan.WriteSettings && !m->XScreenSaverFile.empty()) {
    if (WriteSettingsFile(plan.SettingsPath, plan.SettingsAfter, 0644, &error)) {
      std::string listed = "It is in xscreensaver's list (" + Tilde(plan.SettingsPath) + ").";
      // Extends the sentence PlanHack left when the hack was in the list already, rather than
      // telling the user about the same file twice.
      if (plan.Selects && !said->empty() && said->back() == listed) {
        said->back() = "It is in xscreensaver's list (" + Tilde(plan.SettingsPath) + "), as the selected one.";
      } else {
        said->push_back("It was added to xscreensaver's list (" + Tilde(plan.SettingsPath) + ")" +
                        (plan.Selects ? ", as the selected one." : "."));
      }
    } else {
      problems->push_back(error + "; the screensaver was not added to it");
      // A launcher without its entry in the list has no use, so it goes again together with the
      // folders made for it.
      if (!plan.Launcher.empty()) {
        unlink(plan.Launcher.c_str());
        for (auto it = launcher_made.rbegin(); it != launcher_made.rend(); ++it) rmdir(it->c_str());
        m->Launcher.clear();
        m->LauncherMadeFolders.clear();
      }
      m->XScreenSaverFile.clear();
      m->XScreenSaverCommand.clear();
      m->XScreenSaverCreated = m->XScreenSaverBackup = false;
      m->XScreenSaverWritten.clear();
      same = false;
    }
  }
  // The call stands before "&& same" on purpose: the other way round, an earlier false would skip
  // the write altogether.
  same = WriteRegistrationFile(plan.DesktopPath, plan.DesktopText, plan.DesktopFolders, "desktop entry",
                               &m->DesktopEntry, &m->DesktopMadeFolders, said, problems) && same;
  same = WriteRegistrationFile(plan.DescriptionPath, plan.DescriptionText, plan.DescriptionFolders,
                               "description for xscreensaver", &m->HackDescription, &m->HackDescriptionMadeFolders,
                               said, problems) && same;
  if (!plan.EarlierDesktopEntry.empty()) {
    std::string text;
    bool exists = false;
    struct stat st;
    // The path alone does not prove whose entry it is: it must be a plain file with the
    // installer's own key at the start of a line.
    if (lstat(plan.EarlierDesktopEntry.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ReadSmallFile(plan.EarlierDesktopEntry, &text, &exists) && exists &&
        text.find("\nX-Lumivert-Folder=") != std::string::npos) {
      unlink(plan.EarlierDesktopEntry.c_str());
      std::string folder = ParentOf(plan.EarlierDesktopEntry);
      for (auto it = plan.EarlierDesktopFolders.rbegin(); it != plan.EarlierDesktopFolders.rend(); ++it) {
        // These folders come from the earlier manifest, so they are checked before rmdir.
        if (MadeFolderMayGo(*it, folder)) rmdir(it->c_str());
      }
    }
  }
  return same;
}

// Takes back each part of the registration in turn: the settings file, the launcher, the desktop
// entry, the description. The parts do not depend on one another, so trouble with one is reported
// and the next is still tried. What no longer matches the record goes into `kept` or `problems`
// and stays.
void UnregisterSaver(const Manifest& m, const SaverToRegister& saver, std::vector<std::string>* problems,
                     std::vector<std::string>* kept) {
  std::string path = XScreenSaverSettingsPath();
  const std::string& folder = saver.Folder;
  if (!m.XScreenSaverFile.empty() && m.XScreenSaverFile != path) {
    // The recorded hack must have one of the three forms an install writes: the program's path,
    // that path in quotes, or the per-user launcher. Otherwise a wrong record could take another
    // hack out of the user's list.
    kept->push_back(m.XScreenSaverFile + " was left as it is: this is not the home folder it was installed in");
  } else if (!m.XScreenSaverFile.empty() && m.XScreenSaverCommand != HackCommand(saver.Saver) &&
             m.XScreenSaverCommand != QuotedHackCommand(saver.Saver) &&
             !(m.Launcher == LauncherPath(saver.Name, false) && m.XScreenSaverCommand == HackCommand(m.Launcher))) {
    problems->push_back("the record of the install names the hack \"" + m.XScreenSaverCommand +
                        "\", which is not this screensaver's: " + Tilde(path) + " was left as it is");
  } else if (!m.XScreenSaverFile.empty()) {
    std::string now;
    bool exists = false;
    if (!ReadSmallFile(path, &now, &exists)) {
      problems->push_back(path + ": cannot be read (" + FileErrorText() + "); the screensaver is still listed there");
    } else if (exists) {
      std::string error;
      // An empty fingerprint never counts as unchanged; PlanHack clears it when the backup is
      // lost, which leads to the plain removal of the hack below.
      bool unchanged = !m.XScreenSaverWritten.empty() && Fingerprint(now) == m.XScreenSaverWritten;
      std::string before;
      bool backed_up = false;
      if (unchanged && m.XScreenSaverBackup) {
        // Only the installer's own copy, never a file a link leads to.
        std::string why;
        // A copy that cannot be read back makes the file count as changed, so the hack is taken
        // out instead of the file being replaced with nothing.
        unchanged = ReadOwnFile(folder + "/" + XScreenSaverBackupName, &before, &backed_up, &why) && backed_up;
        if (!why.empty()) problems->push_back(why + "; the screensaver was only taken out of " + Tilde(path));
      }
      if (unchanged && m.XScreenSaverCreated) {
        // The install made the file: it goes.
        if (!FileDelete(path.c_str())) problems->push_back(path + ": cannot be removed (" + FileErrorText() + ")");
      } else if (unchanged && backed_up) {
        // Nobody has touched the file since the install, so putting the old copy back loses no
        // edits.
        if (!WriteSettingsFile(path, before, 0644, &error)) problems->push_back(error);
      } else {
        // The file was edited or there is no copy to restore: only the hack goes and the rest
        // stays. If the hack is no longer listed, nothing is written.
        std::string after;
        if (RemoveHack(now, m.XScreenSaverCommand, &after) && !WriteSettingsFile(path, after, 0644, &error)) {
          problems->push_back(error + "; the screensaver is still listed there");
        }
      }
    }
  }
  if (!m.Launcher.empty() && m.Launcher != LauncherPath(saver.Name, m.AllUsers)) {
    problems->push_back("the record of the install names " + m.Launcher +
                        " as its launcher, which is not where this installer puts it: it was left as it is");
  } else if (!m.Launcher.empty()) {
    struct stat st;
    // The link must still lead to this screensaver's program. One that is gone already is passed
    // over without a message, as both lstat calls fail.
    if (lstat(m.Launcher.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && LinkText(m.Launcher) == saver.Saver) {
      if (unlink(m.Launcher.c_str()) != 0) problems->push_back(m.Launcher + ": cannot be removed (" + std::strerror(errno) + ")");
    } else if (lstat(m.Launcher.c_str(), &st) == 0) {
      kept->push_back(m.Launcher + " was left as it is: it is no longer this screensaver's");
    }
    // Tried even when the launcher was kept; rmdir then fails on the folder that still holds it,
    // and nothing is lost.
    for (auto it = m.LauncherMadeFolders.rbegin(); it != m.LauncherMadeFolders.rend(); ++it) {
      if (MadeFolderMayGo(*it, ParentOf(m.Launcher), m.AllUsers)) rmdir(it->c_str());
    }
  }
  if (!m.DesktopEntry.empty() && m.DesktopEntry != DesktopEntryPath(saver.Name, m.AllUsers)) {
    problems->push_back("the record of the install names " + m.DesktopEntry +
                        " as its desktop entry, which is not where this installer puts it: it was left as it is");
  } else if (!m.DesktopEntry.empty()) {
    std::string text;
    bool exists = false;
    struct stat st;
    // Tested before the read, which would follow a link.
    if (lstat(m.DesktopEntry.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      kept->push_back(m.DesktopEntry + " was left as it is: it is no longer this screensaver's");
    } else if (ReadSmallFile(m.DesktopEntry, &text, &exists) && exists) {
      if (!IsOwnDesktopEntry(text, folder)) {
        kept->push_back(m.DesktopEntry + " was left as it is: it is no longer this screensaver's");
      } else if (!FileDelete(m.DesktopEntry.c_str())) {
        problems->push_back(m.DesktopEntry + ": cannot be removed (" + FileErrorText() + ")");
      }
    }
    // Only the folders that lead to the entry, and only when empty.
    std::string entry_folder = ParentOf(m.DesktopEntry);
    for (auto it = m.DesktopMadeFolders.rbegin(); it != m.DesktopMadeFolders.rend(); ++it) {
      if (MadeFolderMayGo(*it, entry_folder, m.AllUsers)) {
        rmdir(it->c_str());
      } else {
        problems->push_back("the record of the install names the folder " + *it +
                            ", which this installer does not make: it was left as it is");
      }
    }
  }
  // Descriptions are planned only for all users, so one recorded by a per-user install is not
  // acted on.
  if (!m.HackDescription.empty() && (!m.AllUsers || m.HackDescription != HackDescriptionPath(saver.Name))) {
    problems->push_back("the record of the install names " + m.HackDescription +
                        " as its description for xscreensaver, which is not where this installer puts it: it was left "
                        "as it is");
  } else if (!m.HackDescription.empty()) {
    std::string text;
    bool exists = false;
    struct stat st;
    if (lstat(m.HackDescription.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ReadSmallFile(m.HackDescription, &text, &exists) && exists) {
      // Stricter than PlanHackDescription, which accepts the mere word: here a file somebody has
      // edited is kept.
      if (text != HackDescriptionText(saver.Name, LauncherPath(saver.Name, true))) {
        kept->push_back(m.HackDescription + " was left as it is: it is no longer this screensaver's");
      } else if (!FileDelete(m.HackDescription.c_str())) {
        problems->push_back(m.HackDescription + ": cannot be removed (" + FileErrorText() + ")");
      }
    }
    for (auto it = m.HackDescriptionMadeFolders.rbegin(); it != m.HackDescriptionMadeFolders.rend(); ++it) {
      // Always checked by the rules for all users, as a description lies in the system's folders.
      if (MadeFolderMayGo(*it, ParentOf(m.HackDescription), true)) rmdir(it->c_str());
    }
  }
}
