// Texts as lumivert-glue prints them, in its JSON and in its plain listings:
// quotes and backslashes escaped, bytes below 0x20 and from 0x7F on as
// \u00XX, so that a name or a path read from a file prints as one line.
#pragma once

#include <cstdio>
#include <string>

inline std::string EscapedText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A JSON string: the escaped text in double quotes.
inline std::string JsonText(const std::string& text) { return "\"" + EscapedText(text) + "\""; }
