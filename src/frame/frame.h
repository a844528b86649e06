// The window state of the run that the program's layers share: the hidden
// main window and its private messages, the page rendering, where the last
// page stood, and the run's mode.
#pragma once

#include "platform/ui/ui.h"

// Private messages of the main window (WM_USER + 1 .. + 3). 1027 is also the
// result of a page ended by Finish and the progress window's start request.
inline constexpr ui::UINT WM_OPEN_PAGE = ui::WM_USER + 1;            // 1025
inline constexpr ui::UINT WM_CLOSE_PREVIOUS_PAGE = ui::WM_USER + 2;  // 1026
inline constexpr ui::UINT WM_BUILD_INSTALLER = ui::WM_USER + 3;      // 1027

inline constexpr char MainWindowClass[] = "LumivertWizard";

// Left, top, width and height of the last page window, screen pixels; the
// progress window and the message dialogs centre themselves in it.
struct Placement {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

extern ui::HWND MainWindow;
extern ui::HWND CurrentPageWindow;  // the page initialised last
extern ui::HWND PendingPageWindow;  // the page to end once the next one has painted
extern Placement PagePlacement;
extern int CurrentPage;

// 0 the bitmap skin, 100 the plain one; a page's template id is
// 101 + page + SkinOffset.
extern int SkinOffset;
// 200 - SkinOffset on the NT family, else 0; the progress window's template
// is 107 + SkinOffset + NtDialogOffset.
extern int NtDialogOffset;

// 0 wizard, 1 automatic build (-a), 2 automatic build with the .swf naming
// rule (-q, -r).
extern int AutoMode;
// Set on the success path of a wizard-mode build.
extern int BuildSucceeded;
// The process's exit code: 0, or 1 after a failure that a batch caller must
// see (a failed automatic build, a wizard run without a display).
extern int RunExitCode;

extern ui::HANDLE SmallIcon;     // the program's icon at the small-icon size
extern ui::HANDLE BrowseBitmap;  // picture 5098 of the browse buttons; may be 0

// Forgets everything, for a new run in the same process.
void ResetFrameState();
