/*
 * Finds out after how many idle seconds the desktop blanks or locks the screen, and derives a
 * slightly shorter default delay from that. The environment decides the desktop family, and the
 * family decides whom to ask: gsettings, the KDE locker's file or the X server. GNOME and MATE
 * fall through to the X server when gsettings gives no usable answer. Zero seconds means no
 * blanking throughout, and DefaultIdleDelay turns it into a fixed delay.
 */
#include "programs/common/idle_desktop.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "os/file.h"
#include "os/folders.h"

extern char** environ;

namespace {

constexpr int NeverBlanksDefault = 600;
constexpr int KdeLockerDefaultMinutes = 5;

// The monotonic clock keeps a change of the system time from stretching or cutting a timeout.
int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What a program writes on its standard output within the time (at most a
// few kilobytes); "" when it cannot be started or does not finish.
std::string OutputOf(const char* const* argv, int timeout_ms) {
  int pipe_fds[2];
  // Close-on-exec leaves the child only the copy that dup2 puts on descriptor 1.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds this end open, read would never report the end of the output.
  close(pipe_fds[1]);
  std::string out;
  if (spawned == 0) {
    int64_t end = NowMs() + timeout_ms;
    char buffer[512];
    for (;;) {
      // Recomputed each round, so the limit covers the whole run and not each read.
      int64_t left = end - NowMs();
      pollfd p = {pipe_fds[0], POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
        // The killed child is still reaped by waitpid below.
        kill(pid, SIGKILL);
        out.clear();
        break;
      }
      ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Output past the limit is read and dropped, so the child never blocks on a full pipe.
      if (out.size() < 8192) out.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  close(pipe_fds[0]);
  return out;
}

int GnomeIdleDelay(bool* known) {
  const char* argv[] = {"gsettings", "get", "org.gnome.desktop.session", "idle-delay", nullptr};
  return GsettingsUnsigned(OutputOf(argv, 5000), known);
}

int MateIdleDelay(bool* known) {
  const char* argv[] = {"gsettings", "get", "org.mate.session", "idle-delay", nullptr};
  int minutes = GsettingsUnsigned(OutputOf(argv, 5000), known);
  // Minutes become seconds, 5 giving 300. A day or more counts as never, which also keeps the
  // product within int.
  return minutes < 24 * 60 ? minutes * 60 : 0;
}

// The KDE screen locker's settings: [Daemon] Autolock and Timeout (minutes).
int KdeLockDelay() {
  std::string path = XdgFolder("XDG_CONFIG_HOME", "/.config") + "/kscreenlockerrc";
  std::string text;
  FileHandle f = FileOpenRead(path.c_str());
  if (f != InvalidFile) {
    char buffer[4096];
    int64_t n = FileRead(f, buffer, sizeof buffer);
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
    FileClose(f);
  }
  // Stands when the file or its Timeout line is absent, giving 300 seconds.
  int minutes = KdeLockerDefaultMinutes;
  bool in_daemon = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Each section header switches this on or off, so a Timeout in another section is ignored.
    if (!line.empty() && line[0] == '[') in_daemon = line.rfind("[Daemon]", 0) == 0;
    if (!in_daemon) continue;
    if (line.rfind("Autolock=false", 0) == 0) return 0;
    if (line.rfind("Timeout=", 0) == 0) minutes = std::atoi(line.c_str() + 8);
  }
  return minutes > 0 && minutes < 24 * 60 ? minutes * 60 : 0;
}

}  // namespace

// For "uint32 300" the last word gives 300. At most nine digits are accepted, so atoi cannot
// overflow; anything else returns 0 with known set to false.
int GsettingsUnsigned(const std::string& printed, bool* known) {
  std::string out = printed;
  // The value is the last word; the type before it has digits of its own.
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  size_t word = out.find_last_of(' ');
  std::string digits = out.substr(word == std::string::npos ? 0 : word + 1);
  *known = !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
  return *known ? std::atoi(digits.c_str()) : 0;
}

// Compares whole colon-separated entries without regard to case: "ubuntu:GNOME" names GNOME, while
// "GNOME-Flashback" alone does not.
bool NamesDesktop(const std::string& names, const char* desktop) {
  size_t at = 0;
  while (at <= names.size()) {
    size_t end = names.find(':', at);
    if (end == std::string::npos) end = names.size();
    if (strcasecmp(names.substr(at, end - at).c_str(), desktop) == 0) return true;
    at = end + 1;
  }
  return false;
}

DesktopSession SessionFrom(const char* current_desktop, const char* session_type, const char* wayland_display) {
  DesktopSession s;
  s.Names = current_desktop != nullptr ? current_desktop : "";
  for (const char* gnome : {"GNOME", "Unity", "Budgie", "Pantheon", "GNOME-Flashback"}) {
    if (NamesDesktop(s.Names, gnome)) s.Family = DesktopFamily::Gnome;
  }
  // Later matches overwrite earlier ones, so a list naming both GNOME and KDE ends as Kde.
  if (NamesDesktop(s.Names, "KDE")) s.Family = DesktopFamily::Kde;
  if (NamesDesktop(s.Names, "MATE")) s.Family = DesktopFamily::Mate;
  s.Wayland = (session_type != nullptr && strcasecmp(session_type, "wayland") == 0) ||
              (wayland_display != nullptr && wayland_display[0] != '\0');
  return s;
}

DesktopSession CurrentSession() {
  return SessionFrom(std::getenv("XDG_CURRENT_DESKTOP"), std::getenv("XDG_SESSION_TYPE"),
                     std::getenv("WAYLAND_DISPLAY"));
}

BlankDelay DesktopBlankDelay(const DesktopSession& session, Display* x) {
  BlankDelay delay;
  if (session.Family == DesktopFamily::Gnome) {
    bool known = false;
    delay.Seconds = GnomeIdleDelay(&known);
    // Separates a delay really set to 0, which is returned, from a failed query, which goes on to
    // the X server.
    if (known) {
      delay.From = "GNOME's screen blank delay (org.gnome.desktop.session idle-delay)";
      return delay;
    }
  }
  if (session.Family == DesktopFamily::Mate) {
    bool known = false;
    delay.Seconds = MateIdleDelay(&known);
    if (known) {
      delay.From = "MATE's idle delay (org.mate.session idle-delay)";
      return delay;
    }
  }
  if (session.Family == DesktopFamily::Kde) {
    // KDE always answers here, if only with the locker's default, so the X server is not asked.
    delay.Seconds = KdeLockDelay();
    delay.From = "KDE's screen locking delay (kscreenlockerrc)";
    return delay;
  }
  if (x != nullptr) {
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(x, &timeout, &interval, &blanking, &exposures);
    delay.Seconds = timeout > 0 ? timeout : 0;
    delay.From = "the X server's screen saver timeout (xset s)";
  }
  return delay;
}

// Comes in a tenth earlier than the blanking, by at least 1 and at most 60 seconds: 300 gives 270,
// 3600 gives 3540 and 5 gives 4. A blank delay of 1 would leave 0, so it stays 1.
int DefaultIdleDelay(int blank_seconds) {
  if (blank_seconds <= 0) return NeverBlanksDefault;
  int earlier = blank_seconds / 10;
  if (earlier < 1) earlier = 1;
  if (earlier > 60) earlier = 60;
  return blank_seconds - earlier > 0 ? blank_seconds - earlier : 1;
}

std::string DurationText(int seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  int hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
  std::string text;
  if (hours > 0) text = std::to_string(hours) + " h";
  if (minutes > 0) text += (text.empty() ? "" : " ") + std::to_string(minutes) + " min";
  // Seconds are dropped once there are hours: 3661 gives "1 h 1 min", 90 gives "1 min 30 s". The
  // leading space needs no check, because without hours at least one minute is already in the
  // text.
  if (rest > 0 && hours == 0) text += " " + std::to_string(rest) + " s";
  return text;
}
