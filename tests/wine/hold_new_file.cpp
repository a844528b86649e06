// Makes a new file the way every Lumivert program does (os/new_file)
// and stays in the middle of writing it, to be killed there.
//
//   hold_new_file DESTINATION READY SECONDS
//
// Writes part of the file, then creates READY holding the temporary's path,
// and waits SECONDS before it finishes the file. Exit status 1 when the file
// cannot be made.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "os/new_file.h"
#include "os/wide.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 4) return 2;
  NewFile out;
  if (!CreateNewFile(&out, Narrow(args[1]).c_str(), FileModeData)) return 1;
  FileWrite(out.Handle, "half", 4);
  HANDLE ready = CreateFileW(args[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    WriteFile(ready, out.Path, static_cast<DWORD>(std::strlen(out.Path)), &put, nullptr);
    CloseHandle(ready);
  }
  Sleep(static_cast<DWORD>(_wtoi(args[3])) * 1000);
  return CommitNewFile(&out, FlushAlways) ? 0 : 1;
}
