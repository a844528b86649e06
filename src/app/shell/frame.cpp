/*
 * Holds the window and run state that the shell shares as plain globals; ResetFrameState zeroes
 * them without destroying the windows, icon or bitmap they name.
 */
#include "app/shell/frame.h"

ui::HWND MainWindow;
ui::HWND CurrentPageWindow;
ui::HWND PendingPageWindow;
Placement PagePlacement;
int CurrentPage;
int SkinOffset;
int NtDialogOffset;
int AutoMode;
int BuildSucceeded;
int RunExitCode;
ui::HANDLE SmallIcon;
ui::HANDLE BrowseBitmap;

void ResetFrameState() {
  MainWindow = 0;
  CurrentPageWindow = 0;
  PendingPageWindow = 0;
  PagePlacement = Placement();
  CurrentPage = 0;
  SkinOffset = 0;
  NtDialogOffset = 0;
  AutoMode = 0;
  BuildSucceeded = 0;
  RunExitCode = 0;
  SmallIcon = 0;
  BrowseBitmap = 0;
}
