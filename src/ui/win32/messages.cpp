// The thread's message queue on the system. The layer's MSG holds four of
// the system's fields; the last message fetched is kept whole, so that its
// dispatch and the dialog manager see its time and pointer position too.
#include "ui/win32/native.h"

namespace ui::win32 {

namespace {

::MSG Fetched;

void Take(const ::MSG& native, ui::MSG* msg) {
  Fetched = native;
  *msg = ui::MSG{Handle(native.hwnd), native.message, native.wParam, native.lParam};
}

// The system's form of a message the program hands back.
::MSG NativeOf(const ui::MSG& msg) {
  if (Handle(Fetched.hwnd) == msg.hwnd && Fetched.message == msg.message && Fetched.wParam == msg.wParam &&
      Fetched.lParam == msg.lParam) {
    return Fetched;
  }
  ::MSG native = {};
  native.hwnd = Native(msg.hwnd);
  native.message = msg.message;
  native.wParam = msg.wParam;
  native.lParam = msg.lParam;
  native.time = GetMessageTime();
  DWORD at = GetMessagePos();
  native.pt = ::POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  return native;
}

// Another program may not answer: a message sent to its window waits a
// while, never for ever.
constexpr UINT ForeignTimeoutMs = 2000;

bool OtherThread(::HWND window) { return GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId(); }

}  // namespace

}  // namespace ui::win32

namespace ui {

using namespace win32;

int GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
  ::MSG native;
  BOOL got = GetMessageW(&native, Native(window), first, last);
  if (got == -1) native = ::MSG{};
  Take(native, msg);
  // A failed fetch (-1) ends the loop like the quit message.
  return got > 0 ? 1 : 0;
}

int PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  ::MSG native;
  if (!PeekMessageW(&native, Native(window), first, last, remove)) return 0;
  Take(native, msg);
  return 1;
}

int TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  ::MSG native = NativeOf(*msg);
  return ::TranslateMessage(&native) ? 1 : 0;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  ::MSG native = NativeOf(*msg);
  return DispatchMessageW(&native);
}

int IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || dialog == 0) return 0;
  ::MSG native = NativeOf(*msg);
  if (::IsChild(Native(dialog), native.hwnd) || native.hwnd == Native(dialog)) CommitBeforeKey(native);
  return IsDialogMessageW(Native(dialog), &native) ? 1 : 0;
}

int PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return PostMessageW(Native(window), message, wparam, lparam) ? 1 : 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  ::HWND native = Native(window);
  if (native != nullptr && OtherThread(native)) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(native, message, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_NORMAL, ForeignTimeoutMs,
                             &result)) {
      return 0;
    }
    return static_cast<LRESULT>(result);
  }
  return SendMessageW(native, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) { ::PostQuitMessage(exit_code); }

}  // namespace ui
