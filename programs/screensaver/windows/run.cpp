// /s: a black topmost window over the whole virtual screen, the movie (the
// projector) started from the saver's folder in a job object that ends
// everything it starts, its windows kept above. Unless the saver is
// interactive, a key, a click or a mouse move of more than a few pixels ends
// the saver and the movie; an interactive saver leaves the input to the movie
// and ends on Escape. When the movie ends it starts again. One instance runs
// at a time.
#include <cstring>
#include <string>
#include <vector>

#include "os/wide.h"
#include "core/records/records.h"
#include "programs/common/win32.h"
#include "programs/screensaver/windows/saver.h"

namespace {

using RunFunction = int (*)(const unsigned char*, int, const char*, const char*, char*, int, char**, int, char*,
                            int);

constexpr int MoveTolerance = 4;    // pixels the mouse may drift
constexpr UINT_PTR WatchTimer = 1;  // the movie's windows above, the mouse
constexpr UINT WatchMs = 100;
constexpr UINT WM_END_SAVER = WM_APP + 1;
constexpr DWORD QuickExitMs = 2000;  // a movie that ends sooner waits this long before it starts again

HWND Saver;
bool Interactive;
bool Ending;
POINT StartCursor;
HANDLE Job;
HANDLE Movie;
DWORD MovieStarted;
std::wstring MovieCommand;
std::wstring MovieProgram;
std::wstring Folder;
std::wstring StartFailure;

void EndSaver() {
  if (Ending) return;
  Ending = true;
  PostMessageW(Saver, WM_END_SAVER, 0, 0);
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && (wparam == WM_KEYDOWN || wparam == WM_SYSKEYDOWN)) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    if (!Interactive || key->vkCode == VK_ESCAPE) EndSaver();
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

bool MovedFar(POINT p) {
  return p.x - StartCursor.x > MoveTolerance || StartCursor.x - p.x > MoveTolerance ||
         p.y - StartCursor.y > MoveTolerance || StartCursor.y - p.y > MoveTolerance;
}

LRESULT CALLBACK MouseHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && !Interactive) {
    const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
    if (wparam != WM_MOUSEMOVE || MovedFar(mouse->pt)) EndSaver();
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

bool InJob(DWORD pid) {
  if (Job == nullptr) {
    return Movie != nullptr && GetProcessId(Movie) == pid;
  }
  BOOL in = FALSE;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  IsProcessInJob(process, Job, &in);
  CloseHandle(process);
  return in != FALSE;
}

BOOL CALLBACK RaiseMovieWindow(HWND window, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (window != Saver && IsWindowVisible(window) && pid != GetCurrentProcessId() && InJob(pid)) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return TRUE;
}

bool StartMovie() {
  HANDLE thread = nullptr;
  Movie = StartProcess(MovieProgram, MovieCommand, Folder, CREATE_SUSPENDED, &thread);
  if (Movie == nullptr) {
    StartFailure = L"The movie " + MovieProgram + L" cannot be started (Windows error " +
                   std::to_wstring(GetLastError()) + L").";
    return false;
  }
  if (Job != nullptr && !AssignProcessToJobObject(Job, Movie)) {
    // A job of the caller's that allows none inside it: the movie alone is ended.
    CloseHandle(Job);
    Job = nullptr;
  }
  ResumeThread(thread);
  CloseHandle(thread);
  MovieStarted = GetTickCount();
  return true;
}

void StopMovie() {
  if (Job != nullptr) TerminateJobObject(Job, 0);
  if (Movie != nullptr) {
    TerminateProcess(Movie, 0);
    WaitForSingleObject(Movie, 2000);
    CloseHandle(Movie);
    Movie = nullptr;
  }
}

LRESULT CALLBACK SaverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER: {
      POINT p;
      if (!Interactive && GetCursorPos(&p) && MovedFar(p)) EndSaver();
      EnumWindows(RaiseMovieWindow, 0);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!Interactive || wparam == VK_ESCAPE) EndSaver();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!Interactive) EndSaver();
      return 0;
    case WM_SETCURSOR:
      if (!Interactive) {
        SetCursor(nullptr);
        return TRUE;
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_SCREENSAVE) return 0;  // already running
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_END_SAVER:
      DestroyWindow(window);
      return 0;
    case WM_CLOSE:
      EndSaver();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int RunSaver(const SaverContext& context) {
  std::wstring mutex_name = L"Local\\Lumivert.Screensaver." + context.Name;
  HANDLE once = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
  if (once != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  Interactive = context.Record[SaverInteractive] != 0;
  Folder = context.Folder;

  auto command = reinterpret_cast<RunFunction>(reinterpret_cast<void*>(GetProcAddress(context.Library, "kvst_run_command")));
  char storage[4096];
  char* words[8];
  char why[1024] = "";
  std::string folder = Narrow(Folder);
  int count = command == nullptr ? -1
                                 : command(context.Record, SaverRecordSize, folder.c_str(), nullptr, storage,
                                           sizeof storage, words, 8, why, sizeof why);
  if (count <= 0) {
    std::wstring text = count == 0 ? Widen(why) : std::wstring(L"The run-time library cannot name the movie.");
    MessageBoxW(nullptr, text.c_str(), context.Name.c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
  MovieProgram = Widen(words[0]);
  for (int i = 0; i < count; ++i) {
    if (i > 0) MovieCommand += L' ';
    MovieCommand += QuoteArgument(Widen(words[i]));
  }

  Job = CreateJobObjectW(nullptr, nullptr);
  if (Job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    std::memset(&limits, 0, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(Job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  WNDCLASSW wc = {};
  wc.lpfnWndProc = SaverProc;
  wc.hInstance = context.Instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = L"LumivertSaver";
  RegisterClassW(&wc);
  int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  Saver = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, context.Name.c_str(),
                          WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, context.Instance, nullptr);
  if (Saver == nullptr) return 1;
  SetForegroundWindow(Saver);
  GetCursorPos(&StartCursor);
  HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, context.Instance, 0);
  HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, MouseHook, context.Instance, 0);
  SetTimer(Saver, WatchTimer, WatchMs, nullptr);

  int status = 0;
  if (!StartMovie()) {
    DestroyWindow(Saver);
    status = 1;
  }
  DWORD restart_at = 0;
  for (;;) {
    DWORD waiting = Movie != nullptr ? 1 : 0;
    DWORD timeout = INFINITE;
    if (Movie == nullptr && restart_at != 0) {
      DWORD now = GetTickCount();
      timeout = static_cast<int32_t>(restart_at - now) > 0 ? restart_at - now : 0;
    }
    DWORD woke = MsgWaitForMultipleObjects(waiting, &Movie, FALSE, timeout, QS_ALLINPUT);
    if (waiting == 1 && woke == WAIT_OBJECT_0) {
      // The movie ended: it starts again, at once unless it ended at once.
      DWORD ran = GetTickCount() - MovieStarted;
      CloseHandle(Movie);
      Movie = nullptr;
      restart_at = GetTickCount() + (ran < QuickExitMs ? QuickExitMs : 0);
      continue;
    }
    if (Movie == nullptr && restart_at != 0 && woke == WAIT_TIMEOUT) {
      restart_at = 0;
      if (!Ending && !StartMovie()) {
        status = 1;
        DestroyWindow(Saver);
      }
      continue;
    }
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (quit) break;
  }
  if (keyboard != nullptr) UnhookWindowsHookEx(keyboard);
  if (mouse != nullptr) UnhookWindowsHookEx(mouse);
  StopMovie();
  if (Job != nullptr) CloseHandle(Job);
  if (!StartFailure.empty()) MessageBoxW(nullptr, StartFailure.c_str(), context.Name.c_str(), MB_OK | MB_ICONERROR);
  if (once != nullptr) CloseHandle(once);
  return status;
}
