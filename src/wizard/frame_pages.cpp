// The page frame: navigation between the pages of the wizard.
#include "frame/frame.h"
#include "wizard/wizard.h"

using namespace ui;

namespace {

// Moves between wizard pages and carries the window position along. GoToPage takes -99 to 99 as
// steps along MainSequence and other values as template ids, where 101 means page 0. It posts the
// opening to MainWindow; the old window waits in PendingPageWindow until the new page paints.
constexpr int MainSequence[] = {0, 2, 3, 4, 5};
constexpr int MainSequenceLength = 5;

int SequenceIndex(int page) {
  for (int i = 0; i < MainSequenceLength; ++i) {
    if (MainSequence[i] == page) return i;
  }
  return 0;
}

}  // namespace

void GoToPage(int move) {
  RECT r;
  if (CurrentPageWindow != 0 && GetWindowRect(CurrentPageWindow, &r)) {
    PagePlacement.Left = r.left;
    PagePlacement.Top = r.top;
  }
  if (PendingPageWindow != 0) EndDialog(PendingPageWindow, IDOK);
  PendingPageWindow = CurrentPageWindow;
  if (move >= -99 && move <= 99) {
    int index = SequenceIndex(CurrentPage) + move;
    // Steps beyond either end stay on the first or last page: from page 5, a move of 1 gives 5.
    if (index < 0) index = 0;
    if (index >= MainSequenceLength) index = MainSequenceLength - 1;
    CurrentPage = MainSequence[index];
  } else {
    CurrentPage = move - 101;
  }
  PostMessage(MainWindow, WM_OPEN_PAGE, 0, 101 + CurrentPage + SkinOffset);
}

INT_PTR PageDialogProc(HWND page, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/) {
  switch (message) {
    case WM_INITDIALOG:
      CurrentPageWindow = page;
      return 1;
    case WM_PAINT:
      PostMessage(MainWindow, WM_CLOSE_PREVIOUS_PAGE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

void CloseHelp() {}

void ResetWizardState() {}
