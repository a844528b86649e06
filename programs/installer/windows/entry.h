// The uninstall entry, as the system's Settings and package tools read it,
// and the key that tells an all-users screensaver where its pieces are.
#pragma once

#include <windows.h>

#include <string>

// The version every program of this build reports (VERSIONINFO too).
inline const wchar_t* const ProgramVersion = L"4.01";

// One key per install folder: Lumivert.NAME for the usual folder (as every
// earlier install named it), Lumivert.NAME.XXXXXXXX for any other, the
// digits from the folder's path.
std::wstring UninstallKeyFor(const std::wstring& name, const std::wstring& folder, const std::wstring& usual);

struct EntryFacts {
  std::wstring Name;
  std::wstring Folder;
  std::wstring Saver;        // the installed .scr
  std::wstring Uninstaller;  // uninstall.exe
  std::wstring Link;         // the project's web link, or empty
  int64_t SizeKib = 0;
};

// Writes the entry's values; false with the system's error for GetLastError.
bool WriteUninstallEntry(HKEY root, const std::wstring& key, const EntryFacts& facts);

// Today as yyyymmdd, the InstallDate form.
std::wstring Today();
