// The build: writes the installer file from the project settings and the
// program's own archive, in two steps: a plan (app/builder/plan.h) that checks
// and fills everything before anything is written, and the writing
// (app/builder/write.h) under a temporary name (app/builder/temporary.h).
#pragma once

#include "ui/ui.h"

// Runs one build and returns when it is over; a compressed build runs inside
// the progress window.
void StartBuild(ui::HWND owner);
// The build itself; the outcome is reported to the user and recorded in
// BuildSucceeded (wizard mode) and RunExitCode (a failed automatic build).
void BuildInstaller(ui::HWND owner);

void ResetBuildState();
