/*
 * Turns the text of a drop into a verdict: nothing usable, a local file's path, or something that
 * lies elsewhere. ReadDrop picks the first entry, splits off its scheme, checks the host and only
 * then decodes the path. The result starts as Nothing, so an early return needs to set What only
 * for Elsewhere. No state is kept between calls.
 */
#include "ui/drop.h"

#include <cctype>
#include <strings.h>

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace ui {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX escapes decoded; a '%' that starts none stays as it is.
std::string Decoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      // Skips both digits, so decoded output is never decoded again: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The scheme of a URI ("letters, digits, + - ." before a colon, starting
// with a letter), or "" when the text has none.
std::string SchemeOf(const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(s[0]))) return "";
  for (size_t i = 1; i < colon; ++i) {
    char c = s[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
  }
  return s.substr(0, colon);
}

}  // namespace

Drop ReadDrop(const std::string& text, const std::string& host) {
  Drop drop;
  std::string entry;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    entry = line.substr(first);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
    break;
  }
  if (entry.empty()) return drop;
  // Set before the entry is judged, so a Nothing result can still carry the dropped text.
  drop.Uri = entry;
  std::string path;
  std::string scheme = SchemeOf(entry);
  if (scheme.empty()) {
    if (entry[0] != '/') return drop;  // text, not a path
    path = entry;
  } else if (strcasecmp(scheme.c_str(), "file") != 0) {
    drop.What = Drop::Elsewhere;
    return drop;
  } else {
    std::string rest = entry.substr(scheme.size() + 1);
    if (rest.compare(0, 2, "//") == 0) {
      size_t slash = rest.find('/', 2);
      // For "//pc/a" the slash is at 4 and the authority is "pc"; for "///a" it is empty, which
      // counts as this computer.
      std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
      if (!authority.empty() && strcasecmp(authority.c_str(), "localhost") != 0 &&
          strcasecmp(authority.c_str(), host.c_str()) != 0) {
        drop.What = Drop::Elsewhere;
        return drop;
      }
      if (slash == std::string::npos) return drop;
      rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return drop;
    // A query or fragment is no part of a file's path.
    size_t cut = rest.find_first_of("?#");
    // Cut before decoding, so an escaped mark stays in the name: "/a%23b#x" becomes "/a#b".
    if (cut != std::string::npos) rest.resize(cut);
    path = Decoded(rest);
  }
  // Checked after decoding, since %00 or %0A turns into such a byte only there.
  for (char c : path) {
    if (c == '\0' || c == '\n' || c == '\r') return drop;
  }
  drop.What = Drop::File;
  drop.Path = path;
  return drop;
}

std::string ThisHost() {
#ifdef _WIN32
  const char* name = std::getenv("COMPUTERNAME");
  return name ? name : "";
#else
  // Zero-filled and passed one byte short, so the name stays terminated even if it is truncated.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
#endif
}

}  // namespace ui
