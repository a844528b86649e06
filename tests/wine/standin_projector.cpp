// A stand-in for a Director projector, for the tests under wine: a window
// over the whole screen in one colour (StandInColour) that appends
// "started PID" to the file named by LUMIVERT_TEST_MARKER when it starts,
// and runs until it is ended, or for the seconds LUMIVERT_TEST_SECONDS says
// (a movie that ends by itself). With LUMIVERT_TEST_CRASH set it crashes at
// once (an access to address 0), as a projector that misses a piece may.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

constexpr COLORREF StandInColour = RGB(0x20, 0xC0, 0x60);

void Mark() {
  wchar_t path[1024];
  DWORD n = GetEnvironmentVariableW(L"LUMIVERT_TEST_MARKER", path, 1024);
  if (n == 0 || n >= 1024) return;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  std::string line = "started " + std::to_string(GetCurrentProcessId()) + "\n";
  DWORD put = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
  CloseHandle(f);
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  Mark();
  if (GetEnvironmentVariableW(L"LUMIVERT_TEST_CRASH", nullptr, 0) > 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = CreateSolidBrush(StandInColour);
  wc.lpszClassName = L"StandInProjector";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"Stand-in projector", WS_POPUP | WS_VISIBLE, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return 1;
  wchar_t seconds[16];
  DWORD n = GetEnvironmentVariableW(L"LUMIVERT_TEST_SECONDS", seconds, 16);
  if (n > 0 && n < 16 && _wtoi(seconds) > 0) SetTimer(window, 1, static_cast<UINT>(_wtoi(seconds)) * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
