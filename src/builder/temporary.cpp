#include "builder/temporary.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "checks/paths.h"
#include "platform/new_file.h"
#include "settings/settings.h"

char TempInstallerName[4096];
static_assert(sizeof TempInstallerName == FilePathSize, "room for any temporary name");

namespace {

volatile sig_atomic_t CleanupArmed;
char CleanupPath[FilePathSize];
struct sigaction PreviousInt;
struct sigaction PreviousTerm;

void RemoveOnSignal(int signal_number) {
  if (CleanupArmed) unlink(CleanupPath);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void ArmCleanup(const char* path) {
  std::memcpy(CleanupPath, path, sizeof CleanupPath);
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &PreviousInt);
  sigaction(SIGTERM, &action, &PreviousTerm);
  CleanupArmed = 1;
}

void DisarmCleanup() {
  if (!CleanupArmed) return;
  CleanupArmed = 0;
  sigaction(SIGINT, &PreviousInt, nullptr);
  sigaction(SIGTERM, &PreviousTerm, nullptr);
}

void TempInstallerPrefix(char* prefix, size_t size) {
  const char* slash = std::strrchr(Settings.Installer, '/');
  const char* name = slash != nullptr ? slash + 1 : Settings.Installer;
  size_t n = std::strlen(name);
  // A name that is only ".exe" has nothing before the extension to keep.
  if (n > 4 && EndsWithIgnoringCase(name, ".exe")) n -= 4;
  std::snprintf(prefix, size, "%.*s.", static_cast<int>(n), name);
}
