// Runs a program under the system's debugging interface and kills it
// (TerminateProcess: nothing of the program runs after it) when it tells
// its Nth step on the debug output, before that step is done. The Windows
// installer tells each step of an install as "lumivert-install: WHAT".
//
//   kill_at_step N REPORT PROGRAM [ARGUMENTS...]
//
// N = 0 never kills. REPORT gets one line per step seen ("step K WHAT"),
// then "killed K" or "exit STATUS". Exit status 0, or 2 when the program
// cannot be started.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Quote(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    q += c;
  }
  q.append(slashes * 2, L'\\');
  return q + L"\"";
}

// The debug text of the event, as the program wrote it.
std::string DebugText(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  size_t length = info.nDebugStringLength;
  if (length == 0 || length > 65536) return "";
  std::string text;
  if (info.fUnicode) {
    std::wstring wide(length, L'\0');
    SIZE_T got = 0;
    ReadProcessMemory(process, info.lpDebugStringData, wide.data(), length * sizeof(wchar_t), &got);
    wide.resize(got / sizeof(wchar_t));
    for (wchar_t c : wide) text += static_cast<char>(c < 128 ? c : '?');
  } else {
    text.resize(length);
    SIZE_T got = 0;
    ReadProcessMemory(process, info.lpDebugStringData, text.data(), length, &got);
    text.resize(got);
  }
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

extern "C" int wmain(int argc, wchar_t** argv);

int wmain(int, wchar_t**) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count < 4) return 2;
  int kill_at = _wtoi(args[1]);
  FILE* report = _wfopen(args[2], L"w");
  if (report == nullptr) return 2;
  std::wstring command;
  for (int i = 3; i < count; ++i) command += (i > 3 ? L" " : L"") + Quote(args[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(args[3], command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &si, &pi)) {
    std::fprintf(report, "not started %lu\n", GetLastError());
    std::fclose(report);
    return 2;
  }
  const std::string prefix = "lumivert-install: ";
  int steps = 0;
  bool killed = false;
  for (;;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, INFINITE)) break;
    DWORD how = DBG_CONTINUE;
    if (event.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) {
      std::string text = DebugText(pi.hProcess, event.u.DebugString);
      if (!killed && text.compare(0, prefix.size(), prefix) == 0) {
        ++steps;
        std::fprintf(report, "step %d %s\n", steps, text.c_str() + prefix.size());
        if (steps == kill_at) {
          TerminateProcess(pi.hProcess, 9);
          killed = true;
          std::fprintf(report, "killed %d\n", steps);
        }
      }
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
      // The system's first breakpoint is the debugger's; every other
      // exception goes to the program as it would without a debugger.
      if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) how = DBG_EXCEPTION_NOT_HANDLED;
    } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
      if (event.u.CreateProcessInfo.hFile != nullptr) CloseHandle(event.u.CreateProcessInfo.hFile);
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
      if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
    }
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      if (!killed) std::fprintf(report, "exit %lu\n", event.u.ExitProcess.dwExitCode);
      ContinueDebugEvent(event.dwProcessId, event.dwThreadId, how);
      break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, how);
  }
  std::fclose(report);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}
