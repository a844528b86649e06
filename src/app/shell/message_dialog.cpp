/*
 * Runs one modal message at a time: RunMessageDialog picks the template and leaves the owner and
 * sizing flag in globals, which MessageDialogProc reads while DialogBoxParam blocks. On
 * WM_INITDIALOG the procedure adds the button if needed, places the window and uses up the
 * caption. OK, Cancel or CloseMessageDialog ends the dialog, and control returns to
 * RunMessageDialog.
 */
#include "app/shell/message_dialog.h"

#include <cstring>

#include "app/shell/controls.h"
#include "app/shell/frame.h"
#include "app/shell/ids.h"

using namespace ui;

char MessageCaption[48];
int MessageDialogOpen;
HWND MessageDialogWindow;
HWND MessageOwner;
int TemplateSizedMessage;

void RememberPagePosition(HWND window) {
  RECT r;
  if (IsWindowVisible(window) && GetWindowRect(window, &r)) {
    PagePlacement.Left = r.left;
    PagePlacement.Top = r.top;
  }
}

void RunMessageDialog(HWND owner, int base) {
  if (owner != 0) SetForegroundWindow(owner);
  MessageOwner = owner;
  // With NtDialogOffset set, the plain kind is taken even under the bitmap skin: base 153 opens
  // template 253.
  int offset = NtDialogOffset != 0 ? PlainSkin : SkinOffset;
  TemplateSizedMessage = offset != 0;
  DialogBoxParam(nullptr, base + offset, MainWindow, MessageDialogProc, 0);
  TemplateSizedMessage = 0;
  if (owner != 0) SetForegroundWindow(owner);
  MessageDialogOpen = 0;
}

INT_PTR MessageDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  if (message == WM_INITDIALOG) {
    if (!TemplateSizedMessage) {
      // CreatePageButton reads PageFont and ControlParent, so both are set before it.
      CopyDialogFont(dialog);
      ControlParent = dialog;
      CreatePageButton("OK", IDOK, 78, 74);
      SetForegroundWindow(dialog);
    }
    MessageDialogWindow = dialog;
    if (MessageOwner != 0) RememberPagePosition(MessageOwner);
    RECT r;
    if (!TemplateSizedMessage) {
      r = RECT{0, 0, 226, 103};
      AdjustWindowRect(&r, WS_CAPTION, 0);
    } else {
      GetWindowRect(dialog, &r);
    }
    int w = r.right - r.left + 1;
    int h = r.bottom - r.top + 1;
    // Left 100, Width 500 and w 300 give x 200; a placement of zero size centres the dialog on its
    // point.
    int x = PagePlacement.Left + (PagePlacement.Width - w) / 2;
    int y = PagePlacement.Top + (PagePlacement.Height - h) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    MoveWindow(dialog, x, y, w, h, 1);
    if (MessageCaption[0] != '\0') {
      SetWindowText(dialog, MessageCaption);
      MessageCaption[0] = '\0';
    }
    MessageDialogOpen = 1;
    return 1;
  }
  if (message == WM_COMMAND && (LowWord(wparam) == IDOK || LowWord(wparam) == IDCANCEL)) {
    EndDialog(dialog, 1);
    return 1;
  }
  return 0;
}

void CloseMessageDialog() {
  if (!MessageDialogOpen) return;
  // Cleared first, so a repeated call does nothing while the dialog is ending.
  MessageDialogOpen = 0;
  EndDialog(MessageDialogWindow, 1);
}

void ResetMessageDialogState() {
  MessageCaption[0] = '\0';
  MessageDialogOpen = 0;
  MessageDialogWindow = 0;
  MessageOwner = 0;
  TemplateSizedMessage = 0;
}
