/*
 * Derives a registry key name from an install's folder, and fills a key with the values that
 * describe the install and start its uninstaller; the caller chooses the root and carries the key
 * from one step to the other.
 */
#include "programs/installer/windows/entry.h"

#include <cstdint>

#include "os/wide.h"
#include "programs/installer/windows/files.h"
#include "programs/installer/windows/registry.h"

std::wstring UninstallKeyFor(const std::wstring& name, const std::wstring& folder, const std::wstring& usual) {
  std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivert." + name;
  if (Lower(folder) == Lower(usual)) return key;
  // 32-bit FNV-1a over UTF-16 units instead of bytes. Case and slash direction are folded first,
  // so D:/Savers and d:\savers give the same digits, while a trailing backslash gives others.
  // Different arithmetic here would give an installed folder another key.
  uint32_t hash = 2166136261u;
  for (wchar_t c : Lower(folder)) hash = (hash ^ static_cast<uint16_t>(c == L'/' ? L'\\' : c)) * 16777619u;
  wchar_t digits[16];
  wsprintfW(digits, L".%08lX", static_cast<unsigned long>(hash));
  return key + digits;
}

std::wstring Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[16];
  wsprintfW(date, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return date;
}

bool WriteUninstallEntry(HKEY root, const std::wstring& key, const EntryFacts& f) {
  std::wstring command = QuoteArgument(f.Uninstaller) + L" /uninstall";
  // The chain stops at the first value that fails; the ones written before it stay in the key.
  bool ok = WriteValue(root, key, L"DisplayName", f.Name + L" (screensaver)") &&
            WriteValue(root, key, L"DisplayVersion", ProgramVersion) &&
            WriteValue(root, key, L"InstallDate", Today()) &&
            WriteValue(root, key, L"UninstallString", command) &&
            WriteValue(root, key, L"QuietUninstallString", command + L" /S") &&
            WriteValue(root, key, L"DisplayIcon", f.Saver) && WriteValue(root, key, L"InstallLocation", f.Folder) &&
            WriteValue(root, key, L"Publisher", L"Lumivert") &&
            WriteNumber(root, key, L"EstimatedSize", static_cast<DWORD>(f.SizeKib)) &&
            WriteNumber(root, key, L"NoModify", 1) && WriteNumber(root, key, L"NoRepair", 1);
  if (ok && !f.Link.empty()) ok = WriteValue(root, key, L"URLInfoAbout", f.Link);
  return ok;
}
