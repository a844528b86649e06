/*
 * Runs a build as a plan followed by the writing, where a failed plan means nothing is written.
 * The same build runs inside the progress dialog or directly, and the progress window is closed
 * whatever the outcome.
 */
#include "app/builder/build.h"

#include "app/builder/fill_records.h"
#include "app/builder/plan.h"
#include "app/builder/progress.h"
#include "app/builder/temporary.h"
#include "app/builder/write.h"
#include "app/checks/report.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "app/settings/settings.h"

using namespace ui;

namespace {

// The build's steps; true when the installer was written and took its name.
bool RunBuild(HWND owner) {
  BuildPlan plan;
  if (!PlanBuild(owner, &plan)) return false;
  if (!WriteInstaller(owner, &plan)) return false;
  // An automatic build ends silently here, so it leaves BuildSucceeded alone.
  if (AutoMode != 0) {
    EndProgressWindow();
    return true;
  }
  BuildSucceeded = 1;
  ShowMessageDialog(owner, MessageCreated);
  return true;
}

}  // namespace

void StartBuild(HWND owner) {
  BuildOwner = owner;
  // No progress window may stand over a message dialog.
  BeforeMessageDialog = EndProgressWindow;
  // DialogBoxParam returns -1 when the dialog cannot be created; the build then runs directly.
  if (Settings.CompressInstaller &&
      DialogBoxParam(nullptr, ProgressTemplate + SkinOffset + NtDialogOffset, owner, ProgressWindowProc, 0) != -1) {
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
