// A test host for a screensaver's preview, as the display settings are: a
// window whose client area the saver is asked to draw into.
//
//   preview_host SAVER REPORT SECONDS
//
// Shows a 300 x 200 client area, starts "SAVER /p HWND", writes
// "area X Y W H" (the client area on the screen) to REPORT, and waits until
// a child window of another process fills the client area, visible (at most
// SECONDS); then appends "child CLASS WxH" for each child window of another
// process it has, closes the window, and appends "saver-ended" when the
// saver ended with it within 30 seconds, else "saver-running".
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Append(const std::wstring& path, const std::string& line) {
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  std::string text = line + "\n";
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(f);
}

std::wstring Report;

// Whether a child window of another process fills the host's client area.
BOOL CALLBACK FindFilling(HWND child, LPARAM found) {
  DWORD pid = 0;
  GetWindowThreadProcessId(child, &pid);
  RECT r;
  GetClientRect(child, &r);
  if (pid != GetCurrentProcessId() && IsWindowVisible(child) && r.right - r.left == 300 && r.bottom - r.top == 200) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK TellChild(HWND child, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(child, &pid);
  if (pid == GetCurrentProcessId()) return TRUE;
  char kind[64] = "";
  GetClassNameA(child, kind, sizeof kind);
  RECT r;
  GetClientRect(child, &r);
  Append(Report, std::string("child ") + kind + " " + std::to_string(r.right - r.left) + "x" +
                     std::to_string(r.bottom - r.top) + (IsWindowVisible(child) ? " visible" : " hidden"));
  return TRUE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 4) return 2;
  std::wstring saver = args[1];
  std::wstring report = args[2];
  Report = report;
  int seconds = _wtoi(args[3]);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"PreviewHost";
  RegisterClassW(&wc);
  RECT frame = {0, 0, 300, 200};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"Preview host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 100, 100,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                nullptr);
  if (window == nullptr) return 1;
  UpdateWindow(window);
  std::wstring line = L"\"" + saver + L"\" /p " + std::to_wstring(reinterpret_cast<uintptr_t>(window));
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(saver.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1;
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  Append(report, "area " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " 300 200");
  DWORD until = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  SetTimer(window, 1, 100, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && IsWindow(window)) {
      bool filled = false;
      EnumChildWindows(window, FindFilling, reinterpret_cast<LPARAM>(&filled));
      if (filled || static_cast<LONG>(GetTickCount() - until) >= 0) {
        EnumChildWindows(window, TellChild, 0);
        DestroyWindow(window);
      }
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  Append(report, ended ? "saver-ended" : "saver-running");
  if (!ended) TerminateProcess(pi.hProcess, 1);
  return 0;
}
