#include "os/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "os/file.h"
#include "os/folders.h"
#include "os/new_file.h"

namespace {

constexpr int64_t MaxProfileBytes = 16 * 1024 * 1024;

std::string ConfigFolder() {
  std::string base = XdgFolder("XDG_CONFIG_HOME", "/.config");
  return base.empty() ? base : base + "/lumivert";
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

// The file as text: its lines end in '\n', a line may end in "\r\n" (the
// '\r' then belongs to the line and counts as a blank), and the last line
// may have no line end. A UTF-8 byte-order mark is taken off the text and
// put back when the file is written.
struct Profile {
  bool Exists = false;
  bool TooLarge = false;
  bool ByteOrderMark = false;
  unsigned Mode = FileModePrivate;  // a new file's; an existing one keeps its own
  std::string Text;
};

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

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
  struct stat st;
  if (fstat(f, &st) == 0) p.Mode = st.st_mode & 07777;
  p.Text.resize(static_cast<size_t>(size > 0 ? size : 0));
  int64_t got = size > 0 ? FileRead(f, p.Text.data(), p.Text.size()) : 0;
  p.Text.resize(static_cast<size_t>(got > 0 ? got : 0));
  // A file that grew while it was read is read to its end, within the limit.
  char buffer[65536];
  for (;;) {
    int64_t n = FileRead(f, buffer, sizeof buffer);
    if (n <= 0) break;
    p.Text.append(buffer, static_cast<size_t>(n));
    if (static_cast<int64_t>(p.Text.size()) > MaxProfileBytes) break;
  }
  FileClose(f);
  p.Exists = true;
  if (p.Text.compare(0, 3, ByteOrderMark) == 0) {
    p.ByteOrderMark = true;
    p.Text.erase(0, 3);
  }
  return p;
}

// One line of the text: [Start, End) without its '\n'; Next is where the
// following line starts (the text's size after the last line).
struct Line {
  size_t Start = 0;
  size_t End = 0;
  size_t Next = 0;
};

bool LineAt(const std::string& text, size_t at, Line* line) {
  if (at >= text.size()) return false;
  size_t end = text.find('\n', at);
  line->Start = at;
  line->End = end == std::string::npos ? text.size() : end;
  line->Next = end == std::string::npos ? text.size() : end + 1;
  return true;
}

bool IsBlankLine(const std::string& text, const Line& line) {
  for (size_t i = line.Start; i < line.End; ++i) {
    if (!IsBlank(text[i])) return false;
  }
  return true;
}

bool SectionHeader(const std::string& text, const Line& line, std::string* name) {
  size_t a = line.Start;
  while (a < line.End && IsBlank(text[a])) ++a;
  if (a == line.End || text[a] != '[') return false;
  size_t close = text.find(']', a);
  if (close == std::string::npos || close >= line.End) return false;
  *name = Trim(text.substr(a + 1, close - a - 1));
  return true;
}

// A key line's trimmed name [*key_start, *key_end) and the position of its
// '='; comments, section headers and lines without '=' are none.
bool KeyLine(const std::string& text, const Line& line, size_t* key_start, size_t* key_end, size_t* equals) {
  size_t a = line.Start;
  while (a < line.End && IsBlank(text[a])) ++a;
  if (a == line.End || text[a] == ';' || text[a] == '#' || text[a] == '[') return false;
  const void* eq = std::memchr(text.data() + a, '=', line.End - a);
  if (eq == nullptr) return false;
  *equals = static_cast<size_t>(static_cast<const char*>(eq) - text.data());
  size_t b = *equals;
  while (b > a && IsBlank(text[b - 1])) --b;
  *key_start = a;
  *key_end = b;
  return true;
}

bool SameNameAt(const std::string& text, size_t start, size_t end, const char* name) {
  size_t n = std::strlen(name);
  if (end - start != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = text[start + i], y = name[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The first section of that name: its header line and where it ends (the
// start of the next section's header, or the end of the text).
bool FindSection(const std::string& text, const char* section, Line* header, size_t* end) {
  Line line;
  std::string name;
  for (size_t at = 0; LineAt(text, at, &line); at = line.Next) {
    if (!SectionHeader(text, line, &name) || !SameName(name, section)) continue;
    *header = line;
    Line other;
    size_t j = line.Next;
    while (LineAt(text, j, &other) && !SectionHeader(text, other, &name)) j = other.Next;
    *end = j;
    return true;
  }
  return false;
}

// The first line of the key in the first section of that name, in one pass
// over the text.
bool FindValue(const std::string& text, const char* section, const char* key, std::string* value, Line* found) {
  Line line;
  std::string name;
  size_t at = 0;
  for (;; at = line.Next) {
    if (!LineAt(text, at, &line)) return false;
    if (SectionHeader(text, line, &name) && SameName(name, section)) break;
  }
  for (at = line.Next; LineAt(text, at, &line); at = line.Next) {
    size_t key_start, key_end, equals;
    if (!KeyLine(text, line, &key_start, &key_end, &equals)) {
      if (SectionHeader(text, line, &name)) return false;
      continue;
    }
    if (!SameNameAt(text, key_start, key_end, key)) continue;
    std::string v = Trim(text.substr(equals + 1, line.End - equals - 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    *value = v;
    if (found) *found = line;
    return true;
  }
  return false;
}

bool HasLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

// The line end of the file: "\r\n" when its first line ends so.
const char* LineEnd(const std::string& text) {
  size_t end = text.find('\n');
  return end != std::string::npos && end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

// Sets (value) or deletes (null) the key in the text; false when nothing
// changed.
bool ApplyWrite(std::string* text, const char* section, const char* key, const char* value) {
  std::string existing;
  Line line;
  bool found = FindValue(*text, section, key, &existing, &line);
  if (value == nullptr) {
    if (!found) return false;
    if (line.Next > line.End) {
      text->erase(line.Start, line.Next - line.Start);
    } else {
      // The last line, without a line end: the line end before it goes too.
      size_t from = line.Start > 0 ? line.Start - 1 : 0;
      text->erase(from, line.End - from);
    }
    return true;
  }
  std::string entry = std::string(key) + "=" + value;
  std::string eol = LineEnd(*text);
  if (found) {
    bool cr = line.End > line.Start && (*text)[line.End - 1] == '\r';
    if (cr) entry += '\r';
    if (text->compare(line.Start, line.End - line.Start, entry) == 0) return false;
    text->replace(line.Start, line.End - line.Start, entry);
    return true;
  }
  Line header;
  size_t end;
  if (FindSection(*text, section, &header, &end)) {
    // After the section's last non-blank line.
    size_t at = header.Next;
    Line l;
    for (size_t i = header.Next; i < end && LineAt(*text, i, &l); i = l.Next) {
      if (!IsBlankLine(*text, l)) at = l.Next;
    }
    if (at < text->size() || (!text->empty() && text->back() == '\n')) {
      text->insert(at, entry + eol);
    } else {
      text->append(eol + entry);
    }
    return true;
  }
  if (!text->empty() && text->back() != '\n') text->append(eol);
  text->append("[" + std::string(section) + "]" + eol + entry + eol);
  return true;
}

bool WriteProfile(const std::string& path, const Profile& p) {
  std::string target = LinkTarget(path);
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  if (!MakeFolders(folder, 0700)) return false;
  NewFile file;
  if (!CreateNewFile(&file, target.c_str(), p.Mode)) return false;
  // The mode of the file it replaces (a new one: owner only).
  KeepExactMode(&file, p.Mode);
  bool ok = true;
  if (p.ByteOrderMark) ok = FileWrite(file.Handle, ByteOrderMark, 3) == 3;
  ok = ok && FileWrite(file.Handle, p.Text.data(), p.Text.size()) == static_cast<int64_t>(p.Text.size());
  if (!ok) {
    DiscardNewFile(&file);
    return false;
  }
  return CommitNewFile(&file, FlushAlways) != 0;
}

// A profile held in memory between ProfileBeginUpdate and ProfileEndUpdate.
struct HeldProfile {
  bool Active = false;
  std::string Path;
  Profile Copy;
  bool Changed = false;
} Held;

// The profile of a path: the held copy when it is that file's, else the
// file read into `read`.
const Profile& ProfileOf(const std::string& path, Profile* read) {
  if (Held.Active && Held.Path == path) return Held.Copy;
  *read = ReadProfile(path);
  return *read;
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
    Profile read;
    const Profile& p = ProfileOf(path, &read);
    std::string found;
    if (p.Exists && FindValue(p.Text, section, key, &found, nullptr)) value = found;
  }
  size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(std::strlen(buffer));
}

int GetPrivateProfileInt(const char* section, const char* key, int default_value, const char* file) {
  std::string path = ProfilePath(file);
  if (path.empty() || section == nullptr || key == nullptr) return default_value;
  Profile read;
  const Profile& p = ProfileOf(path, &read);
  std::string found;
  if (!p.Exists || !FindValue(p.Text, section, key, &found, nullptr)) return default_value;
  return ProfileInteger(found.c_str());
}

int WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  std::string path = ProfilePath(file);
  if (path.empty() || section == nullptr || key == nullptr || key[0] == '\0') return 0;
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
  bool held = Held.Active && Held.Path == path;
  Profile read;
  Profile& p = held ? Held.Copy : read;
  if (!held) read = ReadProfile(path);
  if (p.TooLarge) return 0;
  if (!ApplyWrite(&p.Text, section, key, value)) return 1;
  if (held) {
    Held.Changed = true;
    return 1;
  }
  return WriteProfile(path, p) ? 1 : 0;
}

void ProfileBeginUpdate(const char* file) {
  Held = HeldProfile();
  Held.Path = ProfilePath(file);
  if (Held.Path.empty()) return;
  Held.Copy = ReadProfile(Held.Path);
  Held.Active = true;
}

int ProfileEndUpdate() {
  bool write = Held.Active && Held.Changed && !Held.Copy.TooLarge;
  int result = write ? WriteProfile(Held.Path, Held.Copy) : 1;
  Held = HeldProfile();
  return result ? 1 : 0;
}

int GetWindowsDirectory(char* buffer, int size) {
  std::string folder = ConfigFolder();
  if (buffer == nullptr || size <= 0 || folder.empty() || folder.size() + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<int>(folder.size());
}
