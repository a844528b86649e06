// Windows on the system: classes and their procedures, creation, texts,
// states, focus, geometry, the Z order of top-level windows, the system menu
// and what the display says.
#include "ui/win32/native.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ui::win32 {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

namespace {

int ScreenDpi() {
  static int dpi;
  if (dpi == 0) {
    ::HDC screen = GetDC(nullptr);
    dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
  }
  return dpi;
}

}  // namespace

int Scaled(int logical) { return MulDiv(logical, ScreenDpi(), 96); }
int Unscaled(int native) { return MulDiv(native, 96, ScreenDpi()); }
bool Scaling() { return ScreenDpi() != 96; }

LPARAM UnscaledPointParam(UINT message, LPARAM lparam) {
  bool client_point = (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) || message == WM_XBUTTONDOWN ||
                      message == WM_XBUTTONUP || message == WM_XBUTTONDBLCLK;
  if (!client_point || !Scaling()) return lparam;
  int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(Unscaled(x))), static_cast<WORD>(static_cast<short>(Unscaled(y))));
}

namespace {

::RECT ScaledRect(int left, int top, int right, int bottom) {
  return ::RECT{Scaled(left), Scaled(top), Scaled(right), Scaled(bottom)};
}

ui::RECT UnscaledRect(const ::RECT& r) {
  return ui::RECT{Unscaled(r.left), Unscaled(r.top), Unscaled(r.right), Unscaled(r.bottom)};
}

}  // namespace

int CopyNarrow(const std::wstring& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string narrow = Narrow(text);
  size_t n = std::min(narrow.size(), static_cast<size_t>(size - 1));
  // Not into the middle of a character: continuation bytes are 10xxxxxx.
  if (n < narrow.size()) {
    while (n > 0 && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80) --n;
  }
  narrow.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

namespace {

// The layer's window procedures by the atom of their class: the system calls
// one procedure for all of them, which calls the layer's.
std::map<ATOM, ui::WNDPROC>& Procedures() {
  static std::map<ATOM, ui::WNDPROC> procedures;
  return procedures;
}

LRESULT CALLBACK ClassProcedure(::HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto atom = static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM));
  auto found = Procedures().find(atom);
  if (found == Procedures().end() || found->second == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return found->second(Handle(window), message, wparam, UnscaledPointParam(message, lparam));
}

// The top-level windows in Z order, as EnumWindows gave them when the
// desktop's first child was asked for: a walk along it stays valid while
// windows come and go.
std::vector<::HWND> TopLevels;

BOOL CALLBACK CollectTopLevel(::HWND window, LPARAM) {
  TopLevels.push_back(window);
  return TRUE;
}

int NtFamilyOverride = -1;

}  // namespace

}  // namespace ui::win32

namespace ui {

using namespace win32;

int RegisterClassEx(const WNDCLASSEX* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr) return 0;
  std::wstring name = Widen(wc->lpszClassName);
  WNDCLASSEXW native = {};
  native.cbSize = sizeof native;
  native.style = wc->style;
  native.lpfnWndProc = ClassProcedure;
  native.hInstance = Instance();
  native.hIcon = NativeHandle<HICON>(wc->hIcon);
  native.hIconSm = NativeHandle<HICON>(wc->hIconSm);
  native.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  native.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  native.lpszClassName = name.c_str();
  ATOM atom = RegisterClassExW(&native);
  if (atom == 0) return 0;
  Procedures()[atom] = wc->lpfnWndProc;
  return 1;
}

HWND CreateWindowEx(uint32_t ex_style, const char* class_name, const char* title, uint32_t style, int x, int y,
                    int width, int height, HWND parent, intptr_t menu_or_id, void* /*instance*/, void* param) {
  ::HWND native_parent = Native(parent);
  auto scaled = [](int v) { return v == static_cast<int>(CW_USEDEFAULT) ? v : Scaled(v); };
  ::HWND window = CreateWindowExW(ex_style, Widen(class_name).c_str(), Widen(title).c_str(), style, scaled(x),
                                  scaled(y), scaled(width), scaled(height), native_parent,
                                  reinterpret_cast<::HMENU>(menu_or_id), Instance(), param);
  if (window == nullptr) return 0;
  if ((style & WS_CHILD) && native_parent != nullptr) {
    // A control made after its dialog comes last in the tab order, as its
    // creation order says: the system would put it first.
    SetWindowPos(window, NativeBottomWindow, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return Handle(window);
}

int DestroyWindow(HWND window) { return ::DestroyWindow(Native(window)) ? 1 : 0; }

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(Native(window), message, wparam, lparam);
}

int IsWindow(HWND window) { return window != 0 && ::IsWindow(Native(window)) ? 1 : 0; }
int IsWindowVisible(HWND window) { return ::IsWindowVisible(Native(window)) ? 1 : 0; }
int IsWindowEnabled(HWND window) { return ::IsWindowEnabled(Native(window)) ? 1 : 0; }
int IsIconic(HWND window) { return ::IsIconic(Native(window)) ? 1 : 0; }
int ShowWindow(HWND window, int command) { return ::ShowWindow(Native(window), command) ? 1 : 0; }
int EnableWindow(HWND window, int enable) { return ::EnableWindow(Native(window), enable) ? 1 : 0; }

int SetWindowText(HWND window, const char* text) {
  return SetWindowTextW(Native(window), Widen(text ? text : "").c_str()) ? 1 : 0;
}

int GetWindowText(HWND window, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  int length = GetWindowTextLengthW(Native(window));
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  int got = GetWindowTextW(Native(window), text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return CopyNarrow(text, buffer, size);
}

int GetClassName(HWND window, char* buffer, int size) {
  wchar_t name[256];
  int n = GetClassNameW(Native(window), name, 256);
  return CopyNarrow(std::wstring(name, static_cast<size_t>(std::max(n, 0))), buffer, size);
}

intptr_t GetWindowLong(HWND window, int index) { return GetWindowLongPtrW(Native(window), index); }
HWND GetDlgItem(HWND dialog, int id) { return Handle(::GetDlgItem(Native(dialog), id)); }
int GetDlgCtrlID(HWND window) { return ::GetDlgCtrlID(Native(window)); }

HWND GetParent(HWND window) { return Handle(::GetParent(Native(window))); }
HWND SetFocus(HWND window) { return Handle(::SetFocus(Native(window))); }
HWND GetFocus() { return Handle(::GetFocus()); }
int SetForegroundWindow(HWND window) { return ::SetForegroundWindow(Native(window)) ? 1 : 0; }
HWND GetForegroundWindow() { return Handle(::GetForegroundWindow()); }

int GetWindowRect(HWND window, RECT* rect) {
  ::RECT r;
  if (rect == nullptr || !::GetWindowRect(Native(window), &r)) return 0;
  *rect = UnscaledRect(r);
  return 1;
}

int GetClientRect(HWND window, RECT* rect) {
  ::RECT r;
  if (rect == nullptr || !::GetClientRect(Native(window), &r)) return 0;
  *rect = UnscaledRect(r);
  return 1;
}

int MoveWindow(HWND window, int x, int y, int width, int height, int repaint) {
  return ::MoveWindow(Native(window), Scaled(x), Scaled(y), Scaled(width), Scaled(height), repaint) ? 1 : 0;
}

int AdjustWindowRect(RECT* rect, uint32_t style, int menu) {
  if (rect == nullptr) return 0;
  ::RECT r = ScaledRect(rect->left, rect->top, rect->right, rect->bottom);
  if (!::AdjustWindowRect(&r, style, menu)) return 0;
  *rect = UnscaledRect(r);
  return 1;
}

int ScreenToClient(HWND window, POINT* point) {
  if (point == nullptr) return 0;
  ::POINT p{Scaled(point->x), Scaled(point->y)};
  if (!::ScreenToClient(Native(window), &p)) return 0;
  *point = POINT{Unscaled(p.x), Unscaled(p.y)};
  return 1;
}

int ClientToScreen(HWND window, POINT* point) {
  if (point == nullptr) return 0;
  ::POINT p{Scaled(point->x), Scaled(point->y)};
  if (!::ClientToScreen(Native(window), &p)) return 0;
  *point = POINT{Unscaled(p.x), Unscaled(p.y)};
  return 1;
}

int InvalidateRect(HWND window, const RECT* rect, int erase) {
  ::RECT r{};
  if (rect != nullptr) r = ScaledRect(rect->left, rect->top, rect->right, rect->bottom);
  return ::InvalidateRect(Native(window), rect ? &r : nullptr, erase) ? 1 : 0;
}

int MapDialogRect(HWND dialog, RECT* rect) {
  if (rect == nullptr) return 0;
  ::RECT r{rect->left, rect->top, rect->right, rect->bottom};
  if (!::MapDialogRect(Native(dialog), &r)) return 0;
  *rect = UnscaledRect(r);
  return 1;
}

int GetSystemMetrics(int index) {
  int value = ::GetSystemMetrics(index);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXSMICON:
    case SM_CYSMICON:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
      return Unscaled(value);
    default:
      return value;
  }
}

HWND GetDesktopWindow() { return Handle(::GetDesktopWindow()); }

HWND GetWindow(HWND window, UINT relation) {
  ::HWND native = Native(window);
  if (native == ::GetDesktopWindow() && relation == GW_CHILD) {
    TopLevels.clear();
    EnumWindows(CollectTopLevel, 0);
    return TopLevels.empty() ? 0 : Handle(TopLevels.front());
  }
  if (relation == GW_HWNDNEXT) {
    auto at = std::find(TopLevels.begin(), TopLevels.end(), native);
    if (at != TopLevels.end()) return at + 1 == TopLevels.end() ? 0 : Handle(*(at + 1));
  }
  return Handle(::GetWindow(native, relation));
}

HMENU GetSystemMenu(HWND window, int revert) { return HandleValue(::GetSystemMenu(Native(window), revert)); }

int AppendMenu(HMENU menu, UINT flags, uintptr_t id, const char* text) {
  std::wstring wide = Widen(text ? text : "");
  return AppendMenuW(NativeHandle<::HMENU>(menu), flags, id, (flags & MF_SEPARATOR) ? nullptr : wide.c_str()) ? 1
                                                                                                              : 0;
}

int DisplayColorDepth() {
  HDC dc = GetDC(nullptr);
  int depth = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
  return depth;
}

// Somebody sits at a Windows desktop.
int HasUser() { return 1; }

int IsNtFamily() {
  if (NtFamilyOverride >= 0) return NtFamilyOverride;
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&version)) return 1;
#pragma GCC diagnostic pop
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
}

void SetNtFamilyForTesting(int nt) { NtFamilyOverride = nt; }

}  // namespace ui
