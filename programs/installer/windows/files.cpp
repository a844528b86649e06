/*
 * Judges names and paths as text, asks the system about files and rights, and makes or removes
 * folders. The folder check hands each part of a path to the name check, and MakeFolders undoes
 * its own work through RemoveFolders. Nothing is kept between calls except the thread's last
 * error, which MakeFolders sets for its caller on failure.
 */
#include "programs/installer/windows/files.h"

#include "core/glue/verify.h"
#include "os/wide.h"

bool WindowsNameIsSafe(const std::string& name) {
  if (!GlueNameIsSafe(name.c_str())) return false;
  if (name.find_first_of(":*?\"<>|") != std::string::npos) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  // Device names count whatever their extension, so only the part before the first dot is
  // compared: "con.tar.gz" gives CON and is refused, "nul .txt" loses its blank and is too, while
  // "com10" passes.
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                        "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",
                                        "LPT8", "LPT9", "CONIN$", "CONOUT$"};
  for (const char* d : devices) {
    if (stem == d) return false;
  }
  return true;
}

bool WindowsNameIsSafe(const std::wstring& name) { return !name.empty() && WindowsNameIsSafe(Narrow(name)); }

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c + 32 : c);
  return s;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring WindowsError(DWORD code) {
  wchar_t text[256];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text / sizeof text[0], nullptr);
  std::wstring t = n > 0 ? std::wstring(text) : std::wstring();
  while (!t.empty() && (t.back() == L'\n' || t.back() == L'\r' || t.back() == L' ' || t.back() == L'.')) t.pop_back();
  return t.empty() ? L"Windows error " + std::to_wstring(code) : t;
}

std::wstring ShortPath(const std::wstring& path) {
  wchar_t out[MAX_PATH];
  // A result of MAX_PATH or more is the size needed, with no path in the buffer; 0 is a failure,
  // such as a missing file. Both give back the path as it came.
  DWORD n = GetShortPathNameW(path.c_str(), out, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(out) : path;
}

bool NamesThisSaver(const std::wstring& value, const std::wstring& saver) {
  if (value.empty()) return false;
  // The last comparison catches a value that mixes short and long parts, since both sides are
  // shortened.
  return Lower(value) == Lower(saver) || Lower(value) == Lower(ShortPath(saver)) ||
         Lower(ShortPath(value)) == Lower(ShortPath(saver));
}

std::wstring StepOut(const std::wstring& program) {
  wchar_t temp[MAX_PATH] = L"";
  if (GetTempPathW(MAX_PATH, temp) == 0) return L"";
  std::wstring away = std::wstring(temp) + L"~lumivert-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  // Without MOVEFILE_COPY_ALLOWED this only renames, so it fails when the temporary folder is on
  // another volume.
  if (!MoveFileExW(program.c_str(), away.c_str(), MOVEFILE_REPLACE_EXISTING)) return L"";
  return away;
}

bool Absolute(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\');
}

std::wstring FolderProblem(const std::wstring& folder) {
  if (!Absolute(folder)) return L"it is not a full path (such as C:\\Screensavers\\NAME)";
  // Skips "C:\" or the two leading backslashes, since the name check refuses a colon. Doubled
  // separators further on give empty parts, which are passed over.
  size_t start = folder[1] == L':' ? 3 : 2;
  size_t at = start;
  while (at < folder.size()) {
    size_t end = folder.find_first_of(L"\\/", at);
    if (end == std::wstring::npos) end = folder.size();
    std::wstring part = folder.substr(at, end - at);
    if (!part.empty() && !WindowsNameIsSafe(part)) return L"\"" + part + L"\" is not a name Windows gives a folder";
    at = end + 1;
  }
  return L"";
}

bool MakeFolders(const std::wstring& folder, std::vector<std::wstring>* made) {
  // In \\host\share\Savers the walk starts at the backslash after the share, so \\host alone is
  // never looked up.
  size_t start = folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\' ? folder.find(L'\\', folder.find(L'\\', 2) + 1)
                                                                                : 2;
  // Running to size() itself takes in the whole path: C:\Savers\Old tries C:\Savers, then
  // C:\Savers\Old.
  for (size_t i = start; i != std::wstring::npos && i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != L'\\' && folder[i] != L'/') continue;
    std::wstring at = folder.substr(0, i);
    if (at.size() <= 3) continue;  // the drive
    DWORD attributes = GetFileAttributesW(at.c_str());
    bool failed = false;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      failed = !CreateDirectoryW(at.c_str(), nullptr);
      if (!failed) made->push_back(at);
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // The lookup succeeded here, so the error for a file in the way has to be set by hand.
      SetLastError(ERROR_DIRECTORY);
      failed = true;
    }
    if (failed) {
      // Saved first because the removals may overwrite it. Everything in *made is removed, so the
      // caller must pass an empty list.
      DWORD code = GetLastError();
      RemoveFolders(*made);
      made->clear();
      SetLastError(code);
      return false;
    }
  }
  return true;
}

void RemoveFolders(const std::vector<std::wstring>& made) {
  // RemoveDirectoryW takes only empty folders, so one that has gained other content stays, and so
  // do those above it.
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

bool IsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  // A failed query counts as no rights, as does an administrator's account running without
  // elevation.
  bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
  CloseHandle(token);
  return elevated;
}
