// The screensaver program (NAME.scr) of a Windows installer. It reads its
// settings record at its marker's place, loads its run-time library
// (kvst.dll) from its own folder, and follows the Windows conventions, case
// ignored, with '/' or '-', a number after a blank or a colon:
//   /s          runs the movie over the whole screen
//   /p HWND     draws the preview picture into a child of that window
//   /c[:HWND]   shows the settings window (also with no argument)
#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "core/glue/inject.h"
#include "core/glue/verify.h"
#include "os/bytes.h"
#include "os/wide.h"
#include "core/records/records.h"
#include "programs/common/win32.h"
#include "programs/screensaver/windows/saver.h"

namespace {

// The marker, then room for the tagged record; the build writes the record
// over it while it copies this program. Read through a volatile pointer so
// the compiler neither folds the marker nor moves the area out of the data.
alignas(64) unsigned char RecordArea[RecordHeaderSize + SaverRecordSize] = {0x31, 0x55, 0x4C, 0x47,
                                                                            0x32, 0x55, 0x4C, 0x47};

uint8_t Record[SaverRecordSize];

// One command-line switch: its letter and the window number after it.
struct Request {
  wchar_t Mode = L'c';
  HWND Window = nullptr;
};

HWND WindowNumber(const std::wstring& text) {
  if (text.empty()) return nullptr;
  wchar_t* end = nullptr;
  unsigned long long v = std::wcstoull(text.c_str(), &end, 0);
  if (end == nullptr || *end != L'\0') return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

Request ReadRequest(const std::vector<std::wstring>& args) {
  Request r;
  if (args.empty()) return r;
  const std::wstring& a = args[0];
  if (a.size() < 2 || (a[0] != L'/' && a[0] != L'-')) return r;
  wchar_t m = a[1] >= L'A' && a[1] <= L'Z' ? static_cast<wchar_t>(a[1] + 32) : a[1];
  r.Mode = m;
  std::wstring number;
  if (a.size() > 3 && a[2] == L':') number = a.substr(3);
  else if (a.size() > 2) number = a.substr(2);
  else if (args.size() > 1) number = args[1];
  r.Window = WindowNumber(number);
  return r;
}

// The folder of the saver's pieces: its own, or for the copy an install for
// all users put into the system folder, the folder the install recorded.
std::wstring PiecesFolder() {
  std::wstring own = OwnFolder();
  wchar_t system[MAX_PATH] = L"";
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || lstrcmpiW(own.c_str(), system) != 0) return own;
  std::wstring file = OwnFile();
  std::wstring name = file.substr(own.size() + 1);
  size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  std::wstring key = std::wstring(AllUsersSaversKey) + name;
  wchar_t folder[MAX_PATH] = L"";
  DWORD bytes = sizeof folder - sizeof folder[0];
  DWORD type = 0;
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return own;
  bool ok = RegQueryValueExW(k, L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(folder), &bytes) == ERROR_SUCCESS &&
            type == REG_SZ;
  RegCloseKey(k);
  return ok && folder[0] != L'\0' ? std::wstring(folder) : own;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  Request request = ReadRequest(CommandArguments());
  // The shell's verbs (the web link's "open") may need COM on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::wstring title = L"Screensaver";
  int read = ReadOwnRecord(RecordArea, sizeof RecordArea, SaverRecordSize, Record);
  if (read <= 0) {
    if (request.Mode != L'p') {
      MessageBoxW(nullptr,
                  read == 0 ? L"This screensaver is incomplete: its settings were never written."
                            : L"This screensaver's settings are damaged.",
                  title.c_str(), MB_OK | MB_ICONERROR);
    }
    return 1;
  }
  SaverContext context;
  context.Instance = instance;
  context.Record = Record;
  context.Folder = PiecesFolder();
  context.Name = RecordWide(Record, SaverName, SaverNameWidth);
  if (!context.Name.empty()) title = context.Name;

  std::string library = RecordText(Record + SaverLibrary, SaverLibraryWidth);
  std::wstring why;
  if (!GlueNameIsSafe(library.c_str())) {
    why = L"The run-time library's name in this screensaver's settings is not a plain file name.";
  } else {
    std::wstring path = context.Folder + L"\\" + Widen(library);
    context.Library = LoadLibraryW(path.c_str());
    if (context.Library == nullptr) why = L"The run-time library " + path + L" cannot be loaded.";
  }
  if (context.Library == nullptr) {
    if (request.Mode != L'p') MessageBoxW(nullptr, why.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }

  switch (request.Mode) {
    case L's':
      return RunSaver(context);
    case L'p':
      return RunPreview(context, request.Window);
    case L'a':
      return 0;  // no password of its own
    default:
      return RunSettings(context, request.Mode == L'c' ? request.Window : nullptr);
  }
}
