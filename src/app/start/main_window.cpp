#include <cstdio>
#include <cstring>
#include <string>

#include "app/start/app.h"
#include "app/builder/build.h"
#include "app/checks/checks.h"
#include "app/checks/paths.h"
#include "app/checks/report.h"
#include "app/shell/controls.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"
#include "app/shell/message_dialog.h"
#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "os/process.h"
#include "os/profile.h"
#include "core/records/program_sets.h"
#include "app/settings/builtin_texts.h"
#include "app/settings/settings.h"
#include "app/wizard/wizard.h"

using namespace ui;

namespace {

// Starts the new installer for a test. An installer for this system starts
// as it is; a Windows installer runs on Linux through wine, and without wine
// the user is told why it does not start; a Linux installer cannot run on
// Windows, and the user is told so.
void TestNewInstaller() {
  if (Settings.TargetSystem == HostSystem) {
    StartProgram(Settings.Installer);
    return;
  }
  if (HostSystem == TargetWindows) {
    const char* why = "The new installer is a Linux program. It cannot be started on Windows.";
    std::fprintf(stderr, "lumivert: %s\n", why);
    MessageBox(0, why, "Lumivert", MB_OK);
    return;
  }
  if (!ProgramOnPath("wine")) {
    const char* why = "The new installer is a Windows program. To try it on this computer, install wine.";
    std::fprintf(stderr, "lumivert: %s\n", why);
    if (HasUser()) MessageBox(0, why, "Lumivert", MB_OK);
    return;
  }
  StartArguments({"wine", Settings.Installer});
}

}  // namespace

int RunState = 199;

namespace {

constexpr int ExitUsage = 2;

void ChoosePageRendering() {
  int depth = DisplayColorDepth();
  int nt = IsNtFamily();
  SkinOffset = depth > 8 ? BitmapSkin : PlainSkin;
  int mode = ReadModeSetting();
  if (mode == 2) SkinOffset = BitmapSkin;
  if (mode == 8) SkinOffset = PlainSkin;
  NtDialogOffset = nt ? NtSkinOffset - SkinOffset : 0;
}

}  // namespace

namespace {

// Without a display: why the automatic build that was asked for is none,
// and what to do.
void TellWhyNoAutomaticBuild() {
  char folder[1024] = {};
  GetWindowsDirectory(folder, sizeof folder);
  std::string settings = std::string(folder) + "/" + IniFileName;
  if (Settings.ProjectorFile[0] == '\0') {
    std::fprintf(stderr,
                 "lumivert: an automatic build needs a projector, and none is stored in %s: store one with the "
                 "wizard, or give one with -pFILE (lumivert -a -pMOVIE.EXE)\n",
                 settings.c_str());
  } else {
    std::fprintf(stderr,
                 "lumivert: an automatic build needs a projector path of more than 4 characters, not \"%s\": give "
                 "it longer (lumivert -a -p./%s)\n",
                 Settings.ProjectorFile, Settings.ProjectorFile);
  }
}

}  // namespace

void StartUp(HWND window) {
  // The program file must still carry its archive; only an archive that is
  // gone (its tail read in full, no directory there) stops the run here.
  FileHandle own = GlueOpen(nullptr);
  if (own != InvalidFile) {
    GlueClose(own);
  } else if (GlueOpenStage == OpenStage::TailRead) {
    MessageBox(window, "LUMIVERT.EXE is not complete. Please reinstall.", nullptr, MB_OK);
    RunState = 199;
    RunExitCode = 1;
    PostMessage(window, WM_DESTROY, 0, 0);
    return;
  }
  BrowseBitmap = LoadImage(nullptr, PictureBrowse, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT);
  ChoosePageRendering();
  // The built-in texts are the defaults the settings loader falls back on.
  UnpackRecord(DefaultTextsRecord.data());
  SetForegroundWindow(window);
  Settings.Installer[0] = '\0';
  Settings.ProjectorFile[0] = '\0';
  CurrentPage = 0;
  MessageCaption[0] = '\0';
  LoadSettings();
  RunState = 0;
  if (!ParseCommandLine()) {
    // A refused value ends the run before anything happens; the stored
    // settings stay as they were.
    std::fprintf(stderr, "lumivert: %s\n", CommandLineError.c_str());
    if (HasUser()) MessageBox(window, CommandLineError.c_str(), "Lumivert", MB_OK);
    RunState = 199;
    RunExitCode = ExitUsage;
    PostMessage(window, WM_DESTROY, 0, 0);
    return;
  }
  CurrentPageWindow = 0;
  if (AutoMode != 0) {
    PagePlacement = Placement{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0};
    RunState = 1;
    PostMessage(window, WM_BUILD_INSTALLER, 0, 0);
    return;
  }
  if (!HasUser()) {
    if (AutomaticAsked) {
      // An automatic build was asked for, and the projector path is too
      // short to make one (a wizard run, which nobody can answer here).
      TellWhyNoAutomaticBuild();
    } else {
      std::fprintf(stderr, "lumivert: the wizard needs a display; use -a, -q or -r for an automatic build\n");
    }
    RunExitCode = 1;
    PostMessage(window, WM_DESTROY, 0, 0);
    return;
  }
  GoToPage(0);
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  MainWindow = window;
  switch (message) {
    case WM_CREATE:
      StartUp(window);
      return 1;
    case WM_OPEN_PAGE:
      if (DialogBoxParam(nullptr, static_cast<int>(LowWord(static_cast<uintptr_t>(lparam))), window, PageDialogProc,
                         0) == WM_BUILD_INSTALLER) {
        PostMessage(window, WM_BUILD_INSTALLER, 0, 0);
      }
      return 1;
    case WM_CLOSE_PREVIOUS_PAGE:
      if (PendingPageWindow != 0) {
        EndDialog(PendingPageWindow, IDOK);
        PendingPageWindow = 0;
      }
      return 1;
    case WM_BUILD_INSTALLER:
      RunState = 1;
      StartBuild(window);
      PostMessage(window, WM_DESTROY, 0, 0);
      return 1;
    case WM_DESTROY:
      // Posted by the program itself: the end of the run.
      if (RunState != 199) SaveSettings();
      PostQuitMessage(RunExitCode);
      return 1;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

void ActivateNextWindow(HWND main_window, HWND page_window) {
  HWND w = GetWindow(GetDesktopWindow(), GW_CHILD);
  for (int looked = 0; w != 0 && looked < 64; ++looked, w = GetWindow(w, GW_HWNDNEXT)) {
    if (!IsWindow(w) || IsIconic(w) || !IsWindowVisible(w) || w == main_window || w == page_window) continue;
    char title[128];
    GetWindowText(w, title, sizeof title);
    if (title[0] != '\0' && !(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
      SetForegroundWindow(w);
      return;
    }
  }
}

void ResetRunState() {
  RunState = 199;
  ResetFrameState();
  ResetControlsState();
  ResetMessageDialogState();
  ResetCheckState();
  ResetPathState();
  ResetSettings();
  ResetDefaultTexts();
  ResetBuildState();
  ResetWizardState();
  GlueResetErrors(0);
}

int RunLumivert(const char* command_line) {
  ResetRunState();
  SetCommandLine(command_line);
  WNDCLASSEX wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hIcon = LoadIcon(nullptr, IconProgram);
  SmallIcon = LoadImage(nullptr, IconProgram, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
  wc.hIconSm = SmallIcon;
  wc.lpszClassName = MainWindowClass;
  RegisterClassEx(&wc);
  HWND main_window = CreateWindowEx(0, MainWindowClass, MainWindowClass, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                    static_cast<int>(0x80000000), 0, static_cast<int>(0x80000000), 0, 0, 0, nullptr,
                                    nullptr);
  MSG msg;
  int code = 0;
  for (;;) {
    if (!GetMessage(&msg, 0, 0, 0)) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (CurrentPageWindow != 0 && IsDialogMessage(CurrentPageWindow, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  CloseHelp();
  ActivateNextWindow(main_window, CurrentPageWindow);
  if (BuildSucceeded && Settings.TestAfterCreate && AutoMode == 0) TestNewInstaller();
  return code;
}
