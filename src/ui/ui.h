// The user-interface layer: the window, message and dialog services the
// program relies on, named after the Win32 calls they stand for so that each
// call site reads like the documented behaviour.
//
// What it promises:
// - Windows are integer handles (0 = none); a handle is never reused, so a
//   message to a window that is gone does nothing.
// - Posted messages run in posting order after the current handler, in
//   whichever message loop runs; sent messages run at once.
// - Once nothing else waits, a paint message is produced for a window that
//   needs painting (shown, moved with repaint, or invalidated).
// - DialogBoxParam runs a dialog from a template id in a nested loop and
//   returns the value given to EndDialog, which may come from outside the
//   dialog; a missing template returns -1 at once.
// - Dialogs turn Escape into WM_COMMAND IDCANCEL and the close request into
//   WM_COMMAND IDCANCEL when their procedure leaves it to the default. Return
//   presses the focused push button when it is styled the default (Tab to a
//   push button styles it so), else the dialog's default id: its template's
//   default push button, else IDOK, until DM_SETDEFID names another. The
//   arrow keys move the focus within a group of controls, selecting the
//   automatic radio button they reach.
// - Before Escape, Enter or the close request act, an edit that holds the
//   focus reports losing it (EN_KILLFOCUS), so typed text is never lost.
// - Child controls are found by id; automatic check boxes and radio buttons
//   change their state on a click; edits report losing the focus before the
//   click that moved the focus away is delivered.
// - Geometry is in screen pixels. Dialog units convert with base units 6 x 13.
//
// On Linux two backends provide the input and the drawing
// (ui/backend.h): a headless one for tests and runs without a
// display, and an FLTK one. On Windows the calls are the system's own
// (ui/win32/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ui {

using HWND = int32_t;
using HFONT = int32_t;
using HANDLE = int32_t;  // bitmaps and icons
using HMENU = int32_t;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr HWND HWND_NONE = 0;

// Messages.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_SETIMAGE = 0x00F7;
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;  // to a dialog; the main window's WM_USER + 1 is its own

// Notifications and command ids.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr WPARAM IMAGE_BITMAP = 0;
inline constexpr WPARAM IMAGE_ICON = 1;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t DS_MODALFRAME = 0x00000080;
inline constexpr uint32_t DS_CONTEXTHELP = 0x00002000;
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr uint32_t WS_EX_CONTEXTHELP = 0x00000400;
// Button styles.
inline constexpr uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 0x9;
inline constexpr uint32_t BS_TYPEMASK = 0xF;
inline constexpr uint32_t BS_BITMAP = 0x80;
// Edit styles.
inline constexpr uint32_t ES_CENTER = 0x1;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x80;
inline constexpr uint32_t ES_READONLY = 0x800;
// Static styles.
inline constexpr uint32_t SS_LEFT = 0x0;
inline constexpr uint32_t SS_CENTER = 0x1;
inline constexpr uint32_t SS_ICON = 0x3;
inline constexpr uint32_t SS_BITMAP = 0xE;
inline constexpr uint32_t SS_TYPEMASK = 0x1F;

// Class styles.
inline constexpr uint32_t CS_VREDRAW = 0x1;
inline constexpr uint32_t CS_HREDRAW = 0x2;

// Keys.
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_F1 = 0x70;

// GetWindow.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_CHILD = 5;
// GetWindowLong.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_ID = -12;
// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
// GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
// MessageBox.
inline constexpr UINT MB_OK = 0x0;
// LoadImage.
inline constexpr UINT LR_LOADTRANSPARENT = 0x20;
inline constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
// Menus.
inline constexpr UINT MF_STRING = 0x0;
inline constexpr UINT MF_SEPARATOR = 0x800;
// Context types of HELPINFO.
inline constexpr int HELPINFO_WINDOW = 1;

inline constexpr WPARAM MakeWParam(unsigned low, unsigned high) {
  return static_cast<WPARAM>((low & 0xFFFF) | (high & 0xFFFF) << 16);
}
inline constexpr LPARAM MakeLParam(unsigned low, unsigned high) {
  return static_cast<LPARAM>(static_cast<uint32_t>((low & 0xFFFF) | (high & 0xFFFF) << 16));
}
inline constexpr unsigned LowWord(uintptr_t v) { return static_cast<unsigned>(v & 0xFFFF); }
inline constexpr unsigned HighWord(uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }

struct POINT {
  int x = 0;
  int y = 0;
};

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct HELPINFO {
  UINT cbSize = sizeof(HELPINFO);
  int iContextType = HELPINFO_WINDOW;
  int iCtrlId = 0;
  HWND hItemHandle = 0;
  uintptr_t dwContextId = 0;
  POINT MousePos;
};

struct WNDCLASSEX {
  uint32_t style = 0;
  WNDPROC lpfnWndProc = nullptr;
  HANDLE hIcon = 0;
  HANDLE hIconSm = 0;
  const char* lpszClassName = nullptr;
};

// The logical font that GetObject gives for a font handle: the system's
// 60-byte record, field for field, which the program copies whole.
struct LOGFONT {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 400;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
static_assert(sizeof(LOGFONT) == 60, "the system's logical font record");

// File dialogs.
inline constexpr uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;

struct OPENFILENAME {
  uint32_t lStructSize = 76;
  HWND hwndOwner = 0;
  const char* lpstrFilter = nullptr;  // pairs of name and pattern, ended by an empty name
  uint32_t nFilterIndex = 0;
  char* lpstrFile = nullptr;          // in: initial name; out: the chosen path
  uint32_t nMaxFile = 0;
  char* lpstrFileTitle = nullptr;
  uint32_t nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  uint32_t Flags = 0;
};

// ---------------------------------------------------------------------------
// Windows.

int RegisterClassEx(const WNDCLASSEX* wc);
// Creates a window. A top-level window of a registered class receives
// WM_CREATE before this returns. For a child, menu_or_id is its control id.
HWND CreateWindowEx(uint32_t ex_style, const char* class_name, const char* title, uint32_t style,
                    int x, int y, int width, int height, HWND parent, intptr_t menu_or_id,
                    void* instance, void* param);
int DestroyWindow(HWND window);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int IsWindow(HWND window);
int IsWindowVisible(HWND window);
int IsWindowEnabled(HWND window);
int IsIconic(HWND window);
int ShowWindow(HWND window, int command);
int EnableWindow(HWND window, int enable);
int SetWindowText(HWND window, const char* text);
// Copies at most size - 1 characters and a terminator; returns the length copied.
int GetWindowText(HWND window, char* buffer, int size);
int GetClassName(HWND window, char* buffer, int size);
intptr_t GetWindowLong(HWND window, int index);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
int SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
int CheckDlgButton(HWND dialog, int id, int check);
int IsDlgButtonChecked(HWND dialog, int id);
HWND GetParent(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
int SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// Geometry, in screen pixels.
int GetWindowRect(HWND window, RECT* rect);
int GetClientRect(HWND window, RECT* rect);
int MoveWindow(HWND window, int x, int y, int width, int height, int repaint);
int AdjustWindowRect(RECT* rect, uint32_t style, int menu);
int ScreenToClient(HWND window, POINT* point);
int ClientToScreen(HWND window, POINT* point);
int InvalidateRect(HWND window, const RECT* rect, int erase);
int MapDialogRect(HWND dialog, RECT* rect);
int GetSystemMetrics(int index);

// Windows in Z order: the desktop's first child is the top window.
HWND GetDesktopWindow();
HWND GetWindow(HWND window, UINT relation);

// ---------------------------------------------------------------------------
// Messages.

int GetMessage(MSG* msg, HWND window, UINT first, UINT last);
int PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
int TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
int IsDialogMessage(HWND dialog, MSG* msg);
int PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

// ---------------------------------------------------------------------------
// Dialogs.

// Runs the dialog of a template id modally, owned by owner; returns the value
// given to EndDialog, or -1 when there is no such template.
INT_PTR DialogBoxParam(void* instance, int template_id, HWND owner, DLGPROC proc, LPARAM param);
int EndDialog(HWND dialog, INT_PTR result);
// The template id a dialog was made from (0 for other windows).
int DialogTemplateId(HWND dialog);

int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

int GetOpenFileName(OPENFILENAME* ofn);
int GetSaveFileName(OPENFILENAME* ofn);

// ---------------------------------------------------------------------------
// Resources, fonts, menus.

// Pictures and icons by resource id; 0 when there is none. The size of a
// picture, in pixels, through GetBitmapSize.
HANDLE LoadImage(void* instance, int id, UINT type, int width, int height, UINT flags);
HANDLE LoadIcon(void* instance, int id);
int GetBitmapSize(HANDLE image, int* width, int* height);
int ImageResourceId(HANDLE image);

HFONT CreateFontIndirect(const LOGFONT* font);
int GetObject(HFONT font, int size, LOGFONT* out);

HMENU GetSystemMenu(HWND window, int revert);
int AppendMenu(HMENU menu, UINT flags, uintptr_t id, const char* text);

// ---------------------------------------------------------------------------
// Display and system.

int DisplayColorDepth();  // planes x bits per pixel of the display
int HasUser();            // somebody can answer windows (a display, or a test's script)
// Whether the host is of the NT family: Windows says so itself (every
// Windows the program runs on is); the Linux host is not. A test may set the
// answer (nonzero or 0); on Windows a negative value gives the system's
// answer back.
int IsNtFamily();
void SetNtFamilyForTesting(int nt);

}  // namespace ui
