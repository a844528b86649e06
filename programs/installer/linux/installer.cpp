// The installer program at the front of every installer Lumivert writes.
//
// It finds its settings record at its marker's place, opens its own file as
// an archive, checks every piece, asks the record's question, and installs
// the screensaver into a folder of its own: the screensaver program under its
// .scr name, the run-time library, the projector, the pictures, the readme and
// the extra file. It records how the movie runs (programs/common/runner.h),
// makes the screensaver known to xscreensaver and the desktop
// (register.h) and notes all it did in a manifest, which --uninstall
// follows. Then it says the record's "installed" message and does the action
// after installing. It talks through a front end (front_end.h): the
// terminal, or windows when it was started without one. Exit status: 0
// installed, 1 failure (nothing is left behind), 2 declined or an installer
// whose settings were never written.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/glue/verify.h"
#include "os/bytes.h"
#include "os/file.h"
#include "os/folders.h"
#include "os/new_file.h"
#include "os/process.h"
#include "core/lzhuf/stream.h"
#include "core/records/program_sets.h"
#include "core/records/records.h"
#include "programs/common/idle_settings.h"
#include "programs/common/pieces.h"
#include "programs/common/runner.h"
#include "programs/installer/linux/desktop.h"
#include "programs/installer/linux/idle_starter.h"
#include "programs/installer/linux/install_folder.h"
#include "programs/installer/linux/installer.h"
#include "programs/installer/linux/manifest.h"
#include "programs/installer/linux/own_files.h"
#include "programs/installer/linux/register.h"
#include "programs/installer/linux/wine_setup.h"

#ifndef LUMIVERT_VERSION
#define LUMIVERT_VERSION "unknown"
#endif

namespace {

constexpr int ExitInstalled = 0;
constexpr int ExitFailed = 1;
constexpr int ExitDeclined = 2;

uint8_t Record[InstallerRecordSize];
std::string ErrorMessage;  // the record's error message (slot 2), may be empty
InstallerFrontEnd* User;   // how the installer speaks with its user

std::string Field(int offset, int width) { return RecordText(Record + offset, width); }

struct Options {
  bool Yes = false;
  bool List = false;
  bool Check = false;
  bool Info = false;
  bool Uninstall = false;
  bool Text = false;
  bool Quiet = false;
  bool AllUsers = false;
  std::string Target;
};

const char* const Usage =
    "Usage: %s [--yes] [--all-users] [--target DIR] [--text | --quiet] [--uninstall]\n"
    "       [--list | --info | --check]\n"
    "Installs the screensaver this installer carries.\n"
    "\n"
    "  --yes         answer the installer's question with yes\n"
    "  --all-users   install for every user of the machine (as root; the default\n"
    "                when started through sudo or pkexec), for the desktops that\n"
    "                run only the system's screensavers (MATE)\n"
    "  --target DIR  install into DIR (default: $XDG_DATA_HOME/lumivert/screensavers/NAME,\n"
    "                for all users /usr/local/lib/lumivert/screensavers/NAME)\n"
    "  --text        talk in the terminal even when started without one\n"
    "  --quiet       print only errors\n"
    "  --uninstall   remove the screensaver this installer installed (in DIR with --target)\n"
    "  --list        show what would be installed, and where\n"
    "  --info        show what the installer holds and does\n"
    "  --check       check every piece without installing\n"
    "  --help, --version\n"
    "\n"
    "Started without a terminal (from a file manager), it asks and reports in windows.\n"
    "Exit status: 0 installed, removed or checked, 1 failure, 2 declined or incomplete.\n";

// Standard output reached its file (a full device shows here); else the
// reason on standard error.
bool OutputWritten() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "installer: cannot write the output (%s)\n", std::strerror(errno ? errno : EIO));
  return false;
}

int Fail(const std::string& reason) {
  User->Error(ErrorMessage, reason);
  return ExitFailed;
}

// What is wrong with a piece, as the user reads it.
std::string PieceFaultText(const char* self, const Piece& p, PieceFault fault) {
  switch (fault) {
    case PieceFault::Missing:
      return std::string(self) + ": the piece " + p.Entry + " is missing";
    case PieceFault::NotPlain:
      return "the file name \"" + p.File + "\" of the piece " + p.Entry + " is not a plain file name";
    case PieceFault::SameFile:
      return "two pieces are both named \"" + p.File + "\"";
    case PieceFault::OwnName:
    case PieceFault::None:
      break;
  }
  return "the piece " + p.Entry + " is named \"" + p.File + "\", a name the installer keeps for itself";
}

unsigned CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

bool PlainFileName(const std::string& name) { return GlueNameIsSafe(name.c_str()); }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The names the screensaver's own record gives the files it opens beside
// itself: they must be the pieces installed, or it would reach outside its
// folder. "" when they are; else the reason.
std::string SaverRecordProblem(const std::string& saver_entry, const std::string& projector, const std::string& library) {
  const GlueEntry* e = GlueFind(saver_entry.c_str(), FindData);
  uint8_t tagged[RecordHeaderSize + SaverRecordSize];
  if (e == nullptr || !GlueReadEntryData(saver_entry.c_str(), EntryMarkerPosition(*e), tagged, sizeof tagged) ||
      LoadI32(tagged + 4) != SaverRecordSize || !UnpackRecord(tagged)) {
    return "the screensaver's settings are damaged";
  }
  std::string run = RecordText(tagged + RecordHeaderSize + SaverExeName, SaverExeNameWidth);
  std::string loads = RecordText(tagged + RecordHeaderSize + SaverLibrary, SaverLibraryWidth);
  if (run != projector) {
    return "the screensaver's projector \"" + run + "\" is not the projector it installs, \"" + projector + "\"";
  }
  if (loads != library) {
    return "the screensaver's library \"" + loads + "\" is not the library it installs, \"" + library + "\"";
  }
  return std::string();
}

bool Present(const char* entry) { return GlueFind(entry, FindData) != nullptr; }

std::string DefaultTarget(const std::string& name, bool all_users) {
  if (all_users) return "/usr/local/lib/lumivert/screensavers/" + name;
  return DataHome() + "/lumivert/screensavers/" + name;
}

// A file name as a word that sh reads as that name, for the commands the
// texts give to type: in single quotes when it holds anything but letters,
// digits and /._+,@%=:-.
std::string ShellWord(const std::string& text) {
  bool plain = !text.empty();
  for (unsigned char c : text) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::strchr("/._+,@%=:-", c) != nullptr);
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Started as root through sudo or pkexec: the install is for all users.
bool StartedToInstallForAllUsers() {
  return geteuid() == 0 && (std::getenv("SUDO_USER") != nullptr || std::getenv("PKEXEC_UID") != nullptr);
}

// Whether the desktop here runs only the system's screensavers: MATE's.
bool OnlySystemScreensaversRun() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return (desktop != nullptr && strcasestr(desktop, "MATE") != nullptr) || ProgramOnPath("mate-screensaver");
}

// The install for all users, asked of pkexec from the windows: this program
// again (the file the system runs, which has the run bit), as root, with
// --all-users --yes; the user is told how it went.
void InstallForAllUsers(const std::string& name) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  pid_t pid = fork();
  if (pid == 0) {
    execlp("pkexec", "pkexec", self, "--all-users", "--yes", "--text", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int code = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) {
    User->Done("The screensaver \"" + name + "\" is installed for all users.",
               {"Choose \"" + name + "\" in the screensaver settings."}, {});
  } else if (code == 126 || code == 127) {
    User->Error("", "the install for all users was not allowed (pkexec ended with status " + std::to_string(code) + ")");
  } else {
    User->Error("", "the install for all users did not succeed (status " + std::to_string(code) + ")");
  }
}

// What the person who got the installer is told about choosing the new
// screensaver.
std::vector<std::string> HowToChooseIt(const std::string& name, const Manifest& m) {
  std::string self = OwnModulePath();
  self = self.substr(self.rfind('/') + 1);
  std::vector<std::string> lines;
  if (m.AllUsers) {
    if (!m.DesktopEntry.empty()) {
      lines.push_back("It is installed for all users: choose \"" + name + "\" in the screensaver settings.");
    }
    return lines;
  }
  if (!m.XScreenSaverFile.empty()) {
    lines.push_back("To use it, open the screensaver settings (xscreensaver) and choose \"" + name + "\".");
  }
  if (OnlySystemScreensaversRun()) {
    lines.push_back("MATE's screensaver runs only screensavers installed for all users: to use it there, install it "
                    "with \"sudo sh " + ShellWord(self) + " --all-users\".");
  }
  return lines;
}

// The record's question, asked unless --yes answered it.
bool Ask(const std::string& question, bool yes, bool quiet) {
  std::string answer_yes = Field(InstallerYes, InstallerYesWidth);
  std::string answer_no = Field(InstallerNo, InstallerNoWidth);
  if (answer_yes.empty()) answer_yes = "Yes";
  if (answer_no.empty()) answer_no = "No";
  if (yes) {
    if (!quiet) std::printf("%s [%s/%s] %s\n", question.c_str(), answer_yes.c_str(), answer_no.c_str(), answer_yes.c_str());
    return true;
  }
  return User->Ask(question, answer_yes, answer_no);
}

// The terminal this installer was started from: standard input is the
// controlling terminal and this process is in its foreground.
bool StartedFromTerminal() { return isatty(0) == 1 && tcgetpgrp(0) == getpgrp(); }

// Progress of the block stream's work, reported to the user: the bytes the
// finished pieces had, and those the stream wrote of the current one.
int64_t WorkBefore;
int32_t StreamSeen;
void ReportStreamProgress() {
  // The stream starts counting again for every piece.
  if (StreamBytesWritten < StreamSeen) WorkBefore += StreamSeen;
  StreamSeen = StreamBytesWritten;
  User->Progress(WorkBefore + StreamSeen);
}
const StreamProgress WorkProgress{ReportStreamProgress, nullptr};
void BeginStreamWork(const std::string& what, int64_t total) {
  WorkBefore = 0;
  StreamSeen = 0;
  User->BeginWork(what, total);
}
void EndStreamWork() { User->EndWork(); }

bool InDesktopSession() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && x[0] != '\0') || (w != nullptr && w[0] != '\0');
}

void ActionAfterInstall(int action, const std::string& folder, const std::string& saver, const std::string& readme,
                        const std::string& name) {
  const char* what = action == ActionStartSaver       ? "start the screensaver"
                     : action == ActionDisplaySettings ? "open the screensaver settings"
                     : action == ActionReadme          ? "show the readme"
                                                       : nullptr;
  if (what == nullptr) return;
  if (!InDesktopSession()) {
    User->Note(std::string("not in a desktop session, so this was skipped: ") + what);
    return;
  }
  if (action == ActionStartSaver) {
    if (StartArguments({folder + "/" + saver, "-s"}) < 32) User->Note("the screensaver could not be started");
  } else if (action == ActionDisplaySettings) {
    // The running desktop's own screensaver settings, else xscreensaver's.
    for (const auto& c : SettingsPrograms(std::getenv("XDG_CURRENT_DESKTOP"))) {
      if (ProgramOnPath(c[0].c_str()) && StartArguments(c) >= 32) return;
    }
    User->Note("no screensaver settings program was found; open your desktop's screensaver settings and choose \"" +
               name + "\"");
  } else {
    std::string path = folder + "/" + readme;
    if (!ProgramOnPath("xdg-open") || StartArguments({"xdg-open", path}) < 32) User->Note("no program to open the readme was found; it is " + path);
  }
}

// The bytes a check of the whole archive expands: its compressed entries.
int64_t CompressedBytes() {
  int64_t total = 0;
  for (int i = 0; i < GlueProbedEntries(); ++i) {
    const GlueEntry* e = GlueEntryAt(i);
    if (e != nullptr && EntryKind(*e) == KindCompressed && EntryDataSize(*e) > 0) total += EntryDataSize(*e);
  }
  return total;
}

// How the movie will play, from the projector's first bytes.
std::string HowTheMoviePlays() {
  const char* setting = std::getenv("LUMIVERT_RUNNER");
  if (setting != nullptr && setting[0] != '\0') return std::string("through ") + setting + " (LUMIVERT_RUNNER)";
  uint8_t head[4] = {};
  if (!GlueReadEntryData("PROJECTOR", 0, head, sizeof head)) return "unknown (its first bytes cannot be read)";
  if (head[0] == 'M' && head[1] == 'Z') {
    std::string wine = ProgramPath("wine");
    return wine.empty() ? "through wine, which is not installed here" : "through " + wine;
  }
  if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return "as a program of this system";
  return "not here: the projector is neither a Windows nor a Linux program";
}

// What --info says: the screensaver, its pieces, and what the installer does.
void PrintInfo(const std::string& name, const std::string& folder, const std::vector<Piece>& pieces, bool all_users) {
  std::printf("Screensaver:   %s\n", name.c_str());
  std::printf("Installs into: %s (%s)\n", folder.c_str(), all_users ? "for all users" : "for this user");
  std::printf("Movie plays:   %s\n", HowTheMoviePlays().c_str());
  if (all_users) {
    std::printf("Made known in: %s, %s, %s\n", LauncherPath(name, true).c_str(), DesktopEntryPath(name, true).c_str(),
                HackDescriptionPath(name).c_str());
  } else {
    std::printf("Made known in: %s\n", XScreenSaverSettingsPath().c_str());
  }
  std::printf("Compressed:    %s\n", Record[InstallerCompressed] != 0 ? "yes" : "no");
  std::printf("Pieces:\n");
  for (const Piece& p : pieces) {
    const GlueEntry* e = GlueFind(p.Entry.c_str(), FindData);
    std::printf("  %-10s %10d bytes  %-10s  %s\n", p.Entry.c_str(), EntryDataSize(*e),
                EntryKind(*e) == KindCompressed ? "compressed" : "plain", p.File.c_str());
  }
  const char* texts[] = {"Question", "Installed", "Error", nullptr, "Unpacking"};
  std::printf("Messages:\n");
  for (int i = 0; i < 5; ++i) {
    if (texts[i] == nullptr) continue;
    std::string text = Field(InstallerMessages + i * InstallerMessageWidth, InstallerMessageWidth);
    std::printf("  %-10s %s\n", texts[i], text.empty() ? "(none)" : ("\"" + text + "\"").c_str());
  }
  std::printf("Answers:       \"%s\" / \"%s\"\n", Field(InstallerYes, InstallerYesWidth).c_str(), Field(InstallerNo, InstallerNoWidth).c_str());
  int action = static_cast<int>(LoadU32(Record + InstallerAction) & 0xFF);
  std::string readme = Field(InstallerReadme, InstallerReadmeWidth);
  std::printf("Afterwards:    %s\n", action == ActionStartSaver       ? "starts the screensaver"
                                     : action == ActionDisplaySettings ? "opens the screensaver settings"
                                     : action == ActionReadme          ? ("shows the readme " + readme).c_str()
                                                                       : "nothing");
}

std::string Trimmed(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder given on the command line as a path from the current folder: the
// screensaver's path is written into the user's settings and run by hosts
// from elsewhere, so it is made absolute ("." parts and doubled slashes go).
std::string Absolute(const std::string& path) {
  std::string full = path;
  if (path[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return path;
    full = std::string(here) + "/" + path;
  }
  std::string out;
  size_t at = 0;
  while (at < full.size()) {
    size_t end = full.find('/', at);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(at, end - at);
    if (!part.empty() && part != ".") out += "/" + part;
    at = end + 1;
  }
  return out.empty() ? "/" : out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The names the installer keeps in an install folder besides the pieces.
std::vector<std::string> OwnNames(const std::vector<Piece>& pieces) {
  std::vector<std::string> names;
  for (const Piece& p : pieces) names.push_back(p.File);
  for (const char* own : {ManifestName, RunnerFileName, XScreenSaverBackupName}) names.push_back(own);
  return names;
}

void SayWaiting(const std::string& folder) {
  User->Note("another installer is installing into " + folder + "; waiting for it to finish");
}

void SayWaitingForSettings() {
  User->Note("another installer is changing this user's screensaver settings; waiting for it to finish");
}

// The lock of the installs for all users, in a folder only the system's
// administrator writes.
constexpr const char* SystemRecordsLock = "/usr/local/lib/.lumivert-lock";

void SayWaitingForAllUsers() {
  User->Note("another installer is changing the screensavers of all users; waiting for it to finish");
}

// The user's settings that the installs of different screensavers share
// (~/.xscreensaver, the idle starter's list) are read, changed and written
// whole by one installer at a time, from its plan to its last write: a lock
// file beside ~/.xscreensaver. A home that takes no file goes without (its
// settings cannot be written either, which is told where it fails).
// Installs for all users share no settings, but they too hand on the
// folders they made: theirs is one lock beside the system's program folders.
// Held, it also clears what a run killed while it wrote them left: their
// temporaries (and the launcher's and the manifest's, for the screensaver
// `name` in `folder`). The manifest's are cleared here and not with the rest
// of the folder: an uninstall of another screensaver writes a manifest
// (the folders it hands on) under this lock only.
bool LockSharedRecords(bool all_users, const std::string& name, const std::string& folder, FolderLock* lock,
                       std::string* error) {
  std::string path = all_users ? std::string(SystemRecordsLock) : XScreenSaverSettingsPath() + ".lumivert-lock";
  std::string busy = all_users ? "another installer is changing the screensavers of all users"
                               : "another installer is changing this user's screensaver settings";
  if (access(ParentOf(path).c_str(), W_OK | X_OK) == 0 &&
      !LockFile(path, 120, all_users ? SayWaitingForAllUsers : SayWaitingForSettings,
                busy + "; try again when it has finished", lock, error)) {
    return false;
  }
  if (!all_users) {
    RemoveOwnTemporaries(XScreenSaverSettingsPath());
    RemoveOwnTemporaries(LauncherPath(name, false));
  }
  ClearManifestTemporaries(folder);
  return true;
}

// The run's hold on the install folder: the lock, and what a run that was
// killed there left, finished or undone.
bool TakeFolder(const std::string& folder, const std::vector<Piece>& pieces, FolderLock* lock, bool* in_place,
                std::string* error) {
  if (!LockInstallFolder(folder, lock, in_place, 120, SayWaiting, error)) return false;
  std::vector<std::string> notes;
  RecoverInstallFolder(folder, OwnNames(pieces), &notes);
  for (const std::string& n : notes) User->Note(n);
  return true;
}

// One of the installer's own files read back; a link or another user's file
// at the name counts as none, and is told.
bool ReadOwnRecord(const std::string& path, std::string* text) {
  bool exists = false;
  std::string error;
  if (ReadOwnFile(path, text, &exists, &error)) return exists;
  User->Note(error + "; it was not used");
  return false;
}

// --uninstall: what the manifest in the folder lists goes, nothing else.
int Uninstall(const Options& options, const std::string& name, const std::string& folder, const std::string& saver,
              const std::vector<Piece>& pieces) {
  std::string path = folder + "/" + ManifestName;
  // A failure says what failed: the removal, never the record's install error.
  auto Fail = [&](const std::string& reason) {
    User->Error("The screensaver \"" + name + "\" could not be removed.", reason);
    return ExitFailed;
  };
  if (!Exists(folder) && !Exists(BesideFolder(folder, "new")) && !Exists(BesideFolder(folder, "old"))) {
    return Fail("the screensaver \"" + name + "\" is not installed in " + folder);
  }
  std::string yes = Field(InstallerYes, InstallerYesWidth), no = Field(InstallerNo, InstallerNoWidth);
  std::string question = "Remove the screensaver \"" + name + "\" from " + folder + "?";
  if (!options.Yes && !User->Ask(question, yes.empty() ? "Yes" : yes, no.empty() ? "No" : no)) {
    if (!options.Quiet) std::printf("Nothing was removed.\n");
    return ExitDeclined;
  }
  FolderLock lock;
  bool in_place = false;
  std::string error;
  if (!TakeFolder(folder, pieces, &lock, &in_place, &error)) return Fail(error);
  // The user's shared settings are held from the reading of the manifest
  // (which another uninstall may hand folders on to) to the last folder.
  FolderLock settings_lock;
  if (!LockSharedRecords(options.AllUsers, name, folder, &settings_lock, &error)) {
    UnlockInstallFolder(&lock, true);
    return Fail(error);
  }
  std::string text;
  bool exists = false;
  Manifest manifest;
  if (!ReadOwnFile(path, &text, &exists, &error) || !exists || !ParseManifest(text, &manifest) ||
      manifest.Name != name) {
    UnlockInstallFolder(&settings_lock, true);
    UnlockInstallFolder(&lock, true);
    std::string why = !error.empty()                 ? " (" + error + ")"
                      : !exists                      ? ""
                      : manifest.Name.empty() || text.empty() ? " (its record of what was installed is damaged)"
                                                     : " (its record is of the screensaver \"" + manifest.Name + "\")";
    return Fail("the screensaver \"" + name + "\" is not installed in " + folder + why);
  }
  std::vector<std::string> problems, kept;
  UnregisterSaver(manifest, {name, folder, folder + "/" + saver, manifest.AllUsers}, &problems, &kept);
  // The idle starter's list only where the installer keeps it, and only this
  // screensaver taken out of it.
  if (!manifest.IdleStarter.empty() &&
      (manifest.IdleStarter != IdleSettingsPath() || manifest.IdleStarterSaver != folder + "/" + saver)) {
    problems.push_back("the record of the install names " + manifest.IdleStarter + " and " + manifest.IdleStarterSaver +
                       " as the idle starter's list and the screensaver in it, which are not this installer's: they "
                       "were left as they are");
  } else {
    std::vector<std::string> made_for_list;
    for (const std::string& f : manifest.IdleStarterMadeFolders) {
      if (MadeFolderMayGo(f, ParentOf(manifest.IdleStarter))) {
        made_for_list.push_back(f);
      } else {
        problems.push_back("the record of the install names the folder " + f +
                           ", which this installer does not make: it was left as it is");
      }
    }
    RemoveIdleStarterSaver(manifest.IdleStarter, manifest.IdleStarterSaver, made_for_list, &problems, &kept);
  }
  ReleaseWineOfSaver(manifest, folder, &problems);
  // Only plain names inside the folder: a manifest names nothing outside it.
  for (const std::string& file : manifest.Files) {
    if (!GlueNameIsSafe(file.c_str())) continue;
    std::string at = folder + "/" + file;
    if (!FileDelete(at.c_str()) && FileErrorCode() != ENOENT) problems.push_back(at + ": " + FileErrorText());
  }
  FileDelete(path.c_str());
  UnlockInstallFolder(&lock, true);
  // The folders the install made, deepest first, when they are empty;
  // those that screensavers installed since still lie in are handed on.
  std::vector<std::string> still_used;
  for (auto it = manifest.MadeFolders.rbegin(); it != manifest.MadeFolders.rend(); ++it) {
    if (MadeFolderMayGo(*it, folder, manifest.AllUsers)) {
      if (rmdir(it->c_str()) != 0 && (errno == ENOTEMPTY || errno == EEXIST)) still_used.insert(still_used.begin(), *it);
    } else {
      problems.push_back("the record of the install names the folder " + *it +
                         ", which this installer does not make: it was left as it is");
    }
  }
  HandOnMadeFolders(folder, still_used);
  UnlockInstallFolder(&settings_lock, true);
  for (const std::string& p : problems) User->Note(p);
  std::vector<std::string> details;
  for (const std::string& k : kept) details.push_back(k + ".");
  if (FileIsFolder(folder.c_str())) details.push_back(folder + " holds other files and was left there.");
  User->Done(problems.empty() ? "The screensaver \"" + name + "\" was removed."
                              : "The screensaver \"" + name + "\" could not be removed completely.",
             {}, details);
  return problems.empty() ? ExitInstalled : ExitFailed;
}

// A file the installer writes into the folder besides the pieces.
struct OwnFile {
  std::string Name;
  std::string Bytes;
  unsigned Mode;
};
// Makes them once the pieces are written, from the projector as written
// (how its movie runs depends on what it is); false with the reason when the
// install cannot go on.
using OwnFilesMaker = std::function<bool(const std::string& projector, std::vector<OwnFile>* own, std::string* error)>;

// The reason a piece could not be written, as the user is told it.
int PieceFailure(const std::string& folder, const Piece& p, int error) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
    return Fail(folder + ": " + std::strerror(error) + " while writing " + p.File);
  }
  return Fail(std::string(OwnModulePath()) + ": the piece " + p.Entry + " cannot be read (" + std::strerror(error) + ")");
}

// What stands in the way of replacing the folder's files, found before
// anything is written: a folder where a piece goes, or a file the system
// will not let go (immutable or append-only).
std::string Obstacle(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    std::string at = folder + "/" + n;
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) return at + ": " + std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) continue;
    int fd = open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
      close(fd);
      return at + ": " + std::strerror(EPERM);
    }
    if (fd >= 0) close(fd);
  }
  return std::string();
}

// The new install built whole beside the folder, then swapped in for it in
// one step.
int PlaceStaged(const std::vector<Piece>& pieces, const OwnFilesMaker& make_own, const std::vector<std::string>& replaced,
                const std::string& folder, const std::string& unpacking, int64_t total) {
  std::string obstacle = Obstacle(folder, replaced);
  if (!obstacle.empty()) return Fail(obstacle);
  std::vector<std::string> names = OwnNames(pieces);
  StagedFolder staged;
  std::string error;
  if (!BeginStagedFolder(folder, names, &staged, &error)) return Fail(error);
  std::vector<std::string> notes;
  auto give_up = [&](int status) {
    AbandonStagedFolder(&staged, &notes);
    for (const std::string& n : notes) User->Note(n);
    return status;
  };
  BeginStreamWork(unpacking, total);
  int64_t unpacked_bytes = 0;
  for (const Piece& p : pieces) {
    int fd = CreateStagedFile(staged, p.File, &error);
    if (fd < 0) {
      EndStreamWork();
      return give_up(Fail(error));
    }
    GlueSetExtractHandle(fd);
    bool ok = GlueExtract(p.Entry.c_str(), nullptr, WorkProgress);
    int why = FileErrorCode();
    GlueSetExtractTarget(nullptr);
    if (!ok) {
      close(fd);
      EndStreamWork();
      return give_up(PieceFailure(folder, p, why));
    }
    if (!FinishStagedFile(staged, p.File, fd, p.Program ? FileModeProgram : FileModeData, &error)) {
      EndStreamWork();
      return give_up(Fail(error));
    }
    unpacked_bytes += EntryDataSize(*GlueFind(p.Entry.c_str(), FindData));
    WorkBefore = unpacked_bytes;
    StreamSeen = 0;
    User->Progress(unpacked_bytes);
  }
  EndStreamWork();
  // The manifest last: a staged folder with it is whole.
  std::vector<OwnFile> own;
  if (!make_own(staged.Staging + "/" + pieces[2].File, &own, &error)) return give_up(Fail(error));
  for (const OwnFile& f : own) {
    if (!WriteStagedFile(staged, f.Name, f.Bytes, f.Mode, &error)) return give_up(Fail(error));
  }
  bool made_folder = false;
  if (!CarryOverUserFiles(&staged, replaced, &error) || !CommitStagedFolder(&staged, &made_folder, &notes, &error)) {
    return give_up(Fail(error));
  }
  for (const std::string& n : notes) User->Note(n);
  return ExitInstalled;
}

// A piece on its way into the folder in place: its new file under a
// temporary name, and the file it replaces, kept under a second name until
// every piece is in place.
struct Placing {
  NewFile New;
  std::string Final;
  char Aside[FilePathSize] = {};
  int AsideMoved = 0;  // the old file was moved aside, not linked
  bool Placed = false;
};

// The install made in the folder itself, where its parent takes no folder
// beside it: every piece is written under a temporary name first; then each
// takes its name, the file it replaces kept under a second name, and so do
// the installer's own files, the manifest last; only when all are in place
// do the old files go. Any failure puts every old file back under its name
// (the same file: bytes, mode and all) and leaves nothing else in the folder.
int PlaceInPlace(const std::vector<Piece>& pieces, const OwnFilesMaker& make_own, const std::string& folder,
                 const std::string& unpacking, int64_t total) {
  std::vector<Placing> placing(pieces.size());
  auto undo = [&] {
    for (size_t i = placing.size(); i-- > 0;) {
      Placing& q = placing[i];
      DiscardNewFile(&q.New);
      if (q.Placed && q.Aside[0] != '\0') {
        FileRename(q.Aside, q.Final.c_str());
      } else if (q.Placed) {
        FileDelete(q.Final.c_str());
      } else if (q.Aside[0] != '\0' && q.AsideMoved) {
        FileRename(q.Aside, q.Final.c_str());
      } else if (q.Aside[0] != '\0') {
        FileDelete(q.Aside);
      }
    }
  };
  BeginStreamWork(unpacking, total);
  int64_t unpacked_bytes = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    Placing& q = placing[i];
    q.Final = folder + "/" + p.File;
    std::string prefix = "." + p.File + ".";
    bool ok = CreateNewFile(&q.New, q.Final.c_str(), p.Program ? FileModeProgram : FileModeData, prefix.c_str(),
                            ".lumivert-part");
    if (ok) {
      GlueSetExtractHandle(q.New.Handle);
      ok = GlueExtract(p.Entry.c_str(), nullptr, WorkProgress) && FinishNewFile(&q.New, FlushWhenReplacing);
      GlueSetExtractTarget(nullptr);
    }
    if (!ok) {
      int error = FileErrorCode();
      EndStreamWork();
      undo();
      return PieceFailure(folder, p, error);
    }
    unpacked_bytes += EntryDataSize(*GlueFind(p.Entry.c_str(), FindData));
    WorkBefore = unpacked_bytes;
    StreamSeen = 0;
    User->Progress(unpacked_bytes);
  }
  EndStreamWork();
  // The installer's own files join the pieces, the manifest last, each a new
  // file of its own.
  std::vector<OwnFile> own;
  std::string own_error;
  if (!make_own(placing[2].New.Path, &own, &own_error)) {
    undo();
    return Fail(own_error);
  }
  for (const OwnFile& f : own) {
    placing.emplace_back();
    Placing& q = placing.back();
    q.Final = folder + "/" + f.Name;
    std::string prefix = "." + f.Name + ".";
    bool ok = CreateNewFile(&q.New, q.Final.c_str(), f.Mode, prefix.c_str(), ".lumivert-part");
    if (ok) {
      KeepExactMode(&q.New, f.Mode & ~CurrentUmask());
      ok = FileWrite(q.New.Handle, f.Bytes.data(), f.Bytes.size()) == static_cast<int64_t>(f.Bytes.size()) &&
           FinishNewFile(&q.New, FlushAlways);
    }
    if (!ok) {
      std::string why = FileErrorText();
      undo();
      return Fail(q.Final + ": cannot be written (" + why + ")");
    }
  }
  for (size_t i = 0; i < placing.size(); ++i) {
    Placing& q = placing[i];
    struct stat st;
    bool ok = true;
    if (lstat(q.Final.c_str(), &st) == 0) {
      std::string prefix = "." + q.Final.substr(folder.size() + 1) + ".";
      if (S_ISDIR(st.st_mode)) {
        FileSetError(EISDIR);
        ok = false;
      } else if (S_ISLNK(st.st_mode) && i >= pieces.size()) {
        // A link at one of the installer's own names is replaced, never kept.
        ok = FileDelete(q.Final.c_str());
      } else {
        ok = SetFileAside(q.Final.c_str(), prefix.c_str(), ".lumivert-old", q.Aside, sizeof q.Aside, &q.AsideMoved);
      }
    }
    if (ok) ok = RenameNewFile(&q.New);
    if (!ok) {
      std::string why = FileErrorText();
      undo();
      return Fail(q.Final + ": " + why);
    }
    q.Placed = true;
  }
  for (Placing& q : placing) {
    if (q.Aside[0] != '\0') FileDelete(q.Aside);
  }
  return ExitInstalled;
}

// What an install will do, read from the record and the archive and checked
// before anything is written: the screensaver, its pieces and its folder.
struct InstallPlan {
  const char* Self = nullptr;  // the installer's own file
  std::string Saver;           // the screensaver program's file name, NAME.scr
  std::string Name;            // the screensaver's name
  std::vector<Piece> Pieces;   // PiecesFromRecord's order: the screensaver first, the projector third
  std::string Readme;          // the readme's file name (for the action after installing)
  std::string Folder;          // the install folder, absolute
};

// PlanInstall's answer when the plan is made and the run goes on.
constexpr int PlanMade = -1;

// The plan step: the record checked before any of its texts is used, the
// archive checked, the pieces listed and checked, the folder chosen.
// PlanMade, or the run's status when it ends here.
int PlanInstall(const Options& options, bool unpacked, const uint8_t* tagged, const std::string& saver,
                const std::string& name, InstallPlan* plan) {
  if (LoadU32(tagged) == InjectionMarkerFirst) {
    User->Error("", "this installer is incomplete: its settings were never written.");
    return ExitDeclined;
  }
  // The record is checked before any of its texts is used, its error
  // message included.
  if (!unpacked || !InstallerRecordIsSound(Record)) return Fail("this installer's settings are damaged");
  ErrorMessage = Field(InstallerMessages + 2 * InstallerMessageWidth, InstallerMessageWidth);

  // Its own file, as an archive, every piece checked before anything is written.
  GlueResetErrors(0);
  const char* self = OwnModulePath();
  if (GlueOpen(nullptr) == InvalidFile) return Fail(std::string(self) + ": the installer's pieces cannot be read");
  char reason[GlueReasonSize];
  if (!options.Uninstall) {
    BeginStreamWork("Checking the installer...", CompressedBytes());
    bool sound = GlueVerifyArchive(reason, WorkProgress);
    EndStreamWork();
    if (!sound) return Fail(std::string(self) + ": " + reason);
  }

  std::vector<Piece> pieces = PiecesFromRecord(Record, saver);
  std::string projector = pieces[2].File;
  std::string library = pieces[1].File;

  // Whatever the records say, every file stays inside the folder, no two
  // pieces take one name (nor names that differ only in case, which are one
  // file where names ignore case), and none takes a name the installer keeps
  // for itself. The same checks for --check and --list.
  PieceProblem fault = CheckPieces(pieces, {PlainFileName, SameIgnoringCase},
                                   {ManifestName, RunnerFileName, XScreenSaverBackupName, StagingJournalName,
                                    InPlaceLockName});
  if (fault.Fault != PieceFault::None) return Fail(PieceFaultText(self, pieces[fault.Index], fault.Fault));
  if (!GlueNameIsSafe(name.c_str())) return Fail("the screensaver's name \"" + name + "\" is not a plain name");
  std::string saver_problem = SaverRecordProblem(pieces[0].Entry, projector, library);
  if (!saver_problem.empty()) return Fail(std::string(self) + ": " + saver_problem);

  std::string folder = Trimmed(options.Target.empty() ? DefaultTarget(name, options.AllUsers) : Absolute(options.Target));
  if (options.AllUsers && geteuid() != 0 && !options.List && !options.Check && !options.Info) {
    std::string command = "sudo sh " + ShellWord(self) + " --all-users" + (options.Uninstall ? " --uninstall" : "");
    std::string refusal = "installing for all users needs root: run \"" + command + "\"";
    if (!options.Uninstall) return Fail(refusal);
    User->Error("The screensaver \"" + name + "\" could not be removed.", refusal);
    return ExitFailed;
  }
  *plan = InstallPlan{self, saver, name, std::move(pieces), Field(InstallerReadme, InstallerReadmeWidth), folder};
  return PlanMade;
}

// What --list, --check and --info print of the plan.
int AnswerQueries(const Options& options, const InstallPlan& plan) {
  if (options.Info) PrintInfo(plan.Name, plan.Folder, plan.Pieces, options.AllUsers);
  if (options.List) {
    std::printf("Screensaver \"%s\", into %s:\n", plan.Name.c_str(), plan.Folder.c_str());
    for (const Piece& p : plan.Pieces) {
      const GlueEntry* e = GlueFind(p.Entry.c_str(), FindData);
      std::printf("  %-10s %10d bytes  %s\n", p.Entry.c_str(), EntryDataSize(*e), p.File.c_str());
    }
  }
  if (options.Check && GlueArchiveHasChecksums()) std::printf("%s: every piece is sound.\n", plan.Self);
  if (options.Check && !GlueArchiveHasChecksums()) {
    std::printf("%s: every piece is sound (it carries no checksums: its plain pieces were checked for place and "
                "size only).\n", plan.Self);
  }
  return OutputWritten() ? ExitInstalled : ExitFailed;
}

// What the place step leaves for the register step: the folder's lock and
// the user's settings' lock, both still held, the manifest as written with
// the pieces, the registration planned under the settings' lock, and what
// the user is told at the end.
struct PlacedInstall {
  FolderLock Lock;
  FolderLock SettingsLock;
  Manifest InstallManifest;
  RegistrationPlan Registration;
  std::vector<std::string> Details;
  std::vector<std::string> Problems;
};

// The place step: the folder made and locked, the room checked, the pieces
// placed together with the installer's own files (the runner, the backup of
// the user's settings, the manifest), and the movie's wine made ready.
// ExitInstalled with both locks held; any other status leaves the folder as
// it was and the locks released.
int PlaceInstall(const Options& options, const InstallPlan& install, const std::string& unpacking,
                 PlacedInstall* placed) {
  const std::string& folder = install.Folder;
  const std::string& name = install.Name;
  const std::vector<Piece>& pieces = install.Pieces;
  std::vector<std::string> made;
  if (!MakeFolders(ParentOf(folder), 0755, &made)) {
    return Fail(folder + ": the folder cannot be made (" + std::strerror(errno) + ")");
  }
  auto remove_made = [&] {
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
  };
  FolderLock& lock = placed->Lock;
  bool in_place = false;
  std::string error;
  if (!TakeFolder(folder, pieces, &lock, &in_place, &error)) {
    remove_made();
    return Fail(error);
  }
  bool existed = FileIsFolder(folder.c_str());
  if (!existed) made.push_back(folder);
  auto give_up = [&](int status) {
    UnlockInstallFolder(&lock, true);
    if (!FileIsFolder(folder.c_str()) || !existed) remove_made();
    return status;
  };
  int64_t need = 65536;
  for (const Piece& p : pieces) need += EntryDataSize(*GlueFind(p.Entry.c_str(), FindData));
  int64_t room = FileFreeSpace(existed ? folder.c_str() : ParentOf(folder).c_str());
  if (room >= 0 && room < need) {
    return give_up(Fail(folder + ": not enough room (" + std::to_string(need / 1024) + " KiB needed, " +
                        std::to_string(room / 1024) + " KiB free)"));
  }

  // What an earlier install into the folder noted: a reinstall keeps it.
  Manifest previous;
  std::string old_manifest;
  if (ReadOwnRecord(folder + "/" + ManifestName, &old_manifest)) ParseManifest(old_manifest, &previous);

  // The manifest says all the install will do before any of it is done: it
  // goes into the folder with the pieces, and an install that cannot write
  // it fails and leaves everything as it was.
  std::vector<std::string>& details = placed->Details;
  std::vector<std::string>& problems = placed->Problems;
  details = {"The screensaver \"" + name + "\" is in " + folder};
  Manifest& manifest = placed->InstallManifest;
  manifest.Name = name;
  for (const Piece& p : pieces) manifest.Files.push_back(p.File);
  // The folders this run made, and those an earlier install made (another
  // run may have made some of them while this one waited for the lock, and
  // an uninstall of another screensaver may have handed some on to it),
  // outermost first.
  auto note_made_folders = [&] {
    manifest.MadeFolders = made;
    if (previous.Name == name) {
      for (const std::string& f : previous.MadeFolders) {
        if (std::find(made.begin(), made.end(), f) == made.end()) manifest.MadeFolders.push_back(f);
      }
    }
    std::stable_sort(manifest.MadeFolders.begin(), manifest.MadeFolders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  };
  RegistrationPlan& plan = placed->Registration;
  // The action "open the screensaver settings" opens them on the new one,
  // when it runs (in a desktop session).
  bool opens_settings = (LoadU32(Record + InstallerAction) & 0xFF) == ActionDisplaySettings;
  SaverToRegister to_register{name, folder, folder + "/" + install.Saver, options.AllUsers,
                              opens_settings && InDesktopSession()};
  bool carries_starter = !options.AllUsers && Present(IdleStarterEntry);
  // The registration is planned once the pieces are written, with the
  // user's shared settings held until the last of them is written.
  FolderLock& settings_lock = placed->SettingsLock;
  auto make_own = [&](const std::string& projector_written, std::vector<OwnFile>* own, std::string* why) {
    if (!LockSharedRecords(options.AllUsers, name, folder, &settings_lock, why)) return false;
    // The earlier install's record as it is now, under the lock.
    std::string now;
    bool found = false, read = ReadOwnFile(folder + "/" + ManifestName, &now, &found, why);
    why->clear();
    if (read && found && now != old_manifest) ParseManifest(now, &previous);
    note_made_folders();
    PlanRegistration(to_register, previous, folder, &plan, &manifest, &details, &problems);
    PlanIdleStarter(carries_starter, folder + "/" + install.Saver, &manifest);
    std::string runner = RunnerToRecord(projector_written, std::getenv("LUMIVERT_RUNNER"));
    if (!runner.empty()) {
      own->push_back({RunnerFileName, RunnerFileText(runner), 0644});
      manifest.Files.push_back(RunnerFileName);
      details.push_back("Its movie plays through " + runner + ".");
    }
    if (!options.AllUsers) {
      manifest.WinePrefix = WinePrefixOfSaver(projector_written);
      // Named before they are made, so an install killed on the way leaves
      // nothing its uninstall does not take away.
      if (!manifest.WinePrefix.empty()) manifest.WinePrefixMadeFolders = MissingFolders(manifest.WinePrefix);
    }
    if (plan.KeepBackup) {
      own->push_back({XScreenSaverBackupName, plan.Backup, 0600});
      manifest.Files.push_back(XScreenSaverBackupName);
    }
    own->push_back({ManifestName, ManifestText(manifest), 0644});
    return true;
  };

  int status;
  if (in_place) {
    status = PlaceInPlace(pieces, make_own, folder, unpacking, need - 65536);
  } else {
    std::vector<std::string> replaced = OwnNames(pieces);
    for (const std::string& f : previous.Files) replaced.push_back(f);
    replaced.push_back(InPlaceLockName);
    status = PlaceStaged(pieces, make_own, replaced, folder, unpacking, need - 65536);
  }
  if (status != ExitInstalled) {
    UnlockInstallFolder(&settings_lock, true);
    return give_up(status);
  }
  // The movie's wine made ready; what it lacks is said instead of the runner.
  WineSetup wine = PrepareWineForSaver(folder, pieces[2].File, options.AllUsers, User);
  if (!wine.Warning.empty()) {
    details.erase(std::remove_if(details.begin(), details.end(),
                                 [](const std::string& d) { return d.rfind("Its movie plays through ", 0) == 0; }),
                  details.end());
    details.push_back(wine.Warning);
  }
  return ExitInstalled;
}

// The register step: the desktop told, now that the folder is in place, and
// the idle starter placed, the manifest following what could not be done;
// the locks released; the user told, and the action after installing.
int RegisterInstall(const Options& options, const InstallPlan& install, PlacedInstall* placed) {
  const std::string& folder = install.Folder;
  const std::string& name = install.Name;
  Manifest& manifest = placed->InstallManifest;
  std::vector<std::string>& details = placed->Details;
  std::vector<std::string>& problems = placed->Problems;
  std::string error;
  if (!ApplyRegistration(placed->Registration, &manifest, &details, &problems) &&
      !WriteOwnFile(folder + "/" + ManifestName, ManifestText(manifest), 0644, &error)) {
    problems.push_back(error);
  }
  bool readme_installed = Present("README");
  GlueClose(GlueReaderHandle());
  if (!PlaceIdleStarter(&manifest, &details, &problems) &&
      !WriteOwnFile(folder + "/" + ManifestName, ManifestText(manifest), 0644, &error)) {
    problems.push_back(error);
  }
  UnlockInstallFolder(&placed->SettingsLock, true);
  UnlockInstallFolder(&placed->Lock, true);
  for (const std::string& p : problems) User->Note(p);

  std::string installed = Field(InstallerMessages + InstallerMessageWidth, InstallerMessageWidth);
  // Where MATE runs only the system's screensavers, the windows offer the
  // install for all users through pkexec.
  bool offer = !options.AllUsers && geteuid() != 0 && InDesktopSession() && OnlySystemScreensaversRun() &&
               ProgramOnPath("pkexec");
  if (User->DoneWithOffer(installed.empty() ? "Installed." : installed, HowToChooseIt(name, manifest), details,
                          offer ? "For all users..." : "")) {
    InstallForAllUsers(name);
  }
  int action = static_cast<int>(LoadU32(Record + InstallerAction) & 0xFF);
  // The readme that is shown is the one just installed, never another path.
  if (action == ActionReadme && !readme_installed) action = 0;
  ActionAfterInstall(action, folder, install.Saver, install.Readme, name);
  return OutputWritten() ? ExitInstalled : ExitFailed;
}

// An install, as the builder's plan and write are: plan, then (once the
// user agreed) place, then register. The queries and the uninstall take the
// plan alone.
int Install(const Options& options, bool unpacked, const uint8_t* tagged, const std::string& saver,
            const std::string& name) {
  InstallPlan plan;
  int status = PlanInstall(options, unpacked, tagged, saver, name, &plan);
  if (status != PlanMade) return status;
  if (options.List || options.Check || options.Info) return AnswerQueries(options, plan);
  if (options.Uninstall) return Uninstall(options, name, plan.Folder, saver, plan.Pieces);

  std::string question = Field(InstallerMessages, InstallerMessageWidth);
  if (!question.empty() && !Ask(question, options.Yes, options.Quiet)) {
    if (!options.Quiet) std::printf("Nothing was installed.\n");
    return ExitDeclined;
  }
  std::string unpacking = Field(InstallerMessages + 4 * InstallerMessageWidth, InstallerMessageWidth);
  if (Record[InstallerCompressed] == 0 || unpacking.empty()) unpacking = "Installing the screensaver...";

  PlacedInstall placed;
  status = PlaceInstall(options, plan, unpacking, &placed);
  if (status != ExitInstalled) return status;
  return RegisterInstall(options, plan, &placed);
}

}  // namespace

int RunInstaller(int argc, char** argv, const unsigned char* area, size_t area_size, WindowFrontEndMaker windows) {
  ErrorMessage.clear();
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--yes") {
      options.Yes = true;
    } else if (a == "--list") {
      options.List = true;
    } else if (a == "--check") {
      options.Check = true;
    } else if (a == "--info") {
      options.Info = true;
    } else if (a == "--uninstall") {
      options.Uninstall = true;
    } else if (a == "--text") {
      options.Text = true;
    } else if (a == "--quiet") {
      options.Quiet = true;
    } else if (a == "--all-users") {
      options.AllUsers = true;
    } else if (a == "--target" || a == "--target=") {
      if (a == "--target=" || i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "installer: --target needs the folder to install into\n");
        std::fprintf(stderr, Usage, argv[0]);
        return ExitFailed;
      }
      options.Target = argv[++i];
    } else if (a.rfind("--target=", 0) == 0) {
      options.Target = a.substr(9);
    } else if (a == "--help") {
      std::printf(Usage, argv[0]);
      return OutputWritten() ? ExitInstalled : ExitFailed;
    } else if (a == "--version") {
      std::printf("Lumivert installer %s\n", LUMIVERT_VERSION);
      return OutputWritten() ? ExitInstalled : ExitFailed;
    } else {
      std::fprintf(stderr, "installer: unknown option %s\n", argv[i]);
      std::fprintf(stderr, Usage, argv[0]);
      return ExitFailed;
    }
  }

  if (StartedToInstallForAllUsers()) options.AllUsers = true;
  // What is installed for all users is every user's to read and run,
  // whatever mask the administrator's shell has (sudo keeps a umask of 077).
  if (options.AllUsers) umask(CurrentUmask() & 022);
  // The settings record.
  uint8_t tagged[RecordHeaderSize + InstallerRecordSize] = {};
  std::memcpy(tagged, area, area_size < sizeof tagged ? area_size : sizeof tagged);
  bool unpacked = LoadU32(tagged) != InjectionMarkerFirst && LoadI32(tagged + 4) == InstallerRecordSize &&
                  UnpackRecord(tagged);
  if (unpacked) std::memcpy(Record, tagged + RecordHeaderSize, InstallerRecordSize);
  std::string saver = unpacked ? Field(InstallerSaverName, InstallerSaverNameWidth) : "";
  std::string name = saver.size() > 4 ? saver.substr(0, saver.size() - 4) : saver;

  // Windows when nobody started this from a terminal, and a display is there.
  std::unique_ptr<InstallerFrontEnd> front_end;
  bool queries = options.List || options.Check || options.Info;
  if (windows != nullptr && !options.Text && !options.Quiet && !queries && !StartedFromTerminal()) {
    front_end = windows(name.empty() ? std::string("Lumivert installer") : name);
  }
  if (front_end == nullptr) front_end = TerminalFrontEnd(options.Quiet);
  User = front_end.get();
  int status = Install(options, unpacked, tagged, saver, name);
  User = nullptr;
  return status;
}
