#include "os/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::vector<std::string> SplitCommandLine(const char* command_line) {
  std::vector<std::string> args;
  if (command_line == nullptr) return args;
  const char* p = command_line;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    std::string arg;
    bool quoted = false;
    while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t slashes = 0;
        while (*p == '\\') ++slashes, ++p;
        if (*p == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++p;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (*p == '"') {
        if (quoted && p[1] == '"') {  // "" inside quotes is one quote
          arg += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg += *p++;
      }
    }
    args.push_back(arg);
  }
  return args;
}

int StartArguments(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return 2;
  std::vector<char*> pointers;
  for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: the program lives on when this one ends, and a signal
  // meant for this terminal's foreground does not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  pid_t pid;
  int error = posix_spawnp(&pid, pointers[0], nullptr, &attr, pointers.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) return error == ENOENT ? 2 : error == EACCES ? 5 : 31;
  // Not waited for: it outlives this program, which ends soon after starting it.
  return 33;
}

int WinExec(const char* command_line, int /*show*/) { return StartArguments(SplitCommandLine(command_line)); }

int StartProgram(const char* path) {
  if (path == nullptr || path[0] == '\0') return 2;
  std::string p = path;
  // A bare name means the file in the current folder, not one on PATH.
  if (p.find('/') == std::string::npos) p = "./" + p;
  return StartArguments({p});
}

bool ProgramOnPath(const char* program) { return !ProgramPath(program).empty(); }

std::string ProgramPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || program == nullptr || program[0] == '\0' || std::strchr(program, '/') != nullptr) return "";
  std::string all = path;
  size_t i = 0;
  while (i <= all.size()) {
    size_t colon = all.find(':', i);
    if (colon == std::string::npos) colon = all.size();
    std::string candidate = all.substr(i, colon - i) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    i = colon + 1;
  }
  return "";
}

int OpenWithShell(const char* /*text*/) { return -1; }

bool ProcessCommandLine(std::string* /*program*/, std::string* /*rest*/) { return false; }
