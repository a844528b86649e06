// The private-profile store on Windows: the system's own calls
// (GetPrivateProfileStringW, GetPrivateProfileIntW, WritePrivateProfileStringW)
// with the program's UTF-8 texts made wide.
//
// A bare file name (the program's "Lumivert.ini") means a file in
// %APPDATA%\Lumivert, made when first written. The system would keep a bare
// name in the Windows folder, which current Windows lets only administrators
// write; the user's roaming application data is where a program keeps its
// settings for the user. A file the store makes starts with a UTF-16 byte-order
// mark, so that the system keeps every character of a path in it; a file that
// is there already keeps its encoding.
#include <windows.h>
#include <shlobj.h>

#undef GetPrivateProfileString
#undef GetPrivateProfileInt
#undef WritePrivateProfileString
#undef GetWindowsDirectory

#include <cstring>
#include <string>
#include <vector>

#include "os/profile.h"
#include "os/wide.h"

namespace {

std::wstring SettingsFolder() {
  wchar_t folder[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) {
    DWORD n = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
  }
  return std::wstring(folder) + L"\\Lumivert";
}

std::wstring ProfilePath(const char* file) {
  if (file == nullptr || file[0] == '\0') return std::wstring();
  if (std::strpbrk(file, "\\/:") != nullptr) return Widen(file);
  std::wstring folder = SettingsFolder();
  return folder.empty() ? std::wstring() : folder + L"\\" + Widen(file);
}

bool HasLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

// The folder of the file, made when missing; and a new file begun with the
// byte-order mark that keeps it in UTF-16.
bool PrepareFile(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 0) {
    std::wstring folder = path.substr(0, cut);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  static const unsigned char Mark[2] = {0xFF, 0xFE};
  DWORD written = 0;
  bool ok = WriteFile(f, Mark, sizeof Mark, &written, nullptr) && written == sizeof Mark;
  CloseHandle(f);
  return ok;
}

}  // namespace

int GetPrivateProfileString(const char* section, const char* key, const char* default_value, char* buffer,
                            int size, const char* file) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string value = default_value ? default_value : "";
  std::wstring path = ProfilePath(file);
  if (!path.empty() && section != nullptr && key != nullptr) {
    // A UTF-8 text of size - 1 bytes has no more UTF-16 units than that.
    std::vector<wchar_t> wide(static_cast<size_t>(size) + 1, L'\0');
    GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(), wide.data(),
                             static_cast<DWORD>(wide.size()), path.c_str());
    value = Narrow(wide.data());
  }
  size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  while (n < value.size() && n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int GetPrivateProfileInt(const char* section, const char* key, int default_value, const char* file) {
  std::wstring path = ProfilePath(file);
  if (path.empty() || section == nullptr || key == nullptr) return default_value;
  return static_cast<int>(
      GetPrivateProfileIntW(Widen(section).c_str(), Widen(key).c_str(), default_value, path.c_str()));
}

int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  std::wstring path = ProfilePath(file);
  if (path.empty() || section == nullptr || key == nullptr || key[0] == '\0') return 0;
  // The system would write a line break as it stands: a new line of the file.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
  if (!PrepareFile(path)) return 0;
  std::wstring wide_value = value ? Widen(value) : std::wstring();
  return WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), value ? wide_value.c_str() : nullptr,
                                    path.c_str())
             ? 1
             : 0;
}

// The system keeps the file it reads and writes in a cache of its own, so
// the reads and writes of an update cost little already; the end of the
// update flushes that cache to the file.
namespace {
std::wstring UpdatedFile;
}  // namespace

void ProfileBeginUpdate(const char* file) { UpdatedFile = ProfilePath(file); }

int ProfileEndUpdate() {
  if (UpdatedFile.empty()) return 1;
  BOOL flushed = WritePrivateProfileStringW(nullptr, nullptr, nullptr, UpdatedFile.c_str());
  UpdatedFile.clear();
  return flushed ? 1 : 0;
}

int GetWindowsDirectory(char* buffer, int size) {
  std::string folder = Narrow(SettingsFolder());
  if (buffer == nullptr || size <= 0 || folder.empty() || folder.size() + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<int>(folder.size());
}
