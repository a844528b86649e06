#include "platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file.h"

namespace {

constexpr int64_t MaxProfileBytes = 16 * 1024 * 1024;

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::string();
    base = std::string(home) + "/.config";
  }
  return base + "/lumivert";
}

std::string ProfilePath(const char* file) {
  if (file == nullptr || file[0] == '\0') return std::string();
  if (std::strchr(file, '/') != nullptr) return file;
  std::string folder = ConfigFolder();
  return folder.empty() ? std::string() : folder + "/" + file;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The file as lines, each without its '\n'.
struct Profile {
  bool Exists = false;
  bool TooLarge = false;
  std::vector<std::string> Lines;
  bool EndsWithNewline = true;
};

Profile ReadProfile(const std::string& path) {
  Profile p;
  FileHandle f = FileOpenRead(path.c_str());
  if (f == InvalidFile) return p;
  int64_t size = FileSize(f);
  if (size > MaxProfileBytes) {
    FileClose(f);
    p.TooLarge = true;
    return p;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    int64_t n = FileRead(f, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (static_cast<int64_t>(text.size()) > MaxProfileBytes) break;
  }
  FileClose(f);
  p.Exists = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      p.Lines.push_back(text.substr(start));
      p.EndsWithNewline = false;
      break;
    }
    p.Lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return p;
}

bool SectionHeader(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyLine(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Lines [first, end) of the first section of that name, first = its header.
bool FindSection(const Profile& p, const char* section, size_t* first, size_t* end) {
  for (size_t i = 0; i < p.Lines.size(); ++i) {
    std::string name;
    if (!SectionHeader(p.Lines[i], &name) || !SameName(name, section)) continue;
    size_t j = i + 1;
    std::string other;
    while (j < p.Lines.size() && !SectionHeader(p.Lines[j], &other)) ++j;
    *first = i;
    *end = j;
    return true;
  }
  return false;
}

bool FindValue(const Profile& p, const char* section, const char* key, std::string* value, size_t* line) {
  size_t first, end;
  if (!FindSection(p, section, &first, &end)) return false;
  for (size_t i = first + 1; i < end; ++i) {
    std::string k, v;
    if (KeyLine(p.Lines[i], &k, &v) && SameName(k, key)) {
      if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
      *value = v;
      if (line) *line = i;
      return true;
    }
  }
  return false;
}

bool HasLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

bool MakeFolders(const std::string& folder) {
  std::string at;
  size_t i = 0;
  while (i <= folder.size()) {
    size_t slash = folder.find('/', i);
    if (slash == std::string::npos) slash = folder.size();
    at = folder.substr(0, slash);
    if (!at.empty() && mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
    i = slash + 1;
  }
  return FileIsFolder(folder.c_str());
}

bool WriteProfile(const std::string& path, const Profile& p) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  if (!MakeFolders(folder)) return false;
  std::string temporary = path + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  std::string text;
  for (size_t i = 0; i < p.Lines.size(); ++i) {
    text += p.Lines[i];
    if (i + 1 < p.Lines.size() || p.EndsWithNewline) text += '\n';
  }
  // Keep the mode of the file it replaces (a new one gets 0600 from mkstemp).
  struct stat st;
  if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  bool ok = FileWrite(fd, text.data(), text.size()) == static_cast<int64_t>(text.size()) && FileSync(fd);
  if (!FileClose(fd)) ok = false;
  if (ok) ok = FileRename(name.data(), path.c_str());
  if (!ok) unlink(name.data());
  return ok;
}

}  // namespace

int ProfileInteger(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    for (;; ++p) {
      int d = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
              : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10 : -1;
      if (d < 0) break;
      value = value * 16 + static_cast<uint32_t>(d);
    }
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
  }
  return static_cast<int>(negative ? 0u - value : value);
}

int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buffer, int size, const char* file) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string value = default_value ? default_value : "";
  std::string path = ProfilePath(file);
  if (!path.empty() && section != nullptr && key != nullptr) {
    Profile p = ReadProfile(path);
    std::string found;
    if (p.Exists && FindValue(p, section, key, &found, nullptr)) value = found;
  }
  size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(std::strlen(buffer));
}

int GetPrivateProfileInt(const char* section, const char* key, int default_value, const char* file) {
  std::string path = ProfilePath(file);
  if (path.empty() || section == nullptr || key == nullptr) return default_value;
  Profile p = ReadProfile(path);
  std::string found;
  if (!p.Exists || !FindValue(p, section, key, &found, nullptr)) return default_value;
  return ProfileInteger(found.c_str());
}

int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  std::string path = ProfilePath(file);
  if (path.empty() || section == nullptr || key == nullptr || key[0] == '\0') return 0;
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
  Profile p = ReadProfile(path);
  if (p.TooLarge) return 0;
  std::string existing;
  size_t line = 0;
  bool found = FindValue(p, section, key, &existing, &line);
  if (value == nullptr) {
    if (!found) return 1;
    p.Lines.erase(p.Lines.begin() + static_cast<long>(line));
    return WriteProfile(path, p) ? 1 : 0;
  }
  std::string entry = std::string(key) + "=" + value;
  if (found) {
    if (p.Lines[line] == entry) return 1;
    p.Lines[line] = entry;
  } else {
    size_t first, end;
    if (FindSection(p, section, &first, &end)) {
      // After the section's last non-blank line.
      size_t at = end;
      while (at > first + 1 && Trim(p.Lines[at - 1]).empty()) --at;
      p.Lines.insert(p.Lines.begin() + static_cast<long>(at), entry);
    } else {
      if (!p.Lines.empty() && !p.EndsWithNewline) p.EndsWithNewline = true;
      p.Lines.push_back(std::string("[") + section + "]");
      p.Lines.push_back(entry);
      p.EndsWithNewline = true;
    }
  }
  return WriteProfile(path, p) ? 1 : 0;
}

int GetWindowsDirectory(char* buffer, int size) {
  std::string folder = ConfigFolder();
  if (buffer == nullptr || size <= 0 || folder.empty() || folder.size() + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<int>(folder.size());
}
