#include "programs/installer/windows/options.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "programs/common/win32.h"

namespace {

bool StartsWithText(const std::wstring& a, const wchar_t* start) {
  size_t n = wcslen(start);
  return a.size() >= n && SameText(a.substr(0, n), start);
}

// Whether the words after /D= hold one of the options, which would then
// have been taken as part of the folder; *silent when one of them is /S (a
// script that put it there wants no window for the refusal either).
bool HoldsAnOption(const std::wstring& value, bool* silent) {
  for (size_t at = value.find(L" /"); at != std::wstring::npos; at = value.find(L" /", at + 1)) {
    std::wstring word = value.substr(at + 1);
    word = word.substr(0, word.find(L' '));
    if (SameText(word, L"/S")) *silent = true;
  }
  for (size_t at = value.find(L" /"); at != std::wstring::npos; at = value.find(L" /", at + 1)) {
    std::wstring word = value.substr(at + 1);
    word = word.substr(0, word.find(L' '));
    if (SameText(word, L"/S") || SameText(word, L"/ALLUSERS") || SameText(word, L"/uninstall") ||
        SameText(word, L"/ELEVATED") || StartsWithText(word, L"/LOG=") || StartsWithText(word, L"/D=")) {
      return true;
    }
  }
  return false;
}

}  // namespace

Options ReadOptions(const std::wstring& line) {
  Options o;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args;
  for (int i = 1; words != nullptr && i < count; ++i) args.emplace_back(words[i]);
  if (words != nullptr) LocalFree(words);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (StartsWithText(a, L"/D=")) {
      // A quoted word; unquoted, the rest of the line below. Options after
      // it are refused as they are when it is unquoted.
      o.Target = a.substr(3);
      std::wstring rest;
      for (size_t j = i + 1; j < args.size(); ++j) rest += L" " + args[j];
      if (HoldsAnOption(rest, &o.Silent)) {
        o.Problem = L"/D= must be the last option: the options after it (\"" + rest.substr(1) +
                    L"\") would be taken as part of the folder. Put them before it.";
      }
      break;
    }
    if (SameText(a, L"/S")) o.Silent = true;
    if (SameText(a, L"/uninstall")) o.Uninstall = true;
    if (SameText(a, L"/ALLUSERS")) o.AllUsers = true;
    if (SameText(a, L"/ELEVATED")) o.Elevated = true;
    if (StartsWithText(a, L"/LOG=")) o.Log = a.substr(5);
  }
  size_t at = line.find(L" /D=");
  if (at == std::wstring::npos) at = line.find(L" /d=");
  if (at != std::wstring::npos) {
    o.Target = line.substr(at + 4);
    while (!o.Target.empty() && (o.Target.back() == L' ' || o.Target.back() == L'\t')) o.Target.pop_back();
    if (o.Target.size() >= 2 && o.Target.front() == L'"' && o.Target.back() == L'"') {
      o.Target = o.Target.substr(1, o.Target.size() - 2);
    }
    if (o.Problem.empty() && HoldsAnOption(o.Target, &o.Silent)) {
      o.Problem = L"/D= must be the last option: it takes the rest of the command line as the folder (\"" + o.Target +
                  L"\"). Put the other options before it.";
    }
    if (o.Target.empty()) o.Problem = L"/D= needs a folder.";
  }
  while (o.Target.size() > 3 && (o.Target.back() == L'\\' || o.Target.back() == L'/')) o.Target.pop_back();
  return o;
}

std::wstring OptionsLine(const Options& o) {
  std::wstring line;
  if (o.Silent) line += L" /S";
  if (o.Uninstall) line += L" /uninstall";
  if (o.AllUsers) line += L" /ALLUSERS";
  if (o.Elevated) line += L" /ELEVATED";
  if (!o.Log.empty()) line += L" " + QuoteArgument(L"/LOG=" + o.Log);
  if (!o.Target.empty()) line += L" /D=" + o.Target;
  return line.empty() ? line : line.substr(1);
}
