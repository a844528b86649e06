// Texts between the program's 8-bit strings and the wide strings of the
// Windows API. Paths and texts are UTF-8; bytes that are not valid UTF-8 are
// taken in the system's ANSI code page, so an older 8-bit text still reads.
#pragma once

#include <string>

std::wstring Widen(const char* text);
inline std::wstring Widen(const std::string& text) { return Widen(text.c_str()); }
std::string Narrow(const wchar_t* text);
inline std::string Narrow(const std::wstring& text) { return Narrow(text.c_str()); }

// A command-line word quoted by the rules CommandLineToArgvW reads back.
std::wstring QuoteArgument(const std::wstring& word);
