#include "programs/saverlib/linux/processes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// How long killed processes may take to be gone.
constexpr int KillMs = 5000;

// The parent of a process, from /proc/PID/stat; -1 when it is gone. A
// process that has ended but is not yet reaped still counts: the saver waits
// until its own are reaped.
pid_t ParentOf(pid_t pid, std::string* name = nullptr) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buffer[1024];
  ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return -1;
  buffer[n] = '\0';
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const char* open_paren = std::strchr(buffer, '(');
  const char* close_paren = std::strrchr(buffer, ')');
  if (open_paren == nullptr || close_paren == nullptr || close_paren < open_paren) return -1;
  if (name != nullptr) name->assign(open_paren + 1, close_paren);
  char state = 0;
  int parent = -1;
  if (std::sscanf(close_paren + 1, " %c %d", &state, &parent) != 2) return -1;
  return state == 'X' ? -1 : parent;
}

// wine's own processes: its server and the services it starts for a
// session of the prefix (services.exe, winedevice.exe, plugplay.exe, ...).
// wine ends them itself, the registry saved, once the session's last
// program has gone, and a server that outlives the session (wineserver
// --persistent) expects to; they are asked to end only if they do not.
bool IsWineService(pid_t pid) {
  std::string name;
  if (ParentOf(pid, &name) <= 0) return false;
  if (name.rfind("wineserver", 0) == 0) return true;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/cmdline", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[256];
  ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return false;
  buffer[n] = '\0';
  std::string program = buffer;  // argv[0]
  std::string next = static_cast<size_t>(n) > program.size() + 1 ? buffer + program.size() + 1 : "";
  const std::string system = "C:\\windows\\system32\\";
  if (program.compare(0, system.size(), system) != 0) return false;
  std::string base = program.substr(system.size());
  for (const char* service : {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe"}) {
    if (base == service) return true;
  }
  // The prefix's own desktop, not a named one a movie asked for.
  return base == "explorer.exe" && next == "/desktop";
}

std::map<pid_t, pid_t> ParentTable() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return parents;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || pid <= 0) continue;
    pid_t parent = ParentOf(static_cast<pid_t>(pid));
    if (parent > 0) parents[static_cast<pid_t>(pid)] = parent;
  }
  closedir(proc);
  return parents;
}

void SleepMs(int ms) {
  timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

int AdoptOrphans() { return prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }

pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The environment is made before the fork: the child only execs.
  std::vector<std::string> names;
  for (const std::string& e : environment) names.push_back(e.substr(0, e.find('=') + 1));
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const std::string& n : names) replaced = replaced || std::strncmp(*e, n.c_str(), n.size()) == 0;
    if (!replaced) env.push_back(*e);
  }
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The child writes exec's errno here; end of file means the exec worked.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) {
    int saved = errno;
    if (null_in >= 0) close(null_in);
    if (report[1] >= 0) close(report[1]);
    int child_errno = 0;
    if (pid > 0 && report[0] >= 0) {
      ssize_t n;
      do {
        n = read(report[0], &child_errno, sizeof child_errno);
      } while (n < 0 && errno == EINTR);
      if (n == static_cast<ssize_t>(sizeof child_errno)) {
        waitpid(pid, nullptr, 0);
        pid = -1;
        saved = child_errno;
      }
    }
    if (report[0] >= 0) close(report[0]);
    errno = saved;
    return pid;
  }
  // The child: a group of its own, so a terminal's Ctrl+C reaches the saver
  // alone, which then ends the movie in order.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
  if (getppid() != parent) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  if (null_in >= 0) dup2(null_in, 0);
  environ = env.data();
  execvp(args[0], args.data());
  int error = errno;
  if (report[1] >= 0) {
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
  }
  _exit(127);
}

std::vector<pid_t> Descendants() {
  std::map<pid_t, pid_t> parents = ParentTable();
  std::vector<pid_t> found;
  std::vector<pid_t> frontier = {getpid()};
  while (!frontier.empty()) {
    std::vector<pid_t> next;
    for (const auto& [pid, parent] : parents) {
      for (pid_t f : frontier) {
        if (parent == f) next.push_back(pid);
      }
    }
    found.insert(found.end(), next.begin(), next.end());
    frontier = next;
  }
  return found;
}

int IsOwnProcess(pid_t pid) {
  pid_t self = getpid();
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (pid == self) return 1;
    pid = ParentOf(pid);
  }
  return 0;
}

void EndDescendants(int grace_ms, bool keep_wine) {
  // Each is asked once; what a dying process starts in its last moments is
  // handed to this process and asked in turn.
  std::set<pid_t> asked;
  bool services_asked = false;
  auto left = [keep_wine] {
    std::vector<pid_t> all = Descendants();
    if (keep_wine) all.erase(std::remove_if(all.begin(), all.end(), IsWineService), all.end());
    return all;
  };
  for (int waited = 0; waited < grace_ms; waited += 20) {
    ReapChildren(-1);
    std::vector<pid_t> all = left();
    if (all.empty()) return;
    // wine's processes still there after half the time are asked too.
    if (waited >= grace_ms / 2) services_asked = true;
    for (pid_t p : all) {
      if (asked.count(p) != 0 || (!services_asked && IsWineService(p))) continue;
      kill(p, SIGTERM);
      asked.insert(p);
    }
    SleepMs(20);
  }
  // What is left is killed, and whatever it started in the meantime too.
  for (int waited = 0; waited < KillMs; waited += 10) {
    ReapChildren(-1);
    std::vector<pid_t> all = left();
    if (all.empty()) return;
    for (pid_t p : all) kill(p, SIGKILL);
    SleepMs(10);
  }
  ReapChildren(-1);
}

int ReapChildren(pid_t watched, int* status) {
  int ended = 0;
  for (;;) {
    int s = 0;
    pid_t pid = waitpid(-1, &s, WNOHANG);
    if (pid <= 0) break;
    if (pid == watched) {
      ended = 1;
      if (status != nullptr) *status = s;
    }
  }
  return ended;
}
