// Controls the bitmap skin creates by code on its picture-only pages and
// message dialogs, and the label areas: the painted labels of check boxes and
// radio buttons, which a click selects like the button itself.
#pragma once

#include "ui/ui.h"

extern ui::HFONT PageFont;        // copy of the dialog font for created controls
extern ui::HWND ControlParent;    // the window that receives created controls
extern int NextButtonWidth;       // width of the next push button (70)
extern uint32_t NextButtonStyle;  // extra style of the next push button (0)

// PageFont <- a new copy of the dialog's own font (replacing an earlier one);
// without a dialog font PageFont stays as it is.
void CopyDialogFont(ui::HWND dialog);

// Class "button", NextButtonWidth x 24; NextButtonWidth and NextButtonStyle
// return to 70 and 0 afterwards.
ui::HWND CreatePageButton(const char* caption, int id, int x, int y);
ui::HWND CreatePageEdit(const char* text, uint32_t style, int x, int y, int width, int height, int id);
// 14 x 14 with the text "&" + letter (the label is painted in a page
// picture); with labelWidth > 0 a label area at (x + 20, y) of
// (labelWidth - 20) x labelHeight.
ui::HWND CreatePageCheckBox(int id, int x, int y, int label_width, int label_height, char letter);
ui::HWND CreatePageRadio(int id, int x, int y, int label_width, int label_height, char letter);
// "&..." of 24 x 24 at (418, y + 1), with BrowseBitmap when it is loaded.
ui::HWND CreateBrowseButton(int id, int y);

struct LabelArea {
  int Id = 0;
  bool Toggles = false;  // a check box's label toggles; a radio button's selects
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // client pixels; right and bottom exclusive
};

inline constexpr int MaxLabelAreas = 4;
void ClearLabelAreas();
// Ignored when 4 areas are recorded already.
void AddLabelArea(int id, int left, int top, int width, int height, bool toggles);
// Bitmap skin only: acts on every area containing the point, in order.
void ClickLabelArea(int x, int y);
// HelpId of the control of the first area containing the point; -1
// outside them and always in the plain skin.
int LabelAreaAt(int x, int y);
int LabelAreaCount();

void ResetControlsState();
