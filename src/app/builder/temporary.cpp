#include "app/builder/temporary.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/checks/paths.h"
#include "os/file.h"
#include "os/new_file.h"

char TempInstallerName[4096];
static_assert(sizeof TempInstallerName == FilePathSize, "room for any temporary name");

namespace {

volatile sig_atomic_t CleanupArmed;
char CleanupPath[FilePathSize];

void RemoveOnSignal(int signal_number) {
#ifdef _WIN32
  // Ctrl+C reaches a Windows program on a thread of its own, where the file
  // services may run.
  if (CleanupArmed) FileDelete(CleanupPath);
#else
  if (CleanupArmed) unlink(CleanupPath);
#endif
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

#ifdef _WIN32
// Windows has no sigaction: the C library's signals (Ctrl+C at a console).
using SignalHandler = void (*)(int);
SignalHandler PreviousInt;
SignalHandler PreviousTerm;
#else
struct sigaction PreviousInt;
struct sigaction PreviousTerm;
#endif

}  // namespace

void ArmCleanup(const char* path) {
  std::memcpy(CleanupPath, path, sizeof CleanupPath);
#ifdef _WIN32
  PreviousInt = std::signal(SIGINT, RemoveOnSignal);
  PreviousTerm = std::signal(SIGTERM, RemoveOnSignal);
#else
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &PreviousInt);
  sigaction(SIGTERM, &action, &PreviousTerm);
#endif
  CleanupArmed = 1;
}

void DisarmCleanup() {
  if (!CleanupArmed) return;
  CleanupArmed = 0;
#ifdef _WIN32
  std::signal(SIGINT, PreviousInt);
  std::signal(SIGTERM, PreviousTerm);
#else
  sigaction(SIGINT, &PreviousInt, nullptr);
  sigaction(SIGTERM, &PreviousTerm, nullptr);
#endif
}

void TempInstallerPrefix(const char* installer, char* prefix, size_t size) {
  // The name after the folder, as the new file's folder is found: after the
  // last '/' (and on Windows '\').
  const char* name = installer;
  for (const char* p = installer; *p != '\0'; ++p) {
#ifdef _WIN32
    if (*p == '\\') name = p + 1;
#endif
    if (*p == '/') name = p + 1;
  }
  size_t n = std::strlen(name);
  // A name that is only ".exe" has nothing before the extension to keep.
  if (n > 4 && (EndsWithIgnoringCase(name, ".exe") || EndsWithIgnoringCase(name, ".run"))) n -= 4;
  std::snprintf(prefix, size, "%.*s.", static_cast<int>(n), name);
}
