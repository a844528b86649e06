#include "builder/temporary.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "checks/paths.h"
#include "settings/settings.h"

char TempInstallerName[260];

namespace {

volatile sig_atomic_t CleanupArmed;
char CleanupPath[260];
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

void MakeTempInstallerName() {
  CopyText(TempInstallerName, Settings.Installer, sizeof TempInstallerName);
  size_t n = std::strlen(TempInstallerName);
  // A name that is only ".exe" has nothing before the extension to keep.
  if (n > 4 && EndsWithIgnoringCase(TempInstallerName, ".exe")) {
    std::memcpy(TempInstallerName + n - 4, ".T$$", 4);
  } else {
    // Other names get the mark added: writing under the final name itself
    // would damage an installer that is there already when the build fails.
    std::memcpy(TempInstallerName + n, ".T$$", 5);
  }
}
