#include "programs/installer/windows/log.h"

#include <windows.h>

#include "os/new_file.h"
#include "os/wide.h"

namespace {

NewFile Log;
bool Logging;

}  // namespace

bool LogOpen(const std::wstring& path, std::wstring* why) {
  if (!CreateNewFile(&Log, Narrow(path).c_str(), FileModeData)) {
    *why = path + L": the log cannot be made (" + Widen(FileErrorText()) + L")";
    return false;
  }
  Logging = true;
  return true;
}

void LogClose() {
  if (!Logging) return;
  Logging = false;
  CommitNewFile(&Log, FlushWhenReplacing);
}

void Step(const std::wstring& what) {
  OutputDebugStringW((L"lumivert-install: " + what + L"\n").c_str());
  if (!Logging) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t stamp[32];
  wsprintfW(stamp, L"%02u:%02u:%02u.%03u ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::string line = Narrow(stamp + what) + "\r\n";
  FileWrite(Log.Handle, line.data(), line.size());
}
