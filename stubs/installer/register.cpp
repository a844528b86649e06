/*
 * Enters an installed screensaver in xscreensaver's settings and in a desktop entry, and takes
 * both out again. The two entries are independent: a failure in one is reported in `problems` and
 * the other is still tried. The manifest links the two directions: registering notes what it made,
 * backed up and wrote, and unregistering chooses from those notes whether to delete the settings
 * file, restore it or take out one command. Changed files go through ReplaceFile, which keeps
 * links and the modes of existing files.
 */
#include "stubs/installer/register.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/new_file.h"
#include "platform/process.h"
#include "stubs/installer/desktop.h"
#include "stubs/installer/xscreensaver.h"

namespace {

// A larger file counts as unreadable instead of being cut, so a rewrite can't lose its tail.
constexpr int64_t SmallFileLimit = 16 * 1024 * 1024;
// xscreensaver's programs keep their default resources among some megabytes
// of code.
constexpr int64_t ProgramFileLimit = 64 * 1024 * 1024;

// A missing file is a success with `exists` false; other open errors, a file over the limit and a
// short read return 0. Callers have to look at both results, since `exists` can be true on a
// failure.
int ReadLimited(const std::string& path, int64_t limit, std::string* bytes, bool* exists) {
  bytes->clear();
  *exists = false;
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return FileErrorCode() == ENOENT ? 1 : 0;
  *exists = true;
  int64_t size = FileSize(f);
  if (size < 0 || size > limit) {
    FileClose(f);
    return 0;
  }
  bytes->resize(static_cast<size_t>(size));
  int64_t n = size > 0 ? FileRead(f, bytes->data(), bytes->size()) : 0;
  FileClose(f);
  return n == size;
}

// Shortens paths for messages. The added slash keeps HOME=/home/ann from matching /home/anna/x,
// while /home/ann/x becomes ~/x.
std::string Tilde(const std::string& path) {
  const char* home = std::getenv("HOME");
  std::string h = home != nullptr ? home : "";
  if (!h.empty() && path.compare(0, h.size() + 1, h + "/") == 0) return "~" + path.substr(h.size());
  return path;
}

// The manifest names the settings file only if the command is listed there when this returns. It
// is filled in before the writes, so each path that fails to add the command clears
// XScreenSaverFile again; UnregisterSaver skips the settings when that field is empty.
void RegisterHack(const SaverToRegister& saver, const Manifest& previous, Manifest* m,
                  std::vector<std::string>* said, std::vector<std::string>* problems) {
  std::string path = XScreenSaverSettingsPath();
  std::string line = HackLine(AsUtf8(saver.Name), saver.Saver);
  if (line.empty()) {
    problems->push_back("the screensaver was not added to " + Tilde(path) + ": its folder's name holds a quote, "
                        "a backslash or a control character");
    return;
  }
  std::string command = HackCommand(saver.Saver);
  std::string before;
  bool exists = false;
  if (!ReadSmallFile(path, &before, &exists)) {
    problems->push_back(path + ": cannot be read (" + FileErrorText() + "); the screensaver was not added to it");
    return;
  }
  std::string after;
  HackAdded added = AddHack(before, line, command, MachineDefaultHacks(), &after);
  if (added == HackAdded::NoList) {
    problems->push_back("xscreensaver's list of screensavers was not found on this machine, so " + Tilde(path) +
                        " was left as it is");
    return;
  }
  m->XScreenSaverFile = path;
  m->XScreenSaverCommand = command;
  std::string error;
  if (added == HackAdded::AlreadyThere) {
    // Installed before: what the first install noted still holds.
    bool noted = previous.XScreenSaverFile == path && previous.XScreenSaverCommand == command;
    if (noted) {
      m->XScreenSaverCreated = previous.XScreenSaverCreated;
      m->XScreenSaverBackup = previous.XScreenSaverBackup;
      m->XScreenSaverWritten = previous.XScreenSaverWritten;
    }
    said->push_back("It is in xscreensaver's list (" + Tilde(path) + ").");
    // The noted fingerprint moves on only if the file still matched it before the selection. After
    // an edit by the user it stays old, so that unregistering takes out the command and keeps the
    // edit.
    if (saver.Select && SelectHack(before, command, &after)) {
      if (!ReplaceFile(path, after, 0644, &error)) {
        problems->push_back(error + "; the screensaver is not the selected one there");
        return;
      }
      // The file is as the install left it, with this selection.
      if (noted && m->XScreenSaverWritten == Fingerprint(before)) m->XScreenSaverWritten = Fingerprint(after);
      said->push_back("It is the selected one there.");
    }
    return;
  }
  // Input and output are the same string here, so SelectHack must not rely on their being
  // distinct.
  bool selected = saver.Select && SelectHack(after, command, &after);
  // The backup comes before the settings change: if it can't be written, the settings are still
  // untouched. A newly made backup gets 0600, so other users can't read the copy.
  if (exists && !ReplaceFile(saver.Folder + "/" + XScreenSaverBackupName, before, 0600, &error)) {
    problems->push_back(error + "; the screensaver was not added to " + Tilde(path));
    m->XScreenSaverFile.clear();
    return;
  }
  if (!ReplaceFile(path, after, 0644, &error)) {
    problems->push_back(error + "; the screensaver was not added to it");
    if (exists) FileDelete((saver.Folder + "/" + XScreenSaverBackupName).c_str());
    m->XScreenSaverFile.clear();
    return;
  }
  // Exactly one of these two is true: a file that was absent is deleted on unregistering, and one
  // that existed is restored from its backup.
  m->XScreenSaverCreated = !exists;
  m->XScreenSaverBackup = exists;
  m->XScreenSaverWritten = Fingerprint(after);
  said->push_back(std::string("It was added to xscreensaver's list (") + Tilde(path) + ")" +
                  (selected ? ", as the selected one." : "."));
}

void RegisterDesktopEntry(const SaverToRegister& saver, const Manifest& previous, Manifest* m,
                          std::vector<std::string>* said, std::vector<std::string>* problems) {
  std::string text = DesktopEntryText(saver.Name, saver.Saver, saver.Folder);
  std::string folder = DataHome() + "/applications/screensavers";
  std::string path = folder + "/" + saver.Name + ".desktop";
  if (text.empty()) {
    problems->push_back("no desktop entry was written: the screensaver's name or folder is not plain UTF-8 text");
    return;
  }
  std::string old;
  bool exists = false;
  if (ReadSmallFile(path, &old, &exists) && exists && !IsOwnDesktopEntry(old, saver.Folder)) {
    problems->push_back(path + " belongs to another program and was left as it is");
    return;
  }
  std::vector<std::string> made;
  if (!MakeFolders(folder, 0755, &made)) {
    problems->push_back(folder + ": cannot be made (" + FileErrorText() + "); no desktop entry was written");
    return;
  }
  std::string error;
  if (!ReplaceFile(path, text, 0644, &error)) {
    problems->push_back(error + "; no desktop entry was written");
    // Goes backwards so that inner folders are removed before the ones holding them; rmdir refuses
    // a folder that isn't empty.
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
    return;
  }
  // Noted only once the file is in place, so an entry that failed to be written is never looked
  // for later.
  m->DesktopEntry = path;
  m->DesktopMadeFolders = made;
  // A reinstall found the folders there: the first install made them.
  if (made.empty() && previous.DesktopEntry == path) m->DesktopMadeFolders = previous.DesktopMadeFolders;
  said->push_back("Its desktop entry is " + Tilde(path) + ".");
}

}  // namespace

int ReadSmallFile(const std::string& path, std::string* bytes, bool* exists) {
  return ReadLimited(path, SmallFileLimit, bytes, exists);
}

// Returns 1 on success, or 0 with the reason in `error`. `new_mode` matters only where no regular
// file exists yet: settings at 0600 replaced with 0644 asked for stay 0600.
int ReplaceFile(const std::string& path, const std::string& bytes, unsigned new_mode, std::string* error) {
  // The link's target is the file that changes; the link stays.
  std::string target = LinkTarget(path);
  struct stat existing;
  bool keep_mode = stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  NewFile file;
  if (!CreateNewFile(&file, target.c_str(), new_mode)) {
    *error = target + ": cannot be written (" + FileErrorText() + ")";
    return 0;
  }
  // The mask drops the file type bits and keeps the permissions: 0100600 becomes 0600.
  if (keep_mode) KeepExactMode(&file, existing.st_mode & 07777);
  if (FileWrite(file.Handle, bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size())) {
    *error = target + ": cannot be written (" + FileErrorText() + ")";
    DiscardNewFile(&file);
    return 0;
  }
  if (!CommitNewFile(&file, FlushAlways)) {
    *error = target + ": cannot be written (" + FileErrorText() + ")";
    return 0;
  }
  return 1;
}

std::string XScreenSaverSettingsPath() {
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.xscreensaver";
}

// The first candidate that yields a list wins, so the plain resource files are tried before the
// much larger programs. One that is missing, unreadable, too large or without a list is passed
// over; an empty result means none had any.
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
    if (!ReadLimited(path, ProgramFileLimit, &bytes, &exists) || !exists) continue;
    std::vector<std::string> hacks = DefaultHacksIn(bytes);
    if (!hacks.empty()) return hacks;
  }
  return {};
}

// `manifest` should come in fresh: fields are set as steps succeed and are not reset first, so old
// values could outlive a failure.
void RegisterSaver(const SaverToRegister& saver, const Manifest& previous, Manifest* manifest,
                   std::vector<std::string>* said, std::vector<std::string>* problems) {
  RegisterHack(saver, previous, manifest, said, problems);
  RegisterDesktopEntry(saver, previous, manifest, said, problems);
}

// Call this while the screensaver's folder still exists, because the settings backup is read from
// it. `problems` gets what failed, `kept` what was left on purpose.
void UnregisterSaver(const Manifest& m, const std::string& folder, std::vector<std::string>* problems,
                     std::vector<std::string>* kept) {
  std::string path = XScreenSaverSettingsPath();
  if (!m.XScreenSaverFile.empty() && m.XScreenSaverFile != path) {
    kept->push_back(m.XScreenSaverFile + " was left as it is: this is not the home folder it was installed in");
  } else if (!m.XScreenSaverFile.empty()) {
    std::string now;
    bool exists = false;
    if (!ReadSmallFile(path, &now, &exists)) {
      problems->push_back(path + ": cannot be read (" + FileErrorText() + "); the screensaver is still listed there");
    } else if (exists) {
      std::string error;
      // An empty fingerprint never counts as unchanged, so without a note the file is neither
      // deleted nor restored whole.
      bool unchanged = !m.XScreenSaverWritten.empty() && Fingerprint(now) == m.XScreenSaverWritten;
      std::string before;
      bool backed_up = false;
      // If the backup can't be read, the file is treated as changed and only the command is taken
      // out.
      if (unchanged && m.XScreenSaverBackup) {
        unchanged = ReadSmallFile(folder + "/" + XScreenSaverBackupName, &before, &backed_up) && backed_up;
      }
      if (unchanged && m.XScreenSaverCreated) {
        // The install made the file: it goes.
        if (!FileDelete(path.c_str())) problems->push_back(path + ": cannot be removed (" + FileErrorText() + ")");
      } else if (unchanged && backed_up) {
        if (!ReplaceFile(path, before, 0644, &error)) problems->push_back(error);
      } else {
        std::string after;
        // The user has edited the file since, or there is nothing to restore: only this command
        // goes and the rest stays. When RemoveHack returns false, nothing is written.
        if (RemoveHack(now, m.XScreenSaverCommand, &after) && !ReplaceFile(path, after, 0644, &error)) {
          problems->push_back(error + "; the screensaver is still listed there");
        }
      }
    }
  }
  if (!m.DesktopEntry.empty()) {
    std::string text;
    bool exists = false;
    // An entry already gone or unreadable is passed over without a message, and its folders are
    // still tried below.
    if (ReadSmallFile(m.DesktopEntry, &text, &exists) && exists) {
      if (!IsOwnDesktopEntry(text, folder)) {
        kept->push_back(m.DesktopEntry + " was left as it is: it is no longer this screensaver's");
      } else if (!FileDelete(m.DesktopEntry.c_str())) {
        problems->push_back(m.DesktopEntry + ": cannot be removed (" + FileErrorText() + ")");
      }
    }
    // Only the folders that lead to the entry, and only when empty.
    for (auto it = m.DesktopMadeFolders.rbegin(); it != m.DesktopMadeFolders.rend(); ++it) {
      // The slash makes the match end at a whole folder name: /a/app does not lead to
      // /a/applications/x.desktop.
      if (m.DesktopEntry.compare(0, it->size() + 1, *it + "/") == 0) rmdir(it->c_str());
    }
  }
}
