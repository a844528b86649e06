#include "app/builder/progress.h"

#include "app/builder/build.h"
#include "app/shell/frame.h"

using namespace ui;

HWND ProgressWindow;
HWND ProgressBar;
int BuildPending = 1;
int32_t BytesDone;
int32_t PumpCounter;
HWND BuildOwner;

INT_PTR ProgressWindowProc(HWND dialog, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      ProgressWindow = dialog;
      RECT r{0, 0, 187, 51};
      AdjustWindowRect(&r, WS_BORDER, 0);
      int width = r.right - r.left + 1;
      int height = r.bottom - r.top + 1;
      int left = PagePlacement.Left + (PagePlacement.Width - width) / 2;
      int top = PagePlacement.Top + (PagePlacement.Height - height) / 2;
      MoveWindow(dialog, left, top, width, height, 1);
      // The bar's text is what a progress line says where no window is shown.
      ProgressBar = CreateWindowEx(0, "msctls_progress32", "Compressing installer...", WS_CHILD | WS_VISIBLE, 48, 28,
                                   124, 10, dialog, 0, nullptr, nullptr);
      return 1;
    }
    case WM_PAINT:
      // Every paint before the build starts asks for it; only the first
      // request finds it pending.
      if (BuildPending) PostMessage(dialog, WM_BUILD_INSTALLER, 0, 0);
      return 0;
    case WM_BUILD_INSTALLER:
      if (BuildPending) {
        BuildPending = 0;
        BuildInstaller(BuildOwner);
      }
      return 0;
    default:
      return 0;
  }
}

void EndProgressWindow() {
  if (ProgressWindow == 0) return;
  EndDialog(ProgressWindow, IDOK);
  ProgressWindow = 0;
}

void AdvanceProgress(int32_t bytes) {
  if (ProgressBar != 0) SendMessage(ProgressBar, PBM_SETPOS, static_cast<WPARAM>(BytesDone / 1024), 0);
  BytesDone += bytes;
}

void PumpMessages() {
  if (++PumpCounter % 128 != 0) return;
  int paint_run = 0;
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loops around the build
      return;
    }
    if (msg.message == WM_PAINT) {
      if (++paint_run == 3) return;  // the third paint in a row waits for later
    } else {
      if (paint_run > 0) PumpCounter = 127;  // the very next tick pumps again
      paint_run = 0;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void ResetProgressState() {
  ProgressWindow = 0;
  ProgressBar = 0;
  BuildPending = 1;
  BytesDone = 0;
  PumpCounter = 0;
  BuildOwner = 0;
}
