#include "programs/common/wine_prefix.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "os/file.h"
#include "os/folders.h"
#include "os/new_file.h"
#include "os/process.h"
#include "programs/common/probe.h"

extern char** environ;

namespace {

constexpr const char* StateName = ".lumivert-prefix";
constexpr const char* StateHeader = "Lumivert-Wine-Prefix=1";
constexpr const char* LogName = ".lumivert-wine.log";
constexpr const char* LockName = ".wine.lock";
constexpr const char* UsersName = ".wine-users";
// wine's dialogs and helpers that must never start for a screensaver: the
// Mono and Gecko installers (mscoree, mshtml) and the desktop's menu
// entries and file types (winemenubuilder).
constexpr const char* DllOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";
// A boot of a new prefix takes some seconds (it copies wine's libraries);
// these are the margins after which wine is taken to hang.
constexpr int BootSeconds = 600;
constexpr int ProbeSeconds = 300;
// How long a boot is expected to take, for the share shown as done.
constexpr double ExpectedBootSeconds = 15.0;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadText(const std::string& path, std::string* text) {
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && text->size() < 1 << 20) text->append(buffer, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

bool WriteText(const std::string& path, const std::string& text, unsigned mode, std::string* error) {
  NewFile out;
  bool ok = CreateNewFile(&out, path.c_str(), mode) &&
            FileWrite(out.Handle, text.data(), text.size()) == static_cast<int64_t>(text.size()) &&
            CommitNewFile(&out, FlushWhenReplacing);
  if (!ok) {
    if (error != nullptr) *error = path + ": " + FileErrorText();
    DiscardNewFile(&out);
  }
  return ok;
}

std::string Value(const std::string& text, const std::string& key) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, key.size() + 1, key + "=") == 0) return text.substr(at + key.size() + 1, end - at - key.size() - 1);
    at = end + 1;
  }
  return "";
}

// The lock of the prefix's folder, held until it is closed: a file of its
// own made by the lock call (never through a link).
class PrefixLock {
 public:
  explicit PrefixLock(const std::string& prefix) {
    std::string path = FolderOf(prefix) + "/" + LockName;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = path + ": " + std::strerror(errno);
      return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = path + ": " + std::strerror(errno);
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~PrefixLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

double Clock() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The environment wine runs in while the prefix is prepared: no display
// (nothing it shows can be seen), the prefix, quiet, the overrides.
std::vector<std::string> PreparationEnvironment(const std::string& prefix) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "WINEPREFIX" || name == "WINEDEBUG" ||
        name == "WINEDLLOVERRIDES" || name == "WINEARCH") {
      continue;
    }
    env.push_back(entry);
  }
  for (const std::string& e : WinePrefixEnvironment(prefix)) env.push_back(e);
  return env;
}

// Runs the words (the runner's, then wine's program and its arguments) in
// a process group of their own, output to the prefix's log, and waits at
// most `seconds`, calling tick() now and then. The exit status, or -1 (the
// reason in *error) when it could not start, was killed or ran too long.
int RunWine(const std::vector<std::string>& words, const std::string& prefix, int seconds,
            const std::function<void()>& tick, std::string* error) {
  std::vector<std::string> env = PreparationEnvironment(prefix);
  std::vector<char*> argv, envp;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  std::string log = prefix + "/" + LogName;
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    *error = words[0] + " cannot be started: " + std::strerror(failed);
    return -1;
  }
  double until = Clock() + seconds;
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      *error = words[0] + " " + (words.size() > 1 ? words[words.size() - 1] : "") + " was ended by signal " +
               std::to_string(WTERMSIG(status));
      return -1;
    }
    if (got < 0 && errno != EINTR) {
      *error = std::string("waiting for wine: ") + std::strerror(errno);
      return -1;
    }
    if (Clock() > until) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      *error = "wine did not finish in " + std::to_string(seconds) + " s (" + words.back() + ")";
      return -1;
    }
    if (tick) tick();
    timespec t = {0, 100 * 1000 * 1000};
    nanosleep(&t, nullptr);
  }
}

// The words that start one of wine's own programs (wineboot, reg) or a
// Windows program: the runner's words, then the program.
std::vector<std::string> WineWords(const std::vector<std::string>& runner, std::vector<std::string> then) {
  std::vector<std::string> words = runner;
  words.insert(words.end(), then.begin(), then.end());
  return words;
}

// wine's server of the runner: beside the runner's program, else on the PATH.
std::string WineServerOf(const std::vector<std::string>& runner) {
  std::string program = RunnerProgram(runner);
  if (program.find('/') != std::string::npos) {
    std::string beside = FolderOf(program) + "/wineserver";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "wineserver";
}

// Ends the prefix's wine (its server and every program of it), as far as
// one runs.
void EndPrefixWine(const std::vector<std::string>& runner, const std::string& prefix) {
  struct stat st;
  if (stat(prefix.c_str(), &st) != 0) return;
  std::string ignored;
  RunWine({WineServerOf(runner), "-k"}, prefix, 60, nullptr, &ignored);
}

std::string Fnv(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char out[24];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

// The program the runner's words start, as a full path; "" when not found.
std::string ResolvedProgram(const std::vector<std::string>& runner) {
  std::string program = RunnerProgram(runner);
  if (program.find('/') == std::string::npos) program = ProgramPath(program.c_str());
  if (program.empty() || access(program.c_str(), X_OK) != 0) return "";
  char real[PATH_MAX];
  return realpath(program.c_str(), real) != nullptr ? real : program;
}

bool WriteProbe(const std::string& path, WindowsMachine machine, std::string* error) {
  return WriteText(path, WindowsProbeProgram(machine), 0755, error);
}

// "Z:\path\to\file": how a Windows program of the prefix names a file of
// this system.
std::string WindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// The settings that keep wine's windows away: no crash dialog, Mono, Gecko
// and the menu builder switched off for good (also when wine updates the
// prefix later).
constexpr const char* Settings =
    "REGEDIT4\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"
    "\"ShowCrashDialog\"=dword:00000000\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\r\n"
    "\"mscoree\"=\"\"\r\n"
    "\"mshtml\"=\"\"\r\n"
    "\"winemenubuilder.exe\"=\"\"\r\n";

// Runs both probes; which machines ran.
bool Probe(const std::vector<std::string>& runner, const std::string& prefix, const std::function<void()>& tick,
           WinePrefixState* state, std::string* error) {
  for (WindowsMachine m : {WindowsMachine::I386, WindowsMachine::Amd64}) {
    std::string path = prefix + (m == WindowsMachine::I386 ? "/lumivert-probe-32.exe" : "/lumivert-probe-64.exe");
    if (!WriteProbe(path, m, error)) return false;
    std::string why;
    int status = RunWine(WineWords(runner, {path}), prefix, ProbeSeconds, tick, &why);
    FileDelete(path.c_str());
    (m == WindowsMachine::I386 ? state->Runs32 : state->Runs64) = status == ProbeStatus;
  }
  return true;
}

bool WriteState(const std::string& prefix, const WinePrefixState& state, std::string* error) {
  std::string runs = std::string(state.Runs32 ? " 32" : "") + (state.Runs64 ? " 64" : "");
  std::string text = std::string(StateHeader) + "\n" +
                     "# The wine prefix of the Lumivert screensavers: which wine made it, which last checked it, "
                     "and what ran there.\n" +
                     "MadeBy=" + state.MadeBy + "\nCheckedWith=" + state.CheckedWith + "\nRuns=" +
                     (runs.empty() ? "" : runs.substr(1)) + "\n";
  return WriteText(prefix + "/" + StateName, text, 0644, error);
}

// Makes the prefix anew: whatever was there goes, wine boots it with no
// display, the settings go in, the probes run.
bool MakePrefix(const std::vector<std::string>& runner, const std::string& prefix, const std::string& fingerprint,
                const std::function<void(double)>& progress, WinePrefixState* state, std::string* error) {
  EndPrefixWine(runner, prefix);
  if (!RemoveTree(prefix, error)) return false;
  if (mkdir(prefix.c_str(), 0700) != 0) {
    *error = prefix + ": " + std::strerror(errno);
    return false;
  }
  double began = Clock();
  auto booting = [&] {
    if (progress) progress(0.85 * (1.0 - 1.0 / (1.0 + (Clock() - began) / ExpectedBootSeconds)));
  };
  int status = RunWine(WineWords(runner, {"wineboot", "-i"}), prefix, BootSeconds, booting, error);
  if (status != 0) {
    if (status > 0) *error = "wineboot -i ended with status " + std::to_string(status);
    std::string log;
    if (ReadText(prefix + "/" + LogName, &log) && !log.empty()) {
      while (!log.empty() && log.back() == '\n') log.pop_back();
      *error += " (" + log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1) + ")";
    }
    return false;
  }
  if (progress) progress(0.85);
  std::string settings = prefix + "/lumivert-settings.reg";
  if (!WriteText(settings, Settings, 0644, error)) return false;
  status = RunWine(WineWords(runner, {"reg", "import", WindowsPath(settings)}), prefix, ProbeSeconds, nullptr, error);
  FileDelete(settings.c_str());
  if (status != 0) {
    if (status > 0) *error = "wine's settings could not be written (reg import ended with status " + std::to_string(status) + ")";
    return false;
  }
  if (progress) progress(0.9);
  *state = WinePrefixState();
  state->MadeBy = state->CheckedWith = fingerprint;
  if (!Probe(runner, prefix, nullptr, state, error)) return false;
  state->Ready = true;
  if (progress) progress(1.0);
  return WriteState(prefix, *state, error);
}

bool Runs(const WinePrefixState& state, WindowsMachine machine) {
  return machine == WindowsMachine::I386 ? state.Runs32 : machine == WindowsMachine::Amd64 ? state.Runs64 : false;
}

std::vector<std::string> ReadUsers(const std::string& prefix) {
  std::string text;
  std::vector<std::string> users;
  ReadText(FolderOf(prefix) + "/" + UsersName, &text);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] == '/') users.push_back(line);
    at = end + 1;
  }
  return users;
}

bool WriteUsers(const std::string& prefix, const std::vector<std::string>& users, std::string* error) {
  std::string text = "# The Lumivert screensavers that play through the wine prefix beside this file.\n";
  for (const std::string& u : users) text += u + "\n";
  return WriteText(FolderOf(prefix) + "/" + UsersName, text, 0644, error);
}

// Removes the entries of an open folder, then the folder (by its name in
// `parent`). Links are removed as links; a folder of another file system
// (a mount) is left.
bool RemoveAt(int parent, const char* name, dev_t device, std::string* error, const std::string& shown) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = shown + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != device) {
    close(fd);
    *error = shown + ": another file system is mounted there";
    return false;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    *error = shown + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat entry;
    if (fstatat(dirfd(dir), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::string path = shown + "/" + e->d_name;
    if (S_ISDIR(entry.st_mode)) {
      ok = RemoveAt(dirfd(dir), e->d_name, device, error, path) && ok;
    } else if (unlinkat(dirfd(dir), e->d_name, 0) != 0 && errno != ENOENT) {
      *error = path + ": " + std::strerror(errno);
      ok = false;
    }
  }
  closedir(dir);
  if (ok && unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
    *error = shown + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

std::string LumivertWinePrefix() {
  std::string data = XdgFolder("XDG_DATA_HOME", "/.local/share");
  return data.empty() ? "" : data + "/lumivert/wine";
}

WinePrefixState ReadWinePrefixState(const std::string& prefix) {
  WinePrefixState state;
  std::string text;
  if (!ReadText(prefix + "/" + StateName, &text) || text.compare(0, std::strlen(StateHeader) + 1,
                                                                  std::string(StateHeader) + "\n") != 0) {
    return state;
  }
  state.MadeBy = Value(text, "MadeBy");
  state.CheckedWith = Value(text, "CheckedWith");
  std::string runs = " " + Value(text, "Runs") + " ";
  state.Runs32 = runs.find(" 32 ") != std::string::npos;
  state.Runs64 = runs.find(" 64 ") != std::string::npos;
  state.Ready = !state.MadeBy.empty() && !state.CheckedWith.empty();
  return state;
}

std::string WineFingerprint(const std::vector<std::string>& runner_words) {
  std::string program = ResolvedProgram(runner_words);
  if (program.empty()) return "";
  std::string bin = FolderOf(program);
  std::string top = FolderOf(bin);
  // The loaders (Debian keeps them in lib/wine, upstream beside the
  // program) and the libraries of each half, in the layouts wine is
  // installed in.
  std::vector<std::string> places = {program, bin, bin + "/wine", bin + "/wine64", bin + "/wineserver",
                                     top + "/lib/wine", top + "/lib/wine/wine", top + "/lib/wine/wine64",
                                     top + "/lib32/wine", top + "/lib64/wine"};
  for (const char* triplet : {"i386-linux-gnu", "x86_64-linux-gnu"}) places.push_back(top + "/lib/" + triplet + "/wine");
  for (const char* lib : {"/lib/wine", "/lib32/wine", "/lib64/wine", "/lib/i386-linux-gnu/wine", "/lib/x86_64-linux-gnu/wine"}) {
    for (const char* half : {"/i386-unix", "/x86_64-unix", "/i386-windows", "/x86_64-windows"}) {
      places.push_back(top + lib + half);
    }
  }
  std::string seen;
  for (const std::string& p : places) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0) continue;
    char line[160];
    std::snprintf(line, sizeof line, " %llu:%llu:%lld.%09ld\n", static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  st.st_mtim.tv_nsec);
    seen += p + line;
  }
  return Fnv(seen);
}

bool WinePrefixCurrent(const WinePrefixState& state, const std::string& fingerprint) {
  return state.Ready && !fingerprint.empty() && state.CheckedWith == fingerprint;
}

std::string WineCannotRun(const WinePrefixState& state, const WindowsProgram& program) {
  if (program.Machine == WindowsMachine::NotWindows || Runs(state, program.Machine)) return "";
  if (program.Machine == WindowsMachine::I386) {
    return "This screensaver's movie is a 32-bit Windows program,\n"
           "and wine here cannot run 32-bit programs (wine32 is missing).\n"
           "To play it, install wine32:\n" + std::string(Wine32Commands);
  }
  if (program.Machine == WindowsMachine::Amd64) {
    return "This screensaver's movie is a 64-bit Windows program,\n"
           "and wine here cannot run 64-bit programs (wine64 is missing).\n"
           "To play it, install wine64:\nsudo apt install wine64";
  }
  return "This screensaver's movie is a Windows program for " + WindowsMachineText(program) +
         ",\nwhich wine cannot run on this computer.";
}

std::string WineMissingText(const WindowsProgram& program) {
  bool small = program.Machine == WindowsMachine::I386;
  return std::string("This screensaver's movie is a ") +
         (small ? "32-bit " : program.Machine == WindowsMachine::Amd64 ? "64-bit " : "") +
         "Windows program, and wine is not installed.\nTo play it, install wine:\n" +
         (small ? "sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install wine wine32:i386"
                : "sudo apt install wine");
}

int PrepareWinePrefix(const std::vector<std::string>& runner_words, const std::string& prefix,
                      const WindowsProgram& program, const std::function<void(double)>& progress,
                      WinePrefixState* state, std::string* error) {
  if (prefix.empty()) {
    *error = "there is no home folder to keep wine's files in";
    return 0;
  }
  std::string fingerprint = WineFingerprint(runner_words);
  if (fingerprint.empty()) {
    *error = RunnerProgram(runner_words) + " is not installed";
    return 0;
  }
  if (!MakeFolders(FolderOf(prefix), 0755)) {
    *error = FolderOf(prefix) + ": the folder cannot be made (" + std::strerror(errno) + ")";
    return 0;
  }
  PrefixLock lock(prefix);
  if (!lock.Held()) {
    *error = lock.Error();
    return 0;
  }
  // Another preparation may have done it meanwhile.
  *state = ReadWinePrefixState(prefix);
  if (WinePrefixCurrent(*state, fingerprint)) return 1;
  if (!state->Ready) return MakePrefix(runner_words, prefix, fingerprint, progress, state, error) ? 1 : 0;
  // wine changed: its first programs, run with no display, bring the prefix
  // up to date; what they show says what runs now.
  double began = Clock();
  auto working = [&] {
    if (progress) progress(0.5 * (1.0 - 1.0 / (1.0 + (Clock() - began) / ExpectedBootSeconds)));
  };
  WinePrefixState checked = *state;
  checked.Runs32 = checked.Runs64 = false;
  if (!Probe(runner_words, prefix, working, &checked, error)) return 0;
  checked.CheckedWith = fingerprint;
  if (!Runs(checked, program.Machine) && program.Machine != WindowsMachine::Other && checked.MadeBy != fingerprint) {
    // Made by another wine, it may lack what this one has (64-bit wine
    // makes a prefix without the 32-bit half that wine32 needs).
    return MakePrefix(runner_words, prefix, fingerprint, progress, state, error) ? 1 : 0;
  }
  *state = checked;
  if (progress) progress(1.0);
  return WriteState(prefix, *state, error) ? 1 : 0;
}

std::vector<std::string> WinePrefixEnvironment(const std::string& prefix) {
  std::vector<std::string> env = {"WINEPREFIX=" + prefix, std::string("WINEDLLOVERRIDES=") + DllOverrides};
  const char* debug = std::getenv("WINEDEBUG");
  if (debug == nullptr || debug[0] == '\0') env.push_back("WINEDEBUG=-all");
  return env;
}

int AddWinePrefixUser(const std::string& prefix, const std::string& saver_folder, std::string* error) {
  if (!MakeFolders(FolderOf(prefix), 0755)) {
    *error = FolderOf(prefix) + ": the folder cannot be made (" + std::strerror(errno) + ")";
    return 0;
  }
  PrefixLock lock(prefix);
  if (!lock.Held()) {
    *error = lock.Error();
    return 0;
  }
  std::vector<std::string> users = ReadUsers(prefix);
  for (const std::string& u : users) {
    if (u == saver_folder) return 1;
  }
  users.push_back(saver_folder);
  return WriteUsers(prefix, users, error) ? 1 : 0;
}

int ReleaseWinePrefix(const std::string& prefix, const std::string& saver_folder,
                      const std::function<bool(const std::string&)>& installed, bool* removed, std::string* error) {
  *removed = false;
  struct stat st;
  if (lstat(FolderOf(prefix).c_str(), &st) != 0) return 1;  // nothing of it is there
  std::vector<std::string> users, left;
  {
    PrefixLock lock(prefix);
    if (!lock.Held()) {
      *error = lock.Error();
      return 0;
    }
    users = ReadUsers(prefix);
    for (const std::string& u : users) {
      if (u != saver_folder && installed(u)) left.push_back(u);
    }
    if (!left.empty()) return left.size() == users.size() ? 1 : (WriteUsers(prefix, left, error) ? 1 : 0);
    // The last one: the prefix goes, with its wine. The runner that ends
    // it is the wine on the PATH (a recorded one may be gone with its saver).
    EndPrefixWine({"wine"}, prefix);
    if (!RemoveTree(prefix, error)) return 0;
    std::string users_file = FolderOf(prefix) + "/" + UsersName;
    if (unlink(users_file.c_str()) != 0 && errno != ENOENT) {
      *error = users_file + ": " + std::strerror(errno);
      return 0;
    }
  }
  // The lock file last, once nobody holds it.
  std::string lock_file = FolderOf(prefix) + "/" + LockName;
  unlink(lock_file.c_str());
  *removed = true;
  return 1;
}

int RemoveTree(const std::string& path, std::string* error) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 1;
    *error = path + ": " + std::strerror(errno);
    return 0;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return 1;
    *error = path + ": " + std::strerror(errno);
    return 0;
  }
  std::string folder = FolderOf(path);
  std::string name = path.substr(path.rfind('/') + 1);
  int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    *error = folder + ": " + std::strerror(errno);
    return 0;
  }
  bool ok = RemoveAt(parent, name.c_str(), st.st_dev, error, path);
  close(parent);
  return ok ? 1 : 0;
}
