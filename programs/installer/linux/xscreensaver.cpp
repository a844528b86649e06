#include "programs/installer/linux/xscreensaver.h"

#include <cstring>

namespace {

constexpr const char* Separator = "\\n";

struct Line {
  size_t Start;  // offset of the line's first byte
  size_t End;    // offset just past its last byte, before the newline
  bool Newline;  // a newline follows
};

std::vector<Line> Lines(const std::string& file) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back({at, file.size(), false});
      break;
    }
    lines.push_back({at, end, true});
    at = end + 1;
  }
  return lines;
}

// A line continues on the next when it ends in an odd number of backslashes.
bool Continues(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// The blanks between a resource's name and its value are no part of it.
std::string LeftTrim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t");
  return first == std::string::npos ? "" : s.substr(first);
}

// Blanks collapsed, for comparing commands.
std::string Squeeze(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char c : Trim(s)) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The command of a hack: after its '-', its visual and its pretty name.
std::string CommandOf(const std::string& hack) {
  std::string s = Trim(hack);
  if (!s.empty() && s[0] == '-') s = Trim(s.substr(1));
  size_t word_end = s.find_first_of(" \t");
  std::string first = s.substr(0, word_end);
  if (!first.empty() && first.back() == ':' && first.find('"') == std::string::npos) {
    s = Trim(word_end == std::string::npos ? "" : s.substr(word_end));
  }
  if (!s.empty() && s[0] == '"') {
    size_t close = s.find('"', 1);
    s = close == std::string::npos ? "" : Trim(s.substr(close + 1));
  }
  return Squeeze(s);
}

// The physical lines [first, last] of the last resource of this name (after
// any '.' or '*' path), when there is one.
bool FindResource(const std::string& file, const std::vector<Line>& lines, const char* wanted, size_t* first,
                  size_t* last) {
  bool found = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t j = i;
    while (j + 1 < lines.size() && Continues(file.substr(lines[j].Start, lines[j].End - lines[j].Start))) ++j;
    std::string head = file.substr(lines[i].Start, lines[i].End - lines[i].Start);
    std::string text = Trim(head);
    size_t colon = text.find(':');
    if (!text.empty() && text[0] != '!' && text[0] != '#' && colon != std::string::npos) {
      std::string name = Trim(text.substr(0, colon));
      size_t dot = name.find_last_of(".*");
      if (dot != std::string::npos) name = name.substr(dot + 1);
      if (name == wanted) {
        *first = i;
        *last = j;
        found = true;  // the last one is the one that counts
      }
    }
    i = j;
  }
  return found;
}

bool FindPrograms(const std::string& file, const std::vector<Line>& lines, size_t* first, size_t* last) {
  return FindResource(file, lines, "programs", first, last);
}

// A physical line's text, without the newline and without the backslash
// that continues it.
std::string Body(const std::string& file, const Line& line) {
  std::string text = file.substr(line.Start, line.End - line.Start);
  if (Continues(text)) text.pop_back();
  return text;
}

std::string Join(const std::string& file, const std::vector<Line>& lines, size_t first, size_t last) {
  std::string value;
  for (size_t i = first; i <= last; ++i) {
    std::string body = Body(file, lines[i]);
    if (i == first) body = body.substr(body.find(':') + 1);
    value += body;
  }
  return LeftTrim(value);
}

}  // namespace

bool PlainHackPath(const std::string& path) {
  if (path.size() < 2 || path[0] != '/') return false;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("/._+,@%=-", c) != nullptr;
    if (!plain) return false;
  }
  return true;
}

std::string HackCommand(const std::string& program) { return program + " --root"; }

std::string QuotedHackCommand(const std::string& saver_path) { return "'" + saver_path + "' --root"; }

std::string HackLine(const std::string& pretty_name, const std::string& program) {
  if (!PlainHackPath(program)) return "";
  std::string name;
  for (unsigned char c : pretty_name) {
    if (c >= 0x20 && c != 0x7F && c != '"' && c != '\\') name += static_cast<char>(c);
  }
  return "  \"" + name + "\"  " + HackCommand(program) + " ";
}

std::vector<std::string> SplitHacks(const std::string& value) {
  std::vector<std::string> hacks;
  size_t at = 0;
  while (at <= value.size()) {
    size_t end = value.find(Separator, at);
    if (end == std::string::npos) end = value.size();
    std::string piece = value.substr(at, end - at);
    if (!Trim(piece).empty()) hacks.push_back(piece);
    at = end + 2;
  }
  return hacks;
}

std::vector<std::string> DefaultHacksIn(const std::string& bytes) {
  // The last "*programs:" that starts a line (app-defaults) or follows a
  // zero byte (compiled-in resources): comments may name it too.
  const std::string key = "*programs:";
  size_t at = std::string::npos;
  for (size_t p = bytes.find(key); p != std::string::npos; p = bytes.find(key, p + 1)) {
    if (p == 0 || bytes[p - 1] == '\n' || bytes[p - 1] == '\0') at = p;
  }
  if (at == std::string::npos) return {};
  std::string value;
  size_t i = at + key.size();
  while (i < bytes.size() && bytes[i] != '\0') {
    size_t end = bytes.find_first_of(std::string("\n\0", 2), i);
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(i, end - i);
    bool more = end < bytes.size() && bytes[end] == '\n' && Continues(text);
    if (more) text.pop_back();
    value += text;
    if (!more) break;
    i = end + 1;
  }
  return SplitHacks(LeftTrim(value));
}

bool ProgramsValue(const std::string& file, std::string* value) {
  std::vector<Line> lines = Lines(file);
  size_t first, last;
  if (!FindPrograms(file, lines, &first, &last)) return false;
  *value = Join(file, lines, first, last);
  return true;
}

int HackNumber(const std::string& value, const std::string& command) {
  std::vector<std::string> hacks = SplitHacks(value);
  std::string wanted = Squeeze(command);
  for (size_t i = 0; i < hacks.size(); ++i) {
    if (CommandOf(hacks[i]) == wanted) return static_cast<int>(i) + 1;
  }
  return 0;
}

HackAdded AddHack(const std::string& file, const std::string& line, const std::string& command,
                  const std::vector<std::string>& defaults, std::string* out) {
  std::vector<Line> lines = Lines(file);
  size_t first, last;
  if (!FindPrograms(file, lines, &first, &last)) {
    if (defaults.empty()) return HackAdded::NoList;
    std::string block = "programs:\t\t\t\t\t\t\t\t      \\\n";
    for (const std::string& hack : defaults) block += hack + Separator + "\\\n";
    block += line + Separator + "\n";
    *out = file;
    if (!out->empty() && out->back() != '\n') *out += '\n';
    *out += block;
    return HackAdded::Added;
  }
  if (HackNumber(Join(file, lines, first, last), command) != 0) return HackAdded::AlreadyThere;
  // The list's last line continues onto the new hack's line, after a
  // separator when the last hack has none.
  const Line& end = lines[last];
  std::string text = Body(file, end);
  std::string value = last == first ? text.substr(text.find(':') + 1) : text;
  std::string tail = Trim(value);
  bool separated = tail.empty() || (tail.size() >= 2 && tail.compare(tail.size() - 2, 2, Separator) == 0);
  *out = file.substr(0, end.Start) + text + (separated ? "" : Separator) + "\\\n" + line + Separator +
         (end.Newline ? "\n" : "") + file.substr(end.Newline ? end.End + 1 : end.End);
  return HackAdded::Added;
}

bool SelectHack(const std::string& file, const std::string& command, std::string* out) {
  *out = file;
  std::string programs;
  int number = ProgramsValue(file, &programs) ? HackNumber(programs, command) : 0;
  if (number == 0) return false;
  std::string value = std::to_string(number - 1);
  std::vector<Line> lines = Lines(file);
  size_t first, last;
  if (!FindResource(file, lines, "selected", &first, &last)) {
    // As xscreensaver writes it: the name, a colon and tabs.
    if (!out->empty() && out->back() != '\n') *out += '\n';
    *out += "selected:\t" + value + "\n";
    return true;
  }
  if (Trim(Join(file, lines, first, last)) == value) return false;
  // The name and the blanks after its colon stay; the value, on however
  // many lines it was continued, becomes the one line's.
  std::string head = Body(file, lines[first]);
  size_t colon = head.find(':') + 1;
  size_t blanks = head.find_first_not_of(" \t", colon);
  head = head.substr(0, blanks == std::string::npos ? head.size() : blanks);
  *out = file.substr(0, lines[first].Start) + head + value + (lines[last].Newline ? "\n" : "") +
         file.substr(lines[last].Newline ? lines[last].End + 1 : lines[last].End);
  return true;
}

bool RemoveHack(const std::string& file, const std::string& command, std::string* out) {
  std::vector<Line> lines = Lines(file);
  size_t first, last;
  if (!FindPrograms(file, lines, &first, &last)) return false;
  std::string wanted = Squeeze(command);
  bool removed = false;
  std::vector<std::string> kept;  // the resource's physical lines as they will be
  for (size_t i = first; i <= last; ++i) {
    std::string whole = file.substr(lines[i].Start, lines[i].End - lines[i].Start);
    std::string body = Body(file, lines[i]);
    bool continues = Continues(whole);
    std::string head;
    if (i == first) {
      head = body.substr(0, body.find(':') + 1);
      body = body.substr(head.size());
    }
    // The hacks of this line, with the separators that follow them.
    std::string rebuilt;
    bool dropped = false;
    size_t at = 0;
    while (at <= body.size()) {
      size_t end = body.find(Separator, at);
      bool has_separator = end != std::string::npos;
      if (!has_separator) end = body.size();
      std::string piece = body.substr(at, end - at);
      if (!Trim(piece).empty() && CommandOf(piece) == wanted) {
        dropped = true;
      } else {
        rebuilt += piece + (has_separator ? Separator : "");
      }
      if (!has_separator) break;
      at = end + 2;
    }
    if (!dropped) {
      kept.push_back(whole);
      continue;
    }
    removed = true;
    if (i > first && Trim(rebuilt).empty()) continue;  // the hack's own line goes
    kept.push_back(head + rebuilt + (continues ? "\\" : ""));
  }
  if (!removed) return false;
  // The list ends where it ended: its new last line continues no further.
  bool continued = Continues(file.substr(lines[last].Start, lines[last].End - lines[last].Start));
  if (!kept.empty() && !continued && Continues(kept.back())) kept.back().pop_back();
  std::string middle;
  for (size_t i = 0; i < kept.size(); ++i) middle += kept[i] + (i + 1 < kept.size() || lines[last].Newline ? "\n" : "");
  *out = file.substr(0, lines[first].Start) + middle + file.substr(lines[last].Newline ? lines[last].End + 1 : lines[last].End);
  return true;
}
