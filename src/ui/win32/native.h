// The Win32 API beside the layer's own names. windows.h defines many of the
// layer's calls and constants as macros (MessageBox is MessageBoxW, WM_PAINT
// a number), which would rename the layer's declarations in this file only:
// every such macro is undone here, after which the layer's names are its own
// and the backend calls the system by the explicit names of the wide
// functions (MessageBoxW, CreateWindowExW). The numbers of both are the same.
//
// Texts: the program's 8-bit texts are UTF-8, like its paths (os/wide.h);
// the backend hands the system wide texts, so a name outside the ANSI code
// page survives a window title, an edit or a file dialog.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#undef AppendMenu
#undef BM_GETCHECK
#undef BM_SETCHECK
#undef BM_SETIMAGE
#undef BN_CLICKED
#undef BST_CHECKED
#undef BST_UNCHECKED
#undef BS_AUTOCHECKBOX
#undef BS_AUTORADIOBUTTON
#undef BS_BITMAP
#undef BS_DEFPUSHBUTTON
#undef BS_PUSHBUTTON
#undef BS_TYPEMASK
#undef CS_HREDRAW
#undef CS_VREDRAW
#undef CreateFontIndirect
#undef CreateWindowEx
#undef DM_GETDEFID
#undef DM_SETDEFID
#undef DS_CONTEXTHELP
#undef DS_MODALFRAME
#undef DefWindowProc
#undef DialogBoxParam
#undef DispatchMessage
#undef EM_GETSEL
#undef EM_SETSEL
#undef EN_CHANGE
#undef EN_KILLFOCUS
#undef EN_SETFOCUS
#undef ES_AUTOHSCROLL
#undef ES_CENTER
#undef ES_READONLY
#undef GWL_EXSTYLE
#undef GWL_ID
#undef GWL_STYLE
#undef GW_CHILD
#undef GW_HWNDNEXT
#undef GetClassName
#undef GetDlgItemText
#undef GetMessage
#undef GetObject
#undef GetOpenFileName
#undef GetSaveFileName
#undef GetWindowLong
#undef GetWindowText
#undef HELPINFO_WINDOW
#undef HELP_CONTEXT
#undef HELP_CONTEXTPOPUP
#undef HELP_QUIT
#undef ICON_BIG
#undef ICON_SMALL
#undef IDCANCEL
#undef IDNO
#undef IDOK
#undef IDYES
#undef IMAGE_BITMAP
#undef IMAGE_ICON
#undef IsDialogMessage
#undef LR_LOADMAP3DCOLORS
#undef LR_LOADTRANSPARENT
#undef LoadIcon
#undef LoadImage
#undef MB_OK
#undef MF_SEPARATOR
#undef MF_STRING
#undef MessageBox
#undef OFN_FILEMUSTEXIST
#undef OFN_HIDEREADONLY
#undef OFN_PATHMUSTEXIST
#undef PBM_SETPOS
#undef PBM_SETRANGE
#undef PBM_SETRANGE32
#undef PM_NOREMOVE
#undef PM_REMOVE
#undef PeekMessage
#undef PostMessage
#undef RegisterClassEx
#undef SC_CLOSE
#undef SM_CXSCREEN
#undef SM_CXSMICON
#undef SM_CYSCREEN
#undef SM_CYSMICON
#undef SS_BITMAP
#undef SS_CENTER
#undef SS_ICON
#undef SS_LEFT
#undef SS_TYPEMASK
#undef SW_HIDE
#undef SW_SHOW
#undef SW_SHOWNORMAL
#undef SendDlgItemMessage
#undef SendMessage
#undef SetDlgItemText
#undef SetWindowText
#undef VK_ESCAPE
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN
#undef VK_F1
#undef VK_RETURN
#undef VK_TAB
#undef WA_ACTIVE
#undef WA_CLICKACTIVE
#undef WA_INACTIVE
#undef WM_ACTIVATE
#undef WM_CLOSE
#undef WM_COMMAND
#undef WM_CREATE
#undef WM_DESTROY
#undef WM_GETFONT
#undef WM_HELP
#undef WM_INITDIALOG
#undef WM_KEYDOWN
#undef WM_KILLFOCUS
#undef WM_LBUTTONDBLCLK
#undef WM_LBUTTONDOWN
#undef WM_LBUTTONUP
#undef WM_PAINT
#undef WM_QUIT
#undef WM_SETFOCUS
#undef WM_SETFONT
#undef WM_SETICON
#undef WM_SETTEXT
#undef WM_SYSCOMMAND
#undef WM_USER
#undef WS_BORDER
#undef WS_CAPTION
#undef WS_CHILD
#undef WS_DISABLED
#undef WS_DLGFRAME
#undef WS_EX_CLIENTEDGE
#undef WS_EX_CONTEXTHELP
#undef WS_EX_DLGMODALFRAME
#undef WS_EX_TOPMOST
#undef WS_GROUP
#undef WS_MINIMIZE
#undef WS_MINIMIZEBOX
#undef WS_OVERLAPPED
#undef WS_POPUP
#undef WS_SYSMENU
#undef WS_TABSTOP
#undef WS_VISIBLE
#undef WinHelp

#include <string>

// Macros of the system that name its own types, which inside namespace ui
// would mean the layer's: taken here, outside it.
inline ::HWND const NativeBottomWindow = HWND_BOTTOM;

#include "ui/help.h"
#include "ui/ui.h"
#include "os/wide.h"

namespace ui::win32 {

// Window, font, picture and menu handles keep their values within 32 bits on
// 64-bit Windows, so the layer's 32-bit handles carry them; a value goes back
// sign-extended, as HandleToLong and LongToHandle do.
inline ::HWND Native(ui::HWND window) { return reinterpret_cast<::HWND>(static_cast<intptr_t>(window)); }
inline ui::HWND Handle(::HWND window) { return static_cast<ui::HWND>(reinterpret_cast<intptr_t>(window)); }
template <typename T>
T NativeHandle(int32_t handle) {
  return reinterpret_cast<T>(static_cast<intptr_t>(handle));
}
template <typename T>
int32_t HandleValue(T handle) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
}

HINSTANCE Instance();

// The layer's geometry is in pixels of a 96-dots-per-inch screen (its
// dialog units convert with base units 6 x 13); the program's manifest says
// it draws itself for the screen's dots per inch, so every position, size,
// font height and picture crosses to the system scaled by dpi / 96, and
// back. At 96 both are the identity.
int Scaled(int logical);
int Unscaled(int native);
bool Scaling();  // the screen is not at 96
// A mouse message's client coordinates in lparam, made the layer's.
LPARAM UnscaledPointParam(UINT message, LPARAM lparam);

// The picture (a bitmap) or icon of a resource id for the templates' picture
// and icon controls, made once for every dialog that shows it.
ui::HANDLE TemplateImage(int resource, bool icon);

// A wide text copied into an 8-bit buffer of size bytes as UTF-8, cut at a
// whole character; returns the bytes copied.
int CopyNarrow(const std::wstring& text, char* buffer, int size);

// Before Return or Escape act on a dialog, its focused edit reports losing
// the focus (dialogs.cpp).
void CommitBeforeKey(const ::MSG& msg);

// The help viewer's windows (help.cpp): a topic in a window of its own,
// shown again when it is there, for the program window `owner`; a popup at
// `at` (screen pixels of the layer); both closed. The popup also ends when a
// dialog comes or goes.
void ShowHelpTopic(::HWND owner, const std::string& title, const std::string& text);
void ShowHelpPopup(const std::string& text, ui::POINT at);
void CloseHelpViewer();
void CloseHelpPopup();

}  // namespace ui::win32
