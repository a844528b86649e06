/*
 * Makes one window for a mode and pumps its messages until the window is gone. Run keeps the
 * request's host and target, has Make create the window, starts the mode and enters Loop, which
 * alternates between the mode's Tick, a wait and the waiting messages. Procedure finds the Frame
 * through the window's user data, and Handle offers each message to the mode before its own
 * handling. Destroying the window posts the WM_QUIT that lets Loop return. window_ is set and
 * cleared by the window's own messages, so it is null whenever no window exists.
 */
#include "programs/screensaver/windows/frame.h"

namespace {

constexpr UINT_PTR HostTimer = 1;  // whether /p's parent is still there
constexpr UINT HostTimerMs = 500;
constexpr DWORD OwnedStyle = WS_CAPTION | WS_SYSMENU | WS_POPUP;

}  // namespace

// CreateWindowExW sends messages before it returns, so the Frame comes in as its last argument and
// is stored at WM_NCCREATE. Messages that arrive before that, or after WM_NCDESTROY has cleared
// the pointer, get the default handling.
LRESULT CALLBACK Frame::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* frame = static_cast<Frame*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    frame->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (frame == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return frame->Handle(message, wparam, lparam);
}

LRESULT Frame::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // A copy, because the mode may destroy the window during its callback and so clear window_.
  HWND window = window_;
  LRESULT result = 0;
  // A mode that answers WM_DESTROY itself keeps the quit message below from being posted, and the
  // loop would not end; one that answers WM_NCDESTROY leaves window_ pointing at a dead window.
  if (mode_->Message(*this, message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      mode_->Paint(*this, dc, client);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_TIMER:
      if (wparam != HostTimer || target_ != FrameTarget::Child) break;
      if (!IsWindow(host_)) End();
      return 0;
    case WM_CLOSE:
      End();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // This is a window's last message. With window_ null, a later End does nothing.
      window_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Frame::End() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool Frame::Make(const FrameRequest& request) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Procedure;
  wc.hInstance = instance_;
  wc.hCursor = request.Cursor;
  wc.hbrBackground = request.Background;
  wc.hIcon = request.Icon;
  wc.lpszClassName = request.Class;
  // The result is not looked at: a class already registered serves as it is, and if there is none,
  // the window is not made and window_ stays null.
  RegisterClassW(&wc);
  switch (request.Target) {
    case FrameTarget::FullScreen: {
      // The origin is negative when a monitor lies left of or above the primary one.
      int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
      int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
      int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
      int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
      CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, request.Class, request.Title.c_str(), WS_POPUP | WS_VISIBLE,
                      x, y, w, h, nullptr, nullptr, instance_, this);
      // Procedure has set window_ by now, and cleared it again if creation failed later on, so it
      // stands in for the call's result.
      if (window_ == nullptr) return false;
      SetForegroundWindow(window_);
      return true;
    }
    case FrameTarget::Child: {
      RECT area;
      GetClientRect(host_, &area);
      // Being disabled, the child takes no mouse or keyboard input of its own.
      CreateWindowExW(0, request.Class, L"", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, area.right - area.left,
                      area.bottom - area.top, host_, nullptr, instance_, this);
      if (window_ == nullptr) return false;
      SetTimer(window_, HostTimer, HostTimerMs, nullptr);
      return true;
    }
    case FrameTarget::Owned: {
      RECT frame = {0, 0, request.ClientWidth, request.ClientHeight};
      // The request gives the client area; this adds caption and borders, and the styles must be
      // those passed to CreateWindowExW or the client size comes out wrong. The left and top edges
      // move below zero, so the size is the difference of the edges.
      AdjustWindowRectEx(&frame, OwnedStyle, FALSE, WS_EX_DLGMODALFRAME);
      int fw = frame.right - frame.left;
      int fh = frame.bottom - frame.top;
      RECT work;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      if (host_ != nullptr) GetWindowRect(host_, &work);
      // An owner from 100 to 900 and a window 400 wide give 100 + (800 - 400) / 2 = 300.
      int left = work.left + ((work.right - work.left) - fw) / 2;
      int top = work.top + ((work.bottom - work.top) - fh) / 2;
      CreateWindowExW(WS_EX_DLGMODALFRAME, request.Class, request.Title.c_str(), OwnedStyle, left, top, fw, fh, host_,
                      nullptr, instance_, this);
      if (window_ == nullptr) return false;
      // Done only once the window exists, so a failed creation leaves the owner usable. Run
      // enables it again after the loop.
      if (host_ != nullptr) EnableWindow(host_, FALSE);
      ShowWindow(window_, SW_SHOW);
      SetForegroundWindow(window_);
      return true;
    }
  }
  return false;
}

int Frame::Run(HINSTANCE instance, const FrameRequest& request, FrameMode& mode) {
  instance_ = instance;
  mode_ = &mode;
  target_ = request.Target;
  host_ = request.Host;
  // A child cannot do without its parent, while an owned window whose owner is gone is shown
  // without one.
  if (target_ == FrameTarget::Child && (host_ == nullptr || !IsWindow(host_))) return 1;
  if (target_ == FrameTarget::Owned && host_ != nullptr && !IsWindow(host_)) host_ = nullptr;
  if (!Make(request)) return 1;
  if (!mode.Start(*this)) End();
  // Also after a failed start, to its WM_QUIT: a message box shown after
  // the run must not find it waiting.
  Loop(mode);
  if (target_ == FrameTarget::Owned && host_ != nullptr) {
    EnableWindow(host_, TRUE);
    SetForegroundWindow(host_);
  }
  return status_;
}

void Frame::Loop(FrameMode& mode) {
  for (;;) {
    // Also called after End or a failed Start, since the loop leaves only at WM_QUIT; Window() may
    // be null by then.
    DWORD timeout = mode.Tick(*this);
    HANDLE object = mode.Awaited();
    DWORD woke = MsgWaitForMultipleObjects(object != nullptr ? 1 : 0, &object, FALSE, timeout, QS_ALLINPUT);
    // With an object, 0 means the object and 1 means messages. Without one, 0 means messages,
    // hence the null test.
    if (object != nullptr && woke == WAIT_OBJECT_0) {
      // An ended process stays signalled, so after this call Awaited must stop returning it.
      // Otherwise each wait returns here at once and the messages, WM_QUIT among them, are not
      // reached.
      mode.Signalled(*this);
      continue;
    }
    if (woke == WAIT_TIMEOUT) continue;
    MSG msg;
    // Takes out everything waiting, because the wait wakes for new input and not for messages
    // already seen and left in the queue.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      // IsDialogMessageW has already dispatched what it accepts, so such a message must not be
      // dispatched again.
      if (target_ == FrameTarget::Owned && window_ != nullptr && IsDialogMessageW(window_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}
