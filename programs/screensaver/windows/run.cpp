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
#include "programs/screensaver/windows/frame.h"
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
HHOOK KeyboardHookHandle;
HHOOK MouseHookHandle;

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

// The movie behind the saver's window, started again when it ends; the
// input that ends the saver.
class SaverMode : public FrameMode {
  bool Start(Frame& frame) override;
  bool Message(Frame& frame, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  HANDLE Awaited() override { return Movie; }
  void Signalled(Frame&) override;
  DWORD Tick(Frame& frame) override;

  DWORD restart_at_ = 0;
};

bool SaverMode::Start(Frame& frame) {
  Saver = frame.Window();
  GetCursorPos(&StartCursor);
  KeyboardHookHandle = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, frame.Instance(), 0);
  MouseHookHandle = SetWindowsHookExW(WH_MOUSE_LL, MouseHook, frame.Instance(), 0);
  SetTimer(Saver, WatchTimer, WatchMs, nullptr);
  if (StartMovie()) return true;
  frame.SetStatus(1);
  return false;
}

bool SaverMode::Message(Frame& frame, UINT message, WPARAM wparam, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_TIMER: {
      POINT p;
      if (!Interactive && GetCursorPos(&p) && MovedFar(p)) EndSaver();
      EnumWindows(RaiseMovieWindow, 0);
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!Interactive || wparam == VK_ESCAPE) EndSaver();
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!Interactive) EndSaver();
      return true;
    case WM_SETCURSOR:
      if (Interactive) return false;
      SetCursor(nullptr);
      *result = TRUE;
      return true;
    case WM_SYSCOMMAND:
      return (wparam & 0xFFF0) == SC_SCREENSAVE;  // already running
    case WM_END_SAVER:
      frame.End();
      return true;
    case WM_CLOSE:
      EndSaver();
      return true;
    default:
      return false;
  }
}

// The movie ended: it starts again, at once unless it ended at once.
void SaverMode::Signalled(Frame&) {
  DWORD ran = GetTickCount() - MovieStarted;
  CloseHandle(Movie);
  Movie = nullptr;
  restart_at_ = GetTickCount() + (ran < QuickExitMs ? QuickExitMs : 0);
}

DWORD SaverMode::Tick(Frame& frame) {
  if (Movie != nullptr || restart_at_ == 0) return INFINITE;
  DWORD now = GetTickCount();
  if (static_cast<int32_t>(restart_at_ - now) > 0) return restart_at_ - now;
  restart_at_ = 0;
  if (!Ending && !StartMovie()) {
    frame.SetStatus(1);
    frame.End();
  }
  return INFINITE;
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

  FrameRequest request;
  request.Target = FrameTarget::FullScreen;
  request.Class = L"LumivertSaver";
  request.Title = context.Name;
  request.Background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  SaverMode mode;
  Frame frame;
  int status = frame.Run(context.Instance, request, mode);
  if (KeyboardHookHandle != nullptr) UnhookWindowsHookEx(KeyboardHookHandle);
  if (MouseHookHandle != nullptr) UnhookWindowsHookEx(MouseHookHandle);
  StopMovie();
  if (Job != nullptr) CloseHandle(Job);
  if (!StartFailure.empty()) MessageBoxW(nullptr, StartFailure.c_str(), context.Name.c_str(), MB_OK | MB_ICONERROR);
  if (once != nullptr) CloseHandle(once);
  return status;
}
