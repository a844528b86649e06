// The user's part of the registry (HKEY_CURRENT_USER): what the installer
// sets and the uninstaller takes back. Results are true on success.
#pragma once

#include <windows.h>

#include <string>

inline const wchar_t* const DesktopKey = L"Control Panel\\Desktop";

bool ReadUserValue(const std::wstring& key, const wchar_t* name, std::wstring* value);
bool WriteUserValue(const std::wstring& key, const wchar_t* name, const std::wstring& value);
bool WriteUserNumber(const std::wstring& key, const wchar_t* name, DWORD value);
bool DeleteUserValue(const std::wstring& key, const wchar_t* name);
bool DeleteUserKey(const std::wstring& key);
