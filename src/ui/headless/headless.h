// The headless backend: no display. Tests drive it with a scripted user that
// acts whenever the program waits for input, and read back what the program
// showed. Without a script (automatic builds where no display exists) a
// message dialog is written to stderr as "lumivert: TITLE: TEXT" and returns
// at once, and a progress bar becomes a progress line on stderr when that is
// a terminal: "lumivert: " and the bar's text, then the percentage.
//
// A script that runs out while the program waits for input, or an action that
// cannot be done (no such control, a file dialog the script did not expect),
// is a failure: the run unwinds as if the user had quit, and Failed() and
// FailureReport() tell what the program showed at that moment. It never hangs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace ui::headless {

// Starts afresh: no windows, no messages, no script, no results, console
// behaviour off (a scripted run).
void Reset();
// Without a user: message dialogs and boxes go to stderr and return at once.
void UseConsole(bool console);
bool InConsole();

// ---------------------------------------------------------------------------
// The scripted user, in the order of the calls. "The active dialog" is the
// top visible dialog when the action runs.

void Click(int id);
void ClickIn(int template_id, int id);  // a control of a dialog below the top one
void ClickAt(int x, int y);             // client coordinates of the active dialog
void Type(int id, const std::string& text);          // focus the edit and type over it
void TypeAndLeave(int id, const std::string& text);  // ... then Tab to the next control
void Key(WPARAM vk, bool shifted = false);  // VK_ESCAPE, VK_RETURN, VK_TAB, VK_F1; with Shift held
void Close();                        // the close box
void SystemCommand(WPARAM command);  // a system-menu item
void HelpClick(int x, int y);        // the context-help pointer, clicked at a client point
void Activate(int template_id);      // a click on that dialog's frame
void PickFile(const std::string& path);  // answers the next file dialog
void CancelFileDialog();
void AnswerMessageBox();
// Drops text (a URI list, as a file manager's drag offers) on a control,
// or at a client point of the active dialog.
void Drop(int id, const std::string& text);
void DropAt(int x, int y, const std::string& text);
void Then(std::function<void()> check);  // runs when reached

// ---------------------------------------------------------------------------
// What the program showed.

bool Failed();
std::string FailureReport();

struct ControlState {
  int Id = 0;
  std::string Class;
  std::string Text;
  bool Enabled = false;
  bool Visible = false;
  int Check = 0;
  int SelectionStart = 0, SelectionEnd = 0;  // an edit's selected text
  RECT Rect;  // client coordinates of the dialog
  int ImageId = 0;
  uint32_t Style = 0;
};

struct DialogState {
  bool Found = false;
  HWND Handle = 0;
  int TemplateId = 0;
  std::string Title;
  RECT Rect;  // screen
  int FocusId = 0;
  std::vector<ControlState> Controls;
  std::vector<std::string> SystemMenu;
  const ControlState* Control(int id) const;
  std::string Describe() const;
};

DialogState ActiveDialog();
DialogState DialogWithTemplate(int template_id);

// Every message dialog and message box, as "TITLE: TEXT", in order.
const std::vector<std::string>& Messages();

struct FileDialogCall {
  bool Save = false;
  std::string Title;
  std::vector<std::string> Filter;  // name, pattern, name, pattern ...
  std::string InitialDir;
  std::string FileName;  // the name the dialog opened with
  uint32_t Flags = 0;
  uint32_t FilterIndex = 0;
  HWND Owner = 0;
};
const std::vector<FileDialogCall>& FileDialogs();

// What the help viewer was asked to show, in order: "topic N: TITLE",
// "popup N: TEXT", "quit".
const std::vector<std::string>& HelpShown();

// Other programs' top-level windows, for the program's window enumerations.
void AddForeignWindow(const std::string& title, const std::string& class_name, bool visible = true,
                      bool minimized = false, bool topmost = false);
// Titles of the foreign windows that were sent a command (a close request).
const std::vector<std::string>& ClosedForeignWindows();
// Runs when a foreign window is sent a command (tests: something that
// happens on the machine at that moment of the program's work).
void OnForeignCommand(std::function<void(const std::string& title)> what);

void SetColorDepth(int bits);
void SetDesktopSize(int width, int height);

}  // namespace ui::headless
