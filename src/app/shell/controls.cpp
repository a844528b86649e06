/*
 * Creates buttons, edit fields, check boxes and radio buttons as children of ControlParent, and
 * keeps a small table of label rectangles. ControlParent must be set before a create call, and
 * CopyDialogFont must run first if push buttons and edit fields are to get its font. Check boxes
 * and radio buttons enter their labels in the table, which ClickLabelArea and LabelAreaAt search
 * by point until ClearLabelAreas empties it.
 */
#include "app/shell/controls.h"

#include <cstring>

#include "app/shell/frame.h"
#include "app/shell/ids.h"

using namespace ui;

HFONT PageFont;
HWND ControlParent;
int NextButtonWidth = 70;
uint32_t NextButtonStyle;

namespace {

LabelArea Areas[MaxLabelAreas];
int AreaCount;

void SendFont(HWND control) {
  if (control != 0 && PageFont != 0) SendMessage(control, WM_SETFONT, static_cast<WPARAM>(PageFont), 1);
}

HWND CreateMarkButton(uint32_t kind, int id, int x, int y, int label_width, int label_height, char letter,
                      bool toggles) {
  // The ampersand makes the letter the button's keyboard mnemonic.
  char text[3] = {'&', letter, '\0'};
  HWND control = CreateWindowEx(0, "button", text, WS_CHILD | WS_VISIBLE | kind, x, y, 14, 14, ControlParent,
                                id, nullptr, nullptr);
  // The area starts 20 pixels right of the button's left edge, yet still ends at x + label_width:
  // x 100 and label_width 120 give 120 to 220.
  if (label_width > 0) AddLabelArea(id, x + 20, y, label_width - 20, label_height, toggles);
  return control;
}

}  // namespace

void CopyDialogFont(HWND dialog) {
  auto font = static_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  if (font == 0) return;
  LOGFONT logical;
  if (GetObject(font, sizeof logical, &logical) == 0) {
    PageFont = font;  // the dialog's own font, when it cannot be copied
    return;
  }
  // The copy is the program's own, so it outlasts the font that belongs to the dialog.
  HFONT copy = CreateFontIndirect(&logical);
  PageFont = copy != 0 ? copy : font;
}

HWND CreatePageButton(const char* caption, int id, int x, int y) {
  HWND button = CreateWindowEx(0, "button", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | NextButtonStyle, x, y,
                               NextButtonWidth, 24, ControlParent, id, nullptr, nullptr);
  SendFont(button);
  // Both values serve one button; left set, they would shape the next one too.
  NextButtonWidth = 70;
  NextButtonStyle = 0;
  return button;
}

HWND CreatePageEdit(const char* text, uint32_t style, int x, int y, int width, int height, int id) {
  uint32_t full = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style;
  // A read-only field is passed over by the Tab key.
  if (!(style & ES_READONLY)) full |= WS_TABSTOP;
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, "edit", text, full, x, y, width, height, ControlParent, id, nullptr,
                             nullptr);
  SendFont(edit);
  return edit;
}

HWND CreatePageCheckBox(int id, int x, int y, int label_width, int label_height, char letter) {
  return CreateMarkButton(BS_AUTOCHECKBOX, id, x, y, label_width, label_height, letter, true);
}

HWND CreatePageRadio(int id, int x, int y, int label_width, int label_height, char letter) {
  return CreateMarkButton(BS_AUTORADIOBUTTON, id, x, y, label_width, label_height, letter, false);
}

HWND CreateBrowseButton(int id, int y) {
  NextButtonWidth = 24;
  if (BrowseBitmap != 0) NextButtonStyle = BS_BITMAP;
  HWND button = CreatePageButton("&...", id, 418, y + 1);
  if (BrowseBitmap != 0) SendMessage(button, BM_SETIMAGE, IMAGE_BITMAP, BrowseBitmap);
  return button;
}

void ClearLabelAreas() { AreaCount = 0; }

void AddLabelArea(int id, int left, int top, int width, int height, bool toggles) {
  if (AreaCount >= MaxLabelAreas) return;
  Areas[AreaCount++] = LabelArea{id, toggles, left, top, left + width, top + height};
}

namespace {
bool Contains(const LabelArea& a, int x, int y) { return a.Left <= x && x < a.Right && a.Top <= y && y < a.Bottom; }
}  // namespace

void ClickLabelArea(int x, int y) {
  if (SkinOffset != 0) return;
  for (int i = 0; i < AreaCount; ++i) {
    // SendMessage below returns after the page has handled the command, so the copy stays steady
    // even if that handler changes the table.
    const LabelArea a = Areas[i];
    if (!Contains(a, x, y)) continue;
    HWND control = GetDlgItem(CurrentPageWindow, a.Id);
    int state = 1;
    if (a.Toggles) state = SendMessage(control, BM_GETCHECK, 0, 0) == 0 ? 1 : 0;
    SetFocus(control);
    SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(state), 0);
    // BM_SETCHECK does not notify the parent, so the page is told here; the zero high word reads
    // as BN_CLICKED.
    SendMessage(CurrentPageWindow, WM_COMMAND, static_cast<WPARAM>(a.Id), 0);
  }
}

int LabelAreaAt(int x, int y) {
  if (SkinOffset != 0) return -1;
  for (int i = 0; i < AreaCount; ++i) {
    if (Contains(Areas[i], x, y)) return HelpId(Areas[i].Id);
  }
  return -1;
}

int LabelAreaCount() { return AreaCount; }

void ResetControlsState() {
  PageFont = 0;
  ControlParent = 0;
  NextButtonWidth = 70;
  NextButtonStyle = 0;
  AreaCount = 0;
}
