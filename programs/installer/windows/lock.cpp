#include "programs/installer/windows/lock.h"

#include <cstdint>

#include "os/wide.h"
#include "programs/common/win32.h"
#include "programs/installer/windows/files.h"
#include "programs/installer/windows/log.h"
#include "programs/installer/windows/ui.h"

namespace {

// The folder as one text whatever way it was written: full, long, small letters.
std::wstring FolderKey(const std::wstring& folder) {
  std::wstring path(32768, L'\0');
  DWORD n = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
  path.resize(n > 0 && n < path.size() ? n : 0);
  if (path.empty()) path = folder;
  std::wstring longer(32768, L'\0');
  n = GetLongPathNameW(path.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
  if (n > 0 && n < longer.size()) path = longer.substr(0, n);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return Lower(path);
}

}  // namespace

HANDLE LockFolder(const std::wstring& folder, const std::wstring& title, bool silent, DWORD wait_ms, std::wstring* why) {
  // FNV-1a over the key: a mutex name holds no backslash and has a limit.
  uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : FolderKey(folder)) {
    hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
  }
  wchar_t name[64];
  wsprintfW(name, L"Global\\Lumivert.install.%08lx%08lx", static_cast<unsigned long>(hash >> 32),
            static_cast<unsigned long>(hash & 0xFFFFFFFFu));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    *why = folder + L": the folder's lock cannot be made (" + WindowsError(GetLastError()) + L")";
    return nullptr;
  }
  Step(L"lock " + folder);
  DWORD got = WaitForSingleObject(mutex, 0);
  if (got == WAIT_TIMEOUT) {
    TellStdErr("installer: another installer or uninstaller is working in " + Narrow(folder) + "; waiting for it");
    if (!silent) ProgressOpen(title, L"Another installer of this screensaver is running. Waiting for it to finish...");
    DWORD start = GetTickCount();
    while (got == WAIT_TIMEOUT && GetTickCount() - start < wait_ms) {
      got = WaitForSingleObject(mutex, 100);
      if (!silent) PumpWindowMessages();
    }
    if (!silent) ProgressClose();
  }
  // A run that ended without letting go (killed) leaves the lock abandoned:
  // it is this run's now, and the journal tells what that run left.
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) return mutex;
  CloseHandle(mutex);
  *why = L"Another installer or uninstaller is still working in " + folder +
         L". Run this one again when it has finished.";
  return nullptr;
}
