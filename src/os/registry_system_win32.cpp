/*
 * Reads class values and expands environment references through the wide Windows calls, asking
 * each first for the size and then for the data.
 */
#include "os/registry_system.h"

#include <windows.h>

#include <vector>

#include "os/wide.h"

bool ReadClassesRootValue(const std::string& subkey, const char* name, std::string* text, uint32_t* type) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Widen(subkey).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  std::wstring value_name = name ? Widen(name) : std::wstring();
  DWORD kind = 0;
  DWORD size = 0;
  LONG result = RegQueryValueExW(key, name ? value_name.c_str() : nullptr, nullptr, &kind, nullptr, &size);
  // The size is in bytes. The extra zero element ends a text stored without a terminator: 10 bytes
  // give 6 elements.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  if (result == ERROR_SUCCESS) {
    result = RegQueryValueExW(key, name ? value_name.c_str() : nullptr, nullptr, &kind,
                              reinterpret_cast<BYTE*>(data.data()), &size);
  }
  // Closed before the result is checked, so the failure return leaves no key open.
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (kind != REG_SZ && kind != REG_EXPAND_SZ)) return false;
  *text = Narrow(data.data());
  *type = kind;
  return true;
}

std::string ExpandWithEnvironment(const char* text) {
  std::wstring wide = Widen(text);
  DWORD need = ExpandEnvironmentStringsW(wide.c_str(), nullptr, 0);
  // When the size query fails, the text comes back unexpanded.
  if (need == 0) return text;
  std::vector<wchar_t> out(need + 1, L'\0');
  ExpandEnvironmentStringsW(wide.c_str(), out.data(), need + 1);
  return Narrow(out.data());
}
