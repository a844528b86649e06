// The registry as the installer uses it: the user's part (HKEY_CURRENT_USER)
// for the user's screensaver and a per-user uninstall entry, the machine's
// (HKEY_LOCAL_MACHINE) for an install for all users. Results are true on
// success; a failed write leaves the system's error code for GetLastError.
#pragma once

#include <windows.h>

#include <string>

inline const wchar_t* const DesktopKey = L"Control Panel\\Desktop";
#include "programs/common/win32.h"

// Where an all-users saver finds its pieces (programs/common/win32.h).
inline const wchar_t* const MachineSaversKey = AllUsersSaversKey;

bool ReadValue(HKEY root, const std::wstring& key, const wchar_t* name, std::wstring* value);
bool WriteValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value);
bool WriteNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD value);
bool DeleteValue(HKEY root, const std::wstring& key, const wchar_t* name);
bool DeleteKey(HKEY root, const std::wstring& key);

inline bool ReadUserValue(const std::wstring& key, const wchar_t* name, std::wstring* value) {
  return ReadValue(HKEY_CURRENT_USER, key, name, value);
}
inline bool WriteUserValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  return WriteValue(HKEY_CURRENT_USER, key, name, value);
}
inline bool DeleteUserValue(const std::wstring& key, const wchar_t* name) {
  return DeleteValue(HKEY_CURRENT_USER, key, name);
}
