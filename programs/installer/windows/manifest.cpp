#include "programs/installer/windows/manifest.h"

#include "os/file.h"
#include "os/wide.h"
#include "programs/installer/windows/files.h"

namespace {

const char* const ManifestFirstLine = "Lumivert screensaver manifest 1";
const char* const UninstallKeyStart = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivert.";

}  // namespace

bool ReadManifest(const std::wstring& path, Manifest* manifest) {
  FileHandle f = FileOpenRead(Narrow(path).c_str());
  if (f == InvalidFile) return false;
  std::string text(65536, '\0');
  int64_t n = FileRead(f, text.data(), text.size());
  FileClose(f);
  if (n <= 0) return false;
  text.resize(static_cast<size_t>(n));
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    if (first) {
      if (line != ManifestFirstLine) return false;
      first = false;
    } else if (line.rfind("file ", 0) == 0 && WindowsNameIsSafe(line.substr(5))) {
      manifest->Files.push_back(Widen(line.substr(5)));
    } else if (line.rfind("system-file ", 0) == 0 && WindowsNameIsSafe(line.substr(12)) &&
               line.size() > 16 && line.compare(line.size() - 4, 4, ".scr") == 0) {
      // Only a screensaver goes to the system folder.
      manifest->SystemFiles.push_back(Widen(line.substr(12)));
    } else if (line.rfind("previous-saver ", 0) == 0) {
      manifest->PreviousSaver = Widen(line.substr(15));
      manifest->HadPreviousSaver = true;
    } else if (line == "all-users") {
      manifest->AllUsers = true;
    } else if (line.rfind("uninstall-key ", 0) == 0 && line.compare(14, std::string(UninstallKeyStart).size(),
                                                                        UninstallKeyStart) == 0 &&
               line.find('\\', 14 + std::string(UninstallKeyStart).size()) == std::string::npos) {
      manifest->UninstallKey = Widen(line.substr(14));
    }
  }
  return !first;
}

std::string ManifestText(const Manifest& manifest) {
  std::string text = std::string(ManifestFirstLine) + "\r\n";
  for (const std::wstring& f : manifest.Files) text += "file " + Narrow(f) + "\r\n";
  for (const std::wstring& f : manifest.SystemFiles) text += "system-file " + Narrow(f) + "\r\n";
  if (manifest.HadPreviousSaver) text += "previous-saver " + Narrow(manifest.PreviousSaver) + "\r\n";
  if (manifest.AllUsers) text += "all-users\r\n";
  if (!manifest.UninstallKey.empty()) text += "uninstall-key " + Narrow(manifest.UninstallKey) + "\r\n";
  return text;
}
