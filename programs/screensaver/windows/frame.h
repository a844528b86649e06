// The one frame of the screensaver's windows, as on Linux: it makes the
// window that the mode draws in and runs the one message loop, which waits
// on the messages and on one object of the mode's (the movie's process). A
// mode (/s the movie, /p the preview, /c the settings) is a few callbacks
// on it.
//
// The window is, by the mode's choice: for /s, a topmost window over the
// whole virtual screen, brought to the front; for /p, a child filling the
// client area of the given window, ended when that window goes; for /c, a
// dialog-like window centred on the given owner (disabled while it is shown,
// brought back after) or on the work area, with the dialog keys (Tab,
// Return, Escape). Closing the window ends the loop.
#pragma once

#include <windows.h>

#include <string>

enum class FrameTarget {
  FullScreen,  // /s
  Child,       // /p HWND
  Owned,       // /c[:HWND]
};

struct FrameRequest {
  FrameTarget Target = FrameTarget::Owned;
  HWND Host = nullptr;  // Child: the parent (required); Owned: the owner (null or gone: none)
  const wchar_t* Class = L"";
  std::wstring Title;
  HBRUSH Background = nullptr;
  HCURSOR Cursor = nullptr;
  HICON Icon = nullptr;
  int ClientWidth = 0, ClientHeight = 0;  // Owned: the client area
};

class Frame;

// What a mode gives the frame. Every callback may end the loop (Frame::End).
class FrameMode {
 public:
  virtual ~FrameMode() = default;
  // The window is made and shown; false ends the run.
  virtual bool Start(Frame&) { return true; }
  // A message of the window, before the frame's own handling; true when the
  // mode answered it with *result.
  virtual bool Message(Frame&, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
  // WM_PAINT: draws the client area into dc.
  virtual void Paint(Frame&, HDC, const RECT&) {}
  // The object the loop waits on beside the messages (null: none), and its
  // signal.
  virtual HANDLE Awaited() { return nullptr; }
  virtual void Signalled(Frame&) {}
  // Once each turn of the loop, before it waits; returns the longest wait
  // in milliseconds (INFINITE: no limit).
  virtual DWORD Tick(Frame&) { return INFINITE; }
};

class Frame {
 public:
  // Makes the window and runs the mode until the window is destroyed; the
  // exit status: 1 when the window cannot be made (or /p has no parent),
  // else what the mode set (SetStatus), 0 by default.
  int Run(HINSTANCE instance, const FrameRequest& request, FrameMode& mode);

  // Destroys the window: the loop ends.
  void End();
  void SetStatus(int status) { status_ = status; }
  HWND Window() const { return window_; }
  HINSTANCE Instance() const { return instance_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool Make(const FrameRequest& request);
  void Loop(FrameMode& mode);

  HINSTANCE instance_ = nullptr;
  FrameMode* mode_ = nullptr;
  FrameTarget target_ = FrameTarget::Owned;
  HWND host_ = nullptr;
  HWND window_ = nullptr;
  int status_ = 0;
};
