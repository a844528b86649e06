// The window state of the run that the program's layers share: the hidden
// main window and its private messages, the page rendering, where the last
// page stood, and the run's mode.
#pragma once

#include "app/shell/ids.h"
#include "ui/ui.h"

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

// BitmapSkin (0) or PlainSkin (100); a page's template id is
// PageTemplateBase + page + SkinOffset.
extern int SkinOffset;
// NtSkinOffset - SkinOffset on the NT family, else 0; the progress window's
// template is ProgressTemplate + SkinOffset + NtDialogOffset.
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
extern ui::HANDLE BrowseBitmap;  // PictureBrowse of the browse buttons; may be 0

// Forgets everything, for a new run in the same process.
void ResetFrameState();
