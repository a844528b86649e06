/*
 * Turns the idle starter's settings into text and back, and reads and replaces the file that holds
 * them. IdleSettingsText and ParseIdleSettings share the header line, so the reader accepts what
 * the writer makes; ReadIdleSettings and WriteIdleSettings add the file handling around them.
 * Nothing is kept between calls. Writing starts from the struct alone, so unknown keys and a
 * user's own comments in the old file are not carried over.
 */
#include "programs/common/idle_settings.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "os/file.h"
#include "os/folders.h"
#include "os/new_file.h"

namespace {

constexpr const char* Header = "Lumivert-Idle-Starter=1";
// The file lists a few paths; anything larger is not ours.
constexpr int64_t SizeLimit = 1024 * 1024;

// An empty value writes no line, so its key reads back as the field's default.
void Put(std::string* out, const char* key, const std::string& value) {
  if (!value.empty()) *out += std::string(key) + "=" + value + "\n";
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Six digits at most keep atoi well inside an int, and the digits-only test refuses signs and
// spaces. "270" gives 270; "5", "14401", "-60" and the seven-digit "0000270" all give 0.
int DelayOf(const std::string& value) {
  if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos) return 0;
  int seconds = std::atoi(value.c_str());
  return seconds >= IdleDelayShortest && seconds <= IdleDelayLongest ? seconds : 0;
}

}  // namespace

std::string IdleSettingsPath() {
  // An unknown folder is passed on as "", as appending to it would name a path at the root of the
  // file system.
  std::string config = XdgFolder("XDG_CONFIG_HOME", "/.config");
  return config.empty() ? std::string() : config + "/lumivert/idle-starter.conf";
}

std::string IdleSettingsText(const IdleSettings& s) {
  std::string out = std::string(Header) + "\n";
  out += "# Lumivert's idle starter: which screensaver plays when the desktop is idle and runs no screensaver\n"
         "# of its own, and after how many seconds (Delay; none: a little under the desktop's blank delay).\n"
         "# The screensavers' settings windows change it; the installers add and remove their screensaver.\n";
  if (s.DelaySeconds > 0) Put(&out, "Delay", std::to_string(s.DelaySeconds));
  // Written without Put because an empty value has a meaning of its own here and its line must
  // stay.
  out += "Plays=" + (HasLineBreak(s.Plays) ? std::string() : s.Plays) + "\n";
  for (const std::string& saver : s.Savers) {
    // A line break inside a path would end the line early, and the rest could be read as another
    // key.
    if (!HasLineBreak(saver)) Put(&out, "Saver", saver);
  }
  if (!HasLineBreak(s.Program)) Put(&out, "Program", s.Program);
  if (!HasLineBreak(s.Autostart)) Put(&out, "Autostart", s.Autostart);
  for (const std::string& folder : s.MadeFolders) {
    if (!HasLineBreak(folder)) Put(&out, "MadeFolder", folder);
  }
  return out;
}

int ParseIdleSettings(const std::string& text, IdleSettings* s) {
  *s = IdleSettings();
  // The first line, with the line ends of either system.
  std::string header = Header;
  size_t at = header.size();
  // A text shorter than the header compares unequal, so an empty file is refused here too. The
  // header must also be followed by a line end: one that goes on, as in "=10", is refused below.
  if (text.compare(0, at, header) != 0) return 0;
  if (text.compare(at, 2, "\r\n") == 0) {
    at += 2;
  } else if (text.compare(at, 1, "\n") == 0) {
    at += 1;
  } else {
    return 0;
  }
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Moved on before the line is looked at, so that the continue below cannot loop forever. After
    // a last line without a line end this is one past the size, which ends the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first '=' divides the line, so "Saver=/a=b" keeps the whole path "/a=b".
    size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    // For the keys with a single value the last line wins: "Delay=270" followed by "Delay=5"
    // leaves 0.
    if (key == "Delay") s->DelaySeconds = DelayOf(value);
    if (key == "Plays") s->Plays = value;
    // Checked against the savers read so far: a repeated one keeps its first place in the list.
    if (key == "Saver" && !value.empty() && !IdleServes(*s, value)) s->Savers.push_back(value);
    if (key == "Program") s->Program = value;
    if (key == "Autostart") s->Autostart = value;
    if (key == "MadeFolder" && !value.empty()) s->MadeFolders.push_back(value);
  }
  return 1;
}

int ReadIdleSettings(const std::string& path, IdleSettings* settings, bool* exists, std::string* error) {
  *settings = IdleSettings();
  *exists = false;
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) {
    // No file yet is the normal first run and succeeds with the defaults. Any other failure is
    // reported, so the caller can tell settings it could not read from settings that are not
    // there.
    if (FileErrorCode() == ENOENT) return 1;
    *error = path + ": cannot be read (" + FileErrorText() + ")";
    return 0;
  }
  *exists = true;
  int64_t size = FileSize(f);
  // Tested before the string is made, so a huge file does not claim its size in memory.
  if (size < 0 || size > SizeLimit) {
    FileClose(f);
    *error = path + ": is not the idle starter's settings (it is larger than " + std::to_string(SizeLimit) + " bytes)";
    return 0;
  }
  std::string text(static_cast<size_t>(size), '\0');
  // An empty file skips the read and is then refused by the parser for its lack of a header.
  int64_t n = size > 0 ? FileRead(f, text.data(), text.size()) : 0;
  FileClose(f);
  if (n != size) {
    *error = path + ": cannot be read (" + FileErrorText() + ")";
    return 0;
  }
  if (!ParseIdleSettings(text, settings)) {
    *error = path + ": is not the idle starter's settings (its first line is not \"" + Header + "\")";
    return 0;
  }
  return 1;
}

int WriteIdleSettings(const std::string& path, const IdleSettings& settings, std::string* error, const char* prefix,
                      const char* suffix) {
  std::string target = path;
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. A path that does not exist yet, or
  // is no link, is written under its own name.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A file kept elsewhere and linked here stays the file that is written,
    // but only when it and its folder are the user's: otherwise its owner
    // could swap it, or the write would take it over.
    target = LinkTarget(path);
    size_t slash = target.rfind('/');
    // "conf" lies in ".", "/conf" in "/", and "/a/conf" in "/a".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    struct stat file, holder;
    bool exists = lstat(target.c_str(), &file) == 0;
    // A target that does not exist yet is allowed if its folder is the user's. The order of the
    // tests matters: `file` is read only when its lstat succeeded, and `holder` only when its stat
    // did.
    if ((exists && (!S_ISREG(file.st_mode) || file.st_uid != geteuid())) || stat(folder.c_str(), &holder) != 0 ||
        holder.st_uid != geteuid()) {
      *error = path + " leads to " + target +
               (exists && !S_ISREG(file.st_mode)   ? ", which is not a plain file"
                : exists && file.st_uid != geteuid() ? ", which belongs to another user"
                                                     : ", whose folder belongs to another user") +
               ": it was left as it is";
      return 0;
    }
  }
  std::string text = IdleSettingsText(settings);
  NewFile file;
  if (!CreateNewFile(&file, target.c_str(), FileModeData, prefix, suffix)) {
    *error = target + ": cannot be written (" + FileErrorText() + ")";
    return 0;
  }
  // A short write counts as a failure. The message is built before the new file is discarded, as
  // the cleanup could change the error it reports.
  if (FileWrite(file.Handle, text.data(), text.size()) != static_cast<int64_t>(text.size())) {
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

// The paths are compared as text, so two spellings of one file count as two screensavers.
bool IdleServes(const IdleSettings& settings, const std::string& saver) {
  for (const std::string& s : settings.Savers) {
    if (s == saver) return true;
  }
  return false;
}
