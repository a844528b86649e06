// Modal dialogs from templates, message boxes and file dialogs.
#include <cstring>

#include "ui/backend.h"
#include "ui/model.h"
#include "ui/resources.h"
#include "ui/templates.h"

namespace ui::detail {

namespace {

// As the system's dialog manager places a template's control: its position
// and its size each converted, so a right edge is the left edge plus the
// width in pixels (converting the right edge as a coordinate can be a pixel
// off).
RECT DialogUnitsToPixels(int x, int y, int width, int height) {
  RECT r{x, y, width, height};
  MapDialogRect(0, &r);
  return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

Kind ControlKind(const ControlTemplate& c) {
  if (c.Kind == "pushbutton" || c.Kind == "defpushbutton") return Kind::Button;
  if (c.Kind == "checkbox") return Kind::CheckBox;
  if (c.Kind == "radio") return Kind::Radio;
  if (c.Kind == "edit") return Kind::Edit;
  if (c.Kind == "picture") return Kind::Picture;
  if (c.Kind == "icon") return Kind::Icon;
  if (c.Kind == "progress") return Kind::Progress;
  return Kind::Static;
}

const char* ControlClass(Kind kind) {
  switch (kind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::Radio:
      return "Button";
    case Kind::Edit:
      return "Edit";
    case Kind::Progress:
      return "msctls_progress32";
    default:
      return "Static";
  }
}

HWND CreateFromTemplate(const DialogTemplate& t, HWND owner, DLGPROC proc) {
  Window& d = Make(Kind::Dialog);
  d.ClassName = "#32770";
  d.Text = t.Caption;
  d.Style = (t.Style | WS_POPUP) & ~WS_VISIBLE;
  d.Owner = owner;
  d.DialogProc = proc;
  d.TemplateId = t.Id;
  d.StaysAbove = t.StaysAbove;
  d.MessageText = t.Message;
  d.Font = DialogFont(t.FontPoints, t.FontFace.c_str());
  RECT client = DialogUnitsToPixels(t.X, t.Y, t.Width, t.Height);
  d.Rect = RECT{client.left, client.top,
                client.right + FrameInsetLeft(d.Style) + FrameInsetRight(d.Style),
                client.bottom + FrameInsetTop(d.Style) + FrameInsetBottom(d.Style)};
  Raise(d);
  CurrentBackend().Created(d);
  HWND dialog = d.Handle;
  POINT origin = ClientOrigin(d);
  bool default_found = false;
  for (const ControlTemplate& c : t.Controls) {
    Kind kind = ControlKind(c);
    Window& w = Make(kind);
    w.ClassName = ControlClass(kind);
    w.Text = c.Text;
    w.Style = c.Style;
    w.ExStyle = c.ExStyle;
    w.Parent = dialog;
    w.Id = c.Id;
    RECT r = DialogUnitsToPixels(c.X, c.Y, c.Width, c.Height);
    if (kind == Kind::Picture || kind == Kind::Icon) {
      // Pictures and icons size themselves to their image.
      w.Image = kind == Kind::Picture ? LoadImage(nullptr, c.Resource, IMAGE_BITMAP, 0, 0, 0)
                                      : LoadIcon(nullptr, c.Resource);
      int width = kind == Kind::Icon ? 32 : 0;
      int height = kind == Kind::Icon ? 32 : 0;
      if (kind == Kind::Picture) GetBitmapSize(w.Image, &width, &height);
      r.right = r.left + width;
      r.bottom = r.top + height;
      w.Text = "#" + std::to_string(c.Resource);
    }
    w.Rect = RECT{origin.x + r.left, origin.y + r.top, origin.x + r.right, origin.y + r.bottom};
    w.Font = Find(dialog)->Font;
    // The first default push button of the template is the dialog's default.
    if (kind == Kind::Button && (c.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && !default_found) {
      Find(dialog)->DefaultId = c.Id;
      default_found = true;
    }
    Find(dialog)->Children.push_back(w.Handle);
    CurrentBackend().Created(w);
  }
  return dialog;
}

// The first control with the tab-stop style that is visible and enabled
// itself (the dialog may not be shown yet).
HWND FirstTabStop(const Window& dialog) {
  for (HWND child : dialog.Children) {
    Window* c = Find(child);
    if (c && (c->Style & WS_TABSTOP) && (c->Style & WS_VISIBLE) && !(c->Style & WS_DISABLED)) return child;
  }
  return 0;
}

// After a modal dialog ends, the window below it becomes the active one.
void ActivateTopWindow() {
  for (HWND h : TopLevelsInZOrder()) {
    Window* w = Find(h);
    if (w != nullptr && w->WindowKind == Kind::Dialog && (w->Style & WS_VISIBLE) && !w->Ended) {
      SetForegroundWindow(h);
      if (w->LastFocus != 0 && Find(w->LastFocus)) Focus = w->LastFocus;
      return;
    }
  }
}

}  // namespace

}  // namespace ui::detail

namespace ui {

using namespace detail;

INT_PTR DialogBoxParam(void* /*instance*/, int template_id, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindTemplate(template_id);
  if (t == nullptr) return -1;
  HWND dialog = CreateFromTemplate(*t, owner, proc);
  Window* d = Find(dialog);
  HWND first = FirstTabStop(*d);
  INT_PTR focus_default = proc ? proc(dialog, WM_INITDIALOG, static_cast<WPARAM>(first), param) : 1;
  d = Find(dialog);
  if (d == nullptr) return -1;
  // The procedure may have made controls: the first tab stop is looked for
  // again.
  if (focus_default && (first = FirstTabStop(*d)) != 0) FocusByDialogManager(first);

  if (CurrentBackend().MessageDialogsOnConsole() && !d->MessageText.empty()) {
    // Nobody to answer: the message is written out and the dialog ends.
    CurrentBackend().ConsoleMessage(d->Text.c_str(), d->MessageText.c_str());
    DestroyWindow(dialog);
    return IDOK;
  }

  if ((t->Style & WS_VISIBLE) && !d->Ended) {
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
  }
  INT_PTR result = 0;
  for (;;) {
    d = Find(dialog);
    if (d == nullptr || d->Ended) break;
    // A dialog without the visible style appears once nothing else waits.
    if (!(d->Style & WS_VISIBLE) && QueueIsEmpty()) {
      ShowWindow(dialog, SW_SHOW);
      SetForegroundWindow(dialog);
      continue;
    }
    MSG msg;
    if (!GetMessage(&msg, 0, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  d = Find(dialog);
  if (d != nullptr) {
    if (d->Ended) result = d->Result;
    DestroyWindow(dialog);
  }
  ActivateTopWindow();
  return result;
}

int EndDialog(HWND dialog, INT_PTR result) {
  Window* d = Find(dialog);
  if (d == nullptr || d->WindowKind != Kind::Dialog) return 0;
  d->Ended = true;
  d->Result = result;
  if (d->Style & WS_VISIBLE) {
    d->Style &= ~WS_VISIBLE;
    CurrentBackend().Changed(*d, Change::Visibility);
  }
  // Wakes the dialog's loop, which may be waiting for input.
  PostMessage(dialog, 0, 0, 0);
  return 1;
}

int DialogTemplateId(HWND dialog) {
  Window* d = Find(dialog);
  return d ? d->TemplateId : 0;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT /*type*/) {
  return CurrentBackend().MessageBox(owner, text ? text : "", caption);
}

int GetOpenFileName(OPENFILENAME* ofn) { return ofn ? CurrentBackend().FileDialog(false, ofn) : 0; }
int GetSaveFileName(OPENFILENAME* ofn) { return ofn ? CurrentBackend().FileDialog(true, ofn) : 0; }

}  // namespace ui
