/*
 * Decides which names may become files in the install folder, compares paths as Windows does for
 * plain letters, and moves a program out of its folder. Install and uninstall both rely on
 * NamesThisSaver to tell whether the user's current screensaver is the installed one. Nothing is
 * remembered between calls; file questions go to the system each time.
 */
#include "stubs/windows/installer/files.h"

#include "glue/verify.h"
#include "platform/wide.h"

bool WindowsNameIsSafe(const std::string& name) {
  if (!GlueNameIsSafe(name.c_str())) return false;
  if (name.find_first_of(":*?\"<>|") != std::string::npos) return false;
  // Windows drops trailing dots and blanks, so "a.scr." would reach the file "a.scr".
  if (name.back() == '.' || name.back() == ' ') return false;
  // A device name stays reserved with an extension: "con.scr" gives the stem CON and is refused,
  // while "console.scr" passes.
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
  // Only A to Z are folded; other letters must match exactly.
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
  DWORD n = GetShortPathNameW(path.c_str(), out, MAX_PATH);
  // When the buffer is too small the call returns the size needed, so n must also be below
  // MAX_PATH. On failure the path comes back as given.
  return n > 0 && n < MAX_PATH ? std::wstring(out) : path;
}

// Install writes the short form to the registry, but the value may hold either form, so both are
// tried.
bool NamesThisSaver(const std::wstring& value, const std::wstring& saver) {
  if (value.empty()) return false;
  return Lower(value) == Lower(saver) || Lower(value) == Lower(ShortPath(saver)) ||
         Lower(ShortPath(value)) == Lower(ShortPath(saver));
}

std::wstring StepOut(const std::wstring& program) {
  wchar_t temp[MAX_PATH] = L"";
  if (GetTempPathW(MAX_PATH, temp) == 0) return L"";
  // The digits between this prefix and ".exe" are what RemoveSteppedOutUninstallers looks for;
  // change both together.
  std::wstring away = std::wstring(temp) + L"~lumivert-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  if (!MoveFileExW(program.c_str(), away.c_str(), MOVEFILE_REPLACE_EXISTING)) return L"";
  return away;
}
