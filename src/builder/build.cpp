#include "builder/build.h"

#include <cstring>
#include <strings.h>

#include "builder/fill_records.h"
#include "builder/plan.h"
#include "builder/progress.h"
#include "builder/temporary.h"
#include "builder/write.h"
#include "checks/paths.h"
#include "checks/report.h"
#include "frame/frame.h"
#include "platform/file.h"
#include "settings/settings.h"

using namespace ui;

namespace {

// The build's steps; true when the installer was written and took its name.
bool RunBuild(HWND owner) {
  BuildPlan plan;
  if (!PlanBuild(owner, &plan)) return false;
  if (!WriteInstaller(owner, plan)) return false;
  if (AutoMode != 0) {
    EndProgressWindow();
    return true;
  }
  BuildSucceeded = 1;
  ShowMessageDialog(owner, 153);
  return true;
}

}  // namespace

void CloseInstallerDialogs() {
  FileNamePart(Settings.ProjectorFile);
  size_t n = std::strlen(PathFileName);
  if (n <= 4) return;
  char name[2560];
  std::memcpy(name, PathFileName, n - 4);
  name[n - 4] = '\0';
  bool found = false;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
    char title[64];
    GetWindowText(w, title, sizeof title);
    if (strcasecmp(title, name) != 0) continue;
    char class_name[64];
    GetClassName(w, class_name, sizeof class_name);
    if (std::strcmp(class_name, "#32770") != 0) continue;
    MSG msg;
    SendMessage(w, WM_COMMAND, IDCANCEL, 0);
    PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
    SendMessage(w, WM_COMMAND, IDNO, 0);
    PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
    found = true;
  }
  if (found) SleepMilliseconds(500);
}

void StartBuild(HWND owner) {
  BuildOwner = owner;
  // No progress window may stand over a message dialog.
  BeforeMessageDialog = EndProgressWindow;
  if (Settings.CompressInstaller &&
      DialogBoxParam(nullptr, 107 + SkinOffset + NtDialogOffset, owner, ProgressWindowProc, 0) != -1) {
    return;
  }
  BuildPending = 0;
  BuildInstaller(owner);
}

void BuildInstaller(HWND owner) {
  bool done = RunBuild(owner);
  EndProgressWindow();
  if (!done && AutoMode != 0) RunExitCode = 1;
}

void ResetBuildState() {
  TempInstallerName[0] = '\0';
  ResetRecords();
  ResetProgressState();
  DisarmCleanup();
}
