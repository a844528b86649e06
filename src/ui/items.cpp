// The calls on a dialog's controls by id, the same for every backend: they
// find the control and ask it through the layer's other calls.
#include "ui/ui.h"

namespace ui {

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, message, wparam, lparam) : 0;
}

int SetDlgItemText(HWND dialog, int id, const char* text) { return SetWindowText(GetDlgItem(dialog, id), text); }

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

int CheckDlgButton(HWND dialog, int id, int check) {
  return static_cast<int>(SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(check), 0)) >= 0;
}

int IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

}  // namespace ui
