// What a backend of the ui layer provides: user input, the drawing of the
// windows the layer keeps, file dialogs, message boxes, the display's answers
// and other programs' windows. One file per backend; the choice is made once,
// at start (ui/select.h).
#pragma once

#include <string>

#include "ui/model.h"

namespace ui::detail {

// What changed in a window; Activated: it became the active window, which
// has the keyboard.
enum class Change {
  Text, Style, Geometry, Check, Image, Font, Progress, Visibility, Enabled, FocusMoved, Order, Activated, Selection,
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // Called when the queue is empty and no window needs painting: waits until
  // the user does something (the backend posts it into the queue) and
  // returns true, or returns false when no input can come any more.
  virtual bool WaitForInput() = 0;
  // A message was posted; a backend that blocks in its own loop wakes up.
  virtual void Posted() {}
  // A peek at the queue: a backend takes the user's doings in without waiting.
  virtual void Poll() {}

  virtual void Created(Window&) {}
  virtual void Changed(Window&, Change) {}
  virtual void Destroyed(Window&) {}

  virtual int FileDialog(bool save, OPENFILENAME* ofn) = 0;
  virtual int MessageBox(HWND owner, const char* text, const char* caption) = 0;

  // Whether somebody can answer the program's windows.
  virtual bool HasUser() const { return true; }
  // Runs without a user: message dialogs are written out and return at once.
  virtual bool MessageDialogsOnConsole() const { return false; }
  virtual void ConsoleMessage(const char* title, const char* text) { (void)title, (void)text; }

  // Where the mouse pointer is, in screen pixels; false when the backend
  // does not know (the layer then takes the point of the last click).
  virtual bool PointerPosition(POINT* at) {
    (void)at;
    return false;
  }

  virtual int ColorDepth() { return 24; }
  virtual int DesktopWidth() { return 1024; }
  virtual int DesktopHeight() { return 768; }

  // The help viewer: a topic in a window, a popup at the pointer, closing.
  virtual void ShowHelpTopic(HWND owner, int context, const std::string& title, const std::string& text) {
    (void)owner, (void)context, (void)title, (void)text;
  }
  virtual void ShowHelpPopup(HWND owner, int context, const std::string& text, POINT at) {
    (void)owner, (void)context, (void)text, (void)at;
  }
  virtual void CloseHelpViewer() {}

  // Other programs' top-level windows, refreshed into the window table
  // before an enumeration; a command sent to one becomes a close request.
  virtual void RefreshForeignWindows() {}
  virtual void CloseForeignWindow(Window&) {}
  virtual void ActivateForeignWindow(Window&) {}
};

Backend& CurrentBackend();
void UseBackend(Backend* backend);

}  // namespace ui::detail
