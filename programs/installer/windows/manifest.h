// The manifest an install keeps in its folder (Lumivert.manifest): what it
// put there, the screensaver the user had before, which the uninstaller puts
// back, and where its registration is.
//
//   Lumivert screensaver manifest 1
//   file NAME               a file in the folder (one line each)
//   system-file NAME        a file in the system folder (an all-users .scr)
//   previous-saver VALUE    SCRNSAVE.EXE before the first install
//   all-users               an install for all users (machine's registry)
//   uninstall-key KEY       the uninstall entry's key
//
// Lines it does not know are skipped, so older uninstallers read newer
// manifests.
#pragma once

#include <string>
#include <vector>

inline const wchar_t* const ManifestName = L"Lumivert.manifest";

struct Manifest {
  std::vector<std::wstring> Files;
  std::vector<std::wstring> SystemFiles;
  std::wstring PreviousSaver;
  bool HadPreviousSaver = false;
  bool AllUsers = false;
  std::wstring UninstallKey;
};

bool ReadManifest(const std::wstring& path, Manifest* manifest);
std::string ManifestText(const Manifest& manifest);
