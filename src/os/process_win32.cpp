// Starting other programs on Windows: CreateProcessW with a command line,
// which the started program splits by the system's rules; never through a
// shell (cmd.exe). Documents and web addresses open through the shell's own
// opener, which honours the user's choice of program.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "os/process.h"
#include "os/wide.h"

namespace {

int Start(const wchar_t* program, std::wstring command_line, int show) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 2 : error == ERROR_ACCESS_DENIED ? 5 : 31;
  }
  // Not waited for: it outlives this program, which ends soon after starting it.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return 33;
}

}  // namespace

int WinExec(const char* command_line, int show) {
  if (command_line == nullptr || command_line[0] == '\0') return 2;
  return Start(nullptr, Widen(command_line), show);
}

int StartProgram(const char* path) {
  if (path == nullptr || path[0] == '\0') return 2;
  // Exactly this file (a bare name is the one in the current folder, not one
  // on PATH), with no arguments.
  std::wstring program = Widen(path);
  return Start(program.c_str(), QuoteArgument(program), SW_SHOWNORMAL);
}

int StartArguments(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return 2;
  std::wstring command_line;
  for (const std::string& word : argv) {
    if (!command_line.empty()) command_line += L' ';
    command_line += QuoteArgument(Widen(word));
  }
  return Start(nullptr, command_line, SW_SHOWNORMAL);
}

bool ProgramOnPath(const char* program) {
  wchar_t found[MAX_PATH];
  DWORD n = SearchPathW(nullptr, Widen(program).c_str(), L".exe", MAX_PATH, found, nullptr);
  return n > 0 && n < MAX_PATH;
}

int OpenWithShell(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  // The shell's verbs may use COM on this thread.
  static bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  (void)com;
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", Widen(text).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32 ? 1 : 0;
}

bool ProcessCommandLine(std::string* program, std::string* rest) {
  // The program's name, quoted or up to the first blank, as the system's
  // own splitting takes it; then the rest without its leading blanks.
  std::string line = Narrow(GetCommandLineW());
  size_t i = 0;
  std::string name;
  if (i < line.size() && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    name = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    i = close == std::string::npos ? line.size() : close + 1;
  }
  while (i < line.size() && line[i] != ' ' && line[i] != '\t') name += line[i++];
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  *program = name;
  *rest = line.substr(i);
  return true;
}
