#include "programs/installer/windows/registry.h"

#include <vector>

bool ReadValue(HKEY root, const std::wstring& key, const wchar_t* name, std::wstring* value) {
  HKEY k;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD bytes = 0;
  bool ok = RegQueryValueExW(k, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    ok = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) == ERROR_SUCCESS;
    if (ok) *value = text.data();
  }
  RegCloseKey(k);
  return ok;
}

namespace {

bool Write(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  HKEY k;
  LONG r = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
  if (r != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(r));
    return false;
  }
  r = RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), bytes);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(r));
  return r == ERROR_SUCCESS;
}

}  // namespace

bool WriteValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  return Write(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool WriteNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD value) {
  return Write(root, key, name, REG_DWORD, &value, sizeof value);
}

bool DeleteValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  HKEY k;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return false;
  LONG r = RegDeleteValueW(k, name);
  RegCloseKey(k);
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool DeleteKey(HKEY root, const std::wstring& key) {
  LONG r = RegDeleteKeyW(root, key.c_str());
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}
