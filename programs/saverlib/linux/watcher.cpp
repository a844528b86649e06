#include "programs/saverlib/linux/watcher.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "os/file.h"

namespace {

constexpr const char* MarkName = "LUMIVERT_SAVER_RUN";
// How long the marked processes have to end after SIGTERM.
constexpr int GraceMs = 3000;

int Held = -1;

void SleepMs(int ms) {
  timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The processes of this user whose environment holds the entry.
std::vector<pid_t> Marked(const std::string& entry) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  uid_t me = getuid();
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid <= 0 || pid == getpid()) continue;
    std::string dir = std::string("/proc/") + e->d_name;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
    int fd = open((dir + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string env;
    char buffer[8192];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && env.size() < (1u << 20)) env.append(buffer, static_cast<size_t>(n));
    close(fd);
    // Entries end with a zero byte; the first has one put before it.
    if (('\0' + env + '\0').find('\0' + entry + '\0') != std::string::npos) found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

[[noreturn]] void Watch(int pipe_end, const std::string& entry) {
  // Nothing of the saver's but the pipe: its display connection and files
  // close with the saver, not with the watcher.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != pipe_end) close(fd);
  }
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    if (null > 2) close(null);
  }
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_IGN);
  // Known by its name among the saver's processes (it has the saver's
  // command line).
  prctl(PR_SET_NAME, "lumivert-watch", 0, 0, 0);
  char c;
  while (read(pipe_end, &c, 1) != 0) {
    if (errno != EINTR && errno != EAGAIN) break;
  }
  // The saver is gone: what it started goes, and what they start meanwhile.
  std::vector<pid_t> asked;
  for (int waited = 0; waited < GraceMs; waited += 50) {
    std::vector<pid_t> left = Marked(entry);
    if (left.empty()) _exit(0);
    for (pid_t p : left) {
      bool seen = false;
      for (pid_t a : asked) seen = seen || a == p;
      if (!seen) kill(p, SIGTERM), asked.push_back(p);
    }
    SleepMs(50);
  }
  for (int round = 0; round < 100; ++round) {
    std::vector<pid_t> left = Marked(entry);
    if (left.empty()) break;
    for (pid_t p : left) kill(p, SIGKILL);
    SleepMs(50);
  }
  _exit(0);
}

}  // namespace

int StartWatcher() {
  if (Held >= 0) return 1;
  char value[64];
  std::snprintf(value, sizeof value, "%d-%016llx", static_cast<int>(getpid()),
                static_cast<unsigned long long>(FileRandomBits()));
  std::string entry = std::string(MarkName) + "=" + value;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return 0;
  pid_t first = fork();
  if (first < 0) {
    close(ends[0]), close(ends[1]);
    return 0;
  }
  if (first == 0) {
    // A session of its own, and a parent that leaves at once, so that the
    // watcher is nobody's child in the saver's tree and no signal to the
    // saver's group or terminal reaches it.
    setsid();
    close(ends[1]);
    if (fork() == 0) Watch(ends[0], entry);
    _exit(0);
  }
  close(ends[0]);
  while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
  }
  Held = ends[1];
  setenv(MarkName, value, 1);
  return 1;
}

int WatcherPipe() { return Held; }
