// /p HWND: the preview picture, scaled to the client area of a child window
// of the given window (the display settings' little monitor). It ends when
// that window goes.
#include "os/wide.h"
#include "core/records/records.h"
#include "programs/common/win32.h"
#include "programs/screensaver/windows/saver.h"

namespace {

Picture Shown;
HWND Parent;
constexpr UINT_PTR ParentTimer = 1;

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      if (Shown.Info != nullptr) {
        DrawPicture(dc, Shown, client);
      } else {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (!IsWindow(Parent)) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int RunPreview(const SaverContext& context, HWND parent) {
  if (parent == nullptr || !IsWindow(parent)) return 1;
  Parent = parent;
  // The preview picture; without one, the settings picture; else black.
  std::string path = LibraryLine(context, "kvst_preview_window", "preview");
  if (path.empty() || path == "none" || !LoadPicture(Widen(path), &Shown)) {
    std::string setting = LibraryLine(context, "kvst_settings_window", "picture");
    if (!setting.empty()) LoadPicture(Widen(setting), &Shown);
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PreviewProc;
  wc.hInstance = context.Instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"LumivertPreview";
  RegisterClassW(&wc);
  RECT area;
  GetClientRect(parent, &area);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0,
                                area.right - area.left, area.bottom - area.top, parent, nullptr, context.Instance,
                                nullptr);
  if (window == nullptr) return 1;
  SetTimer(window, ParentTimer, 500, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
