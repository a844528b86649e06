/*
 * Converts between UTF-8 and UTF-16 by measuring first and filling second, and quotes words for a
 * command line. A failed measurement gives an empty string.
 */
#include "os/wide.h"

#include <windows.h>

std::wstring Widen(const char* text) {
  if (text == nullptr || text[0] == '\0') return std::wstring();
  UINT page = CP_UTF8;
  // The strict flag makes invalid UTF-8 fail here, which is what leads to the ANSI fallback.
  int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (n <= 0) {
    page = CP_ACP;
    n = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
  }
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(page, page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text, -1, out.data(), n);
  // A length of -1 makes the count include the terminator, which the string must not hold.
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string Narrow(const wchar_t* text) {
  if (text == nullptr || text[0] == L'\0') return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::wstring QuoteArgument(const std::wstring& word) {
  // An empty word still needs quotes, or it would vanish from the command line.
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes before a quote are doubled and one more escapes the quote: a\"b becomes
      // "a\\\"b".
      out.append(slashes * 2 + 1, L'\\');
    } else {
      out.append(slashes, L'\\');
    }
    slashes = 0;
    out += c;
  }
  // Doubled so that a trailing backslash does not escape the closing quote.
  out.append(slashes * 2, L'\\');
  out += L'"';
  return out;
}
