// The state behind the ui layer: every window the program made (and, in the
// FLTK backend, the other programs' top-level windows), the message queue and
// the focus. Shared by the layer's files and its backends; not for the
// program itself, which goes through ui.h.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace ui::detail {

enum class Kind {
  Generic,   // a window of a registered class (the main window)
  Dialog,    // "#32770"
  Button,    // push button
  CheckBox,  // automatic check box
  Radio,     // automatic radio button
  Edit,
  Static,    // text
  Picture,   // bitmap
  Icon,
  Progress,  // "msctls_progress32"
  Foreign,   // another program's top-level window (FLTK backend)
};

struct Window {
  HWND Handle = 0;
  bool Alive = true;
  Kind WindowKind = Kind::Generic;
  std::string ClassName;
  std::string Text;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  HWND Parent = 0;  // children only
  HWND Owner = 0;   // top-level windows
  int Id = 0;
  RECT Rect;  // outer rectangle, screen pixels
  WNDPROC WindowProc = nullptr;
  DLGPROC DialogProc = nullptr;
  std::vector<HWND> Children;  // creation order, which is the tab order

  int Check = 0;
  int SelectionStart = 0;  // an edit's selection (EM_SETSEL), in characters;
  int SelectionEnd = 0;    // the end -1 is the end of the text
  HFONT Font = 0;
  HANDLE Image = 0;
  HANDLE SmallIcon = 0;
  int RangeLow = 0;
  int RangeHigh = 100;
  int Position = 0;

  bool NeedsPaint = false;
  bool Ended = false;
  INT_PTR Result = 0;
  int TemplateId = 0;
  bool StaysAbove = false;  // a dialog whose template says so stays above the others
  std::string MessageText;  // what a message dialog says (its template's text)
  HWND LastFocus = 0;       // the dialog's focused control, kept while inactive
  int DefaultId = IDOK;     // the dialog's default push button (DM_GETDEFID): its template's, or DM_SETDEFID's
  std::vector<std::pair<uintptr_t, std::string>> SystemMenu;
  bool SystemMenuMade = false;
  uint64_t ZStamp = 0;  // larger = nearer the top of the Z order

  uintptr_t ForeignId = 0;  // backend's name of another program's window
  bool Minimized = false;
  bool Topmost = false;

  void* BackendData = nullptr;  // the backend's widget, if any
};

Window* Find(HWND handle);  // alive windows only
Window& Make(Kind kind);
std::vector<HWND> AllWindows();  // alive, in creation order

bool IsTopLevel(const Window& w);
bool IsFocusable(const Window& w);
bool IsTransparent(const Window& w);  // statics and pictures: clicks pass to the dialog
HWND DialogOf(HWND handle);           // the dialog (or top-level window) holding a control
int FrameInsetLeft(uint32_t style);
int FrameInsetTop(uint32_t style);
int FrameInsetRight(uint32_t style);
int FrameInsetBottom(uint32_t style);
POINT ClientOrigin(const Window& w);  // screen position of the client area

// Z order: raising gives a window the newest stamp.
void Raise(Window& w);
std::vector<HWND> TopLevelsInZOrder();

// The private input messages the backends post: a click on a control, a
// click at client coordinates, typed text, a help click.
inline constexpr UINT UIM_CLICK = 0x8101;       // to a control
inline constexpr UINT UIM_CLICKAT = 0x8102;     // to a dialog; lParam = MAKELPARAM(x, y) client
inline constexpr UINT UIM_TYPE = 0x8103;        // to an edit; wParam = index of the text
inline constexpr UINT UIM_HELPCLICK = 0x8104;   // to a dialog; lParam = MAKELPARAM(x, y) client
inline constexpr UINT UIM_LEAVE = 0x8105;       // to an edit: move the focus on (Tab)
// Text dropped on an edit, or on a dialog at lParam = MAKELPARAM(x, y)
// client; wParam = index of the text (what a drag offered: a URI list).
inline constexpr UINT UIM_DROP = 0x8106;
std::string& TypedText(size_t index);
size_t StoreTypedText(const std::string& text);

// A key message's lParam carries this when Shift was held with the key (the
// system keeps the keyboard's state beside its queue instead).
inline constexpr LPARAM KeyShifted = static_cast<LPARAM>(1) << 30;

// The dialog manager's keyboard handling, shared by IsDialogMessage and the
// dispatch of keys that reach a dialog by another way; `shifted` is Shift
// held with the key (Shift+Tab moves back).
void HandleDialogKey(HWND dialog, WPARAM key, bool shifted = false);

// The field a drop at this client point of a dialog goes to (an edit the
// user can type into: the one there, else the dialog's first), or 0 when
// the dialog takes no drop there. For an edit itself: it, when it can take
// one.
HWND DropTarget(HWND window, int x, int y);

// As the dialog manager gives the focus: an edit that gets it by the
// keyboard (or as the dialog opens) has its whole text selected.
void FocusByDialogManager(HWND control);

// Sends EN_KILLFOCUS for the focused edit of a dialog, without moving the
// focus: before Escape, Enter and the close request act.
void CommitFocusedEdit(HWND dialog);

// Delivery to a window's procedure, with the dialog manager's defaults.
LRESULT Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

extern HWND Focus;
extern HWND Foreground;

// Starting afresh (a new run in the same process): no windows, no messages.
void ResetTable();
void ResetQueue();
bool QueueIsEmpty();  // nothing posted, no quit, no window to paint
void DestroyTree(Window& w);

}  // namespace ui::detail
