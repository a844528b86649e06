// Holds a file open as an editor or a virus scanner may: shared for reading
// only, so that nobody can rename, replace or delete it meanwhile.
//
//   hold_file PATH READY SECONDS
//
// Opens PATH, creates the file READY once it holds it, and lets go after
// SECONDS (or when it is ended). Exit status 1 when PATH cannot be opened.
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 4) return 2;
  HANDLE held = CreateFileW(args[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  HANDLE ready = CreateFileW(args[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  Sleep(static_cast<DWORD>(_wtoi(args[3])) * 1000);
  CloseHandle(held);
  return 0;
}
