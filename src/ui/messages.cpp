// The message queue, dispatch, the dialog manager's defaults and the
// behaviour of the built-in controls.
#include <algorithm>
#include <deque>

#include "ui/backend.h"
#include "ui/drop.h"
#include "ui/model.h"
#include "ui/resources.h"

namespace ui::detail {

namespace {

std::deque<MSG> Queue;
POINT LastClick;  // screen pixels
bool QuitPending = false;
int QuitCode = 0;
std::vector<std::string> Typed;

HWND PaintCandidate() {
  for (HWND h : TopLevelsInZOrder()) {
    Window* w = Find(h);
    if (w != nullptr && w->NeedsPaint && (w->Style & WS_VISIBLE) &&
        (w->DialogProc != nullptr || w->WindowProc != nullptr)) {
      return h;
    }
  }
  return 0;
}

bool IsPushButton(const Window& w) { return w.WindowKind == Kind::Button; }
bool StyledDefault(const Window& w) { return IsPushButton(w) && (w.Style & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

// The push button that shows as the default: `id`'s, the others plain, as the
// dialog manager restyles them when the focus moves.
void StyleDefault(Window& dialog, int id) {
  for (HWND child : dialog.Children) {
    Window* c = Find(child);
    if (c == nullptr || !IsPushButton(*c)) continue;
    uint32_t style = (c->Style & ~BS_TYPEMASK) | (c->Id == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (style != c->Style) {
      c->Style = style;
      CurrentBackend().Changed(*c, Change::Style);
    }
  }
}

// After a move of the focus by the keyboard: a push button reached becomes
// the default, else the dialog's default id is again.
void FocusMovedByKey(HWND dialog, HWND to) {
  Window* d = Find(dialog);
  Window* c = Find(to);
  if (d != nullptr) StyleDefault(*d, c != nullptr && IsPushButton(*c) ? c->Id : d->DefaultId);
}

// The first visible child containing a client point, in creation order.
Window* ChildAt(Window& dialog, int x, int y, bool skip_transparent) {
  POINT origin = ClientOrigin(dialog);
  for (HWND child : dialog.Children) {
    Window* c = Find(child);
    if (c == nullptr || !(c->Style & WS_VISIBLE)) continue;
    if (skip_transparent && IsTransparent(*c)) continue;
    int cx = x + origin.x;
    int cy = y + origin.y;
    if (cx >= c->Rect.left && cx < c->Rect.right && cy >= c->Rect.top && cy < c->Rect.bottom) return c;
  }
  return nullptr;
}

// A click makes its window the active one, as a real click does.
void ActivateByClick(HWND dialog) {
  if (GetForegroundWindow() == dialog) return;
  HWND old = GetForegroundWindow();
  Foreground = dialog;
  if (Window* d = Find(dialog)) {
    Raise(*d);
    CurrentBackend().Changed(*d, Change::Activated);
  }
  if (old != 0) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, dialog);
  SendMessage(dialog, WM_ACTIVATE, WA_CLICKACTIVE, old);
}

void ClickControl(HWND control) {
  Window* c = Find(control);
  if (c == nullptr || !IsWindowVisible(control) || !IsWindowEnabled(control)) return;
  ActivateByClick(DialogOf(control));
  c = Find(control);
  if (c == nullptr || !IsWindowEnabled(control)) return;
  if (IsFocusable(*c)) SetFocus(control);
  c = Find(control);
  if (c == nullptr) return;
  switch (c->WindowKind) {
    case Kind::CheckBox:
      c->Check = c->Check ? 0 : 1;
      CurrentBackend().Changed(*c, Change::Check);
      break;
    case Kind::Radio: {
      // An automatic radio button clears the others of its group: the run
      // of sibling radio buttons it belongs to, cut at a WS_GROUP style.
      Window* parent = Find(c->Parent);
      if (parent != nullptr) {
        auto& kids = parent->Children;
        auto at = std::find(kids.begin(), kids.end(), control);
        auto first = at;
        while (first != kids.begin()) {
          Window* p = Find(*first);
          if (p && (p->Style & WS_GROUP)) break;
          Window* prev = Find(*(first - 1));
          if (prev == nullptr || prev->WindowKind != Kind::Radio) break;
          --first;
        }
        for (auto it = first; it != kids.end(); ++it) {
          Window* r = Find(*it);
          if (r == nullptr || r->WindowKind != Kind::Radio) break;
          if (it != first && (r->Style & WS_GROUP)) break;
          int want = *it == control ? 1 : 0;
          if (r->Check != want) {
            r->Check = want;
            CurrentBackend().Changed(*r, Change::Check);
          }
        }
      }
      break;
    }
    case Kind::Edit:
      return;  // a click on an edit only gives it the focus
    default:
      break;
  }
  SendMessage(c->Parent, WM_COMMAND, MakeWParam(static_cast<unsigned>(c->Id), BN_CLICKED), control);
}

void SendHelp(HWND dialog, Window* control, POINT screen) {
  HELPINFO info;
  info.iCtrlId = control ? control->Id : -1;
  info.hItemHandle = control ? control->Handle : dialog;
  info.MousePos = screen;
  SendMessage(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

// Where the pointer is: the backend's answer, else the last click's point.
POINT PointerNow() {
  POINT at;
  return CurrentBackend().PointerPosition(&at) ? at : LastClick;
}

void HandleInput(const MSG& msg) {
  switch (msg.message) {
    case UIM_CLICK:
      if (Window* c = Find(msg.hwnd)) LastClick = POINT{(c->Rect.left + c->Rect.right) / 2, (c->Rect.top + c->Rect.bottom) / 2};
      ClickControl(msg.hwnd);
      break;
    case UIM_CLICKAT: {
      Window* d = Find(msg.hwnd);
      if (d == nullptr) break;
      int x = static_cast<int16_t>(LowWord(static_cast<uintptr_t>(msg.lParam)));
      int y = static_cast<int16_t>(HighWord(static_cast<uintptr_t>(msg.lParam)));
      LastClick = POINT{x, y};
      ClientToScreen(msg.hwnd, &LastClick);
      Window* hit = ChildAt(*d, x, y, true);
      if (hit != nullptr) {
        ClickControl(hit->Handle);
      } else {
        ActivateByClick(msg.hwnd);
        SendMessage(msg.hwnd, WM_LBUTTONDOWN, 0, msg.lParam);
        SendMessage(msg.hwnd, WM_LBUTTONUP, 0, msg.lParam);
      }
      break;
    }
    case UIM_TYPE: {
      Window* e = Find(msg.hwnd);
      if (e == nullptr || !IsWindowEnabled(msg.hwnd) || !IsWindowVisible(msg.hwnd)) break;
      ActivateByClick(DialogOf(msg.hwnd));
      SetFocus(msg.hwnd);
      if (Find(msg.hwnd) && !(e->Style & ES_READONLY)) SetWindowText(msg.hwnd, TypedText(msg.wParam).c_str());
      break;
    }
    case UIM_LEAVE:
      HandleDialogKey(DialogOf(msg.hwnd), VK_TAB, false);
      break;
    case UIM_DROP: {
      int x = static_cast<int16_t>(LowWord(static_cast<uintptr_t>(msg.lParam)));
      int y = static_cast<int16_t>(HighWord(static_cast<uintptr_t>(msg.lParam)));
      HWND field = DropTarget(msg.hwnd, x, y);
      if (field == 0) break;
      HWND dialog = DialogOf(field);
      Drop drop = ReadDrop(TypedText(msg.wParam), ThisHost());
      if (drop.What == Drop::Elsewhere) {
        ActivateByClick(dialog);
        std::string text = drop.Uri + "\nis not a file on this computer, so it cannot be used from there.\n"
                           "Copy it to this computer first, then drop the copy here or choose it with the browse button.";
        MessageBox(dialog, text.c_str(), "Lumivert", 0);
        break;
      }
      if (drop.What != Drop::File) break;
      // As the path typed into the field and the field left: the page takes
      // it as it takes typing; the focus stays in the field.
      ActivateByClick(dialog);
      SetFocus(field);
      if (Find(field) == nullptr) break;
      SetWindowText(field, drop.Path.c_str());
      CommitFocusedEdit(dialog);
      break;
    }
    case UIM_HELPCLICK: {
      Window* d = Find(msg.hwnd);
      if (d == nullptr) break;
      int x = static_cast<int16_t>(LowWord(static_cast<uintptr_t>(msg.lParam)));
      int y = static_cast<int16_t>(HighWord(static_cast<uintptr_t>(msg.lParam)));
      POINT screen{x, y};
      ClientToScreen(msg.hwnd, &screen);
      LastClick = screen;
      // Labels and pictures have no help of their own: the point counts.
      SendHelp(msg.hwnd, ChildAt(*d, x, y, true), screen);
      break;
    }
    default:
      break;
  }
}

LRESULT ControlMessage(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case BM_GETCHECK:
      return w.Check;
    case BM_SETCHECK:
      if (w.Check != static_cast<int>(wparam)) {
        w.Check = static_cast<int>(wparam);
        CurrentBackend().Changed(w, Change::Check);
      }
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = w.Image;
      w.Image = static_cast<HANDLE>(lparam);
      CurrentBackend().Changed(w, Change::Image);
      return old;
    }
    case EM_SETSEL: {
      if (w.WindowKind != Kind::Edit) return 0;
      int length = static_cast<int>(w.Text.size());
      auto clamp = [length](intptr_t at) { return at < 0 || at > length ? length : static_cast<int>(at); };
      // A start of -1 takes the selection away (the caret stays where it is).
      int start = static_cast<intptr_t>(wparam) == -1 ? clamp(w.SelectionEnd) : clamp(static_cast<intptr_t>(wparam));
      w.SelectionStart = start;
      w.SelectionEnd = static_cast<intptr_t>(wparam) == -1 ? start : clamp(lparam);
      CurrentBackend().Changed(w, Change::Selection);
      return 0;
    }
    case EM_GETSEL:
      return MakeLParam(static_cast<unsigned>(w.SelectionStart), static_cast<unsigned>(w.SelectionEnd));
    case WM_SETTEXT:
      return SetWindowText(w.Handle, reinterpret_cast<const char*>(lparam));
    case WM_SETFONT:
      w.Font = static_cast<HFONT>(wparam);
      CurrentBackend().Changed(w, Change::Font);
      return 0;
    case WM_GETFONT:
      return w.Font;
    case PBM_SETRANGE: {
      LRESULT old = MakeLParam(static_cast<unsigned>(w.RangeLow), static_cast<unsigned>(w.RangeHigh));
      w.RangeLow = static_cast<int>(LowWord(static_cast<uintptr_t>(lparam)));
      w.RangeHigh = static_cast<int>(HighWord(static_cast<uintptr_t>(lparam)));
      CurrentBackend().Changed(w, Change::Progress);
      return old;
    }
    case PBM_SETRANGE32:
      w.RangeLow = static_cast<int>(wparam);
      w.RangeHigh = static_cast<int>(lparam);
      CurrentBackend().Changed(w, Change::Progress);
      return 0;
    case PBM_SETPOS: {
      int old = w.Position;
      w.Position = static_cast<int>(wparam);
      CurrentBackend().Changed(w, Change::Progress);
      return old;
    }
    default:
      return 0;
  }
}

bool TakesDrop(const Window& w) {
  return w.WindowKind == Kind::Edit && (w.Style & WS_VISIBLE) && !(w.Style & WS_DISABLED) && !(w.Style & ES_READONLY);
}

}  // namespace

HWND DropTarget(HWND window, int x, int y) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  if (w->WindowKind != Kind::Dialog) return TakesDrop(*w) ? window : 0;
  Window* at = ChildAt(*w, x, y, true);
  if (at != nullptr && TakesDrop(*at)) return at->Handle;
  for (HWND child : w->Children) {
    Window* c = Find(child);
    if (c != nullptr && TakesDrop(*c)) return child;
  }
  return 0;
}

std::string& TypedText(size_t index) { return Typed[index]; }

size_t StoreTypedText(const std::string& text) {
  Typed.push_back(text);
  return Typed.size() - 1;
}

void ResetQueue() {
  Queue.clear();
  LastClick = POINT{};
  QuitPending = false;
  QuitCode = 0;
  Typed.clear();
}

bool QueueIsEmpty() { return Queue.empty() && !QuitPending && PaintCandidate() == 0; }

void CommitFocusedEdit(HWND dialog) {
  Window* f = Find(Focus);
  if (f != nullptr && f->WindowKind == Kind::Edit && f->Parent == dialog) {
    SendMessage(dialog, WM_COMMAND, MakeWParam(static_cast<unsigned>(f->Id), EN_KILLFOCUS), f->Handle);
  }
}

void FocusByDialogManager(HWND control) {
  SetFocus(control);
  Window* c = Find(control);
  if (c != nullptr && c->WindowKind == Kind::Edit && Focus == control) SendMessage(control, EM_SETSEL, 0, -1);
}

void HandleDialogKey(HWND dialog, WPARAM key, bool shifted) {
  Window* d = Find(dialog);
  if (d == nullptr) return;
  switch (key) {
    case VK_ESCAPE:
      CommitFocusedEdit(dialog);
      SendMessage(dialog, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), GetDlgItem(dialog, IDCANCEL));
      break;
    case VK_RETURN: {
      CommitFocusedEdit(dialog);
      d = Find(dialog);
      if (d == nullptr) return;
      // As the system's dialog manager: the focused push button when it is
      // styled the default, else the dialog's default id (its template's
      // default push button or DM_SETDEFID's, else IDOK); a disabled one
      // does nothing.
      Window* f = Find(Focus);
      int id = f != nullptr && f->Parent == dialog && StyledDefault(*f) ? f->Id : d->DefaultId;
      HWND button = GetDlgItem(dialog, id);
      if (button != 0 && (!IsWindowEnabled(button) || !IsWindowVisible(button))) return;
      SendMessage(dialog, WM_COMMAND, MakeWParam(static_cast<unsigned>(id), BN_CLICKED), button);
      break;
    }
    case VK_TAB: {
      std::vector<HWND> stops;
      for (HWND child : d->Children) {
        Window* c = Find(child);
        if (c && (c->Style & WS_TABSTOP) && IsWindowVisible(child) && IsWindowEnabled(child)) stops.push_back(child);
      }
      if (stops.empty()) return;
      // Tab to the next stop, Shift+Tab to the one before, around the ends.
      auto at = std::find(stops.begin(), stops.end(), Focus);
      HWND next;
      if (shifted) {
        next = (at == stops.end() || at == stops.begin()) ? stops.back() : *(at - 1);
      } else {
        next = (at == stops.end() || at + 1 == stops.end()) ? stops.front() : *(at + 1);
      }
      FocusByDialogManager(next);
      FocusMovedByKey(dialog, next);
      break;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      // Within the focused control's group (from a control with WS_GROUP up
      // to the next one), to the next or previous control that can take the
      // focus, around the group's end; an automatic radio button reached so
      // is selected, as a click would. An edit keeps the arrows for itself.
      Window* f = Find(Focus);
      if (f == nullptr || f->Parent != dialog || f->WindowKind == Kind::Edit) return;
      auto& kids = d->Children;
      auto at = std::find(kids.begin(), kids.end(), Focus);
      if (at == kids.end()) return;
      auto first = at;
      while (first != kids.begin()) {
        Window* c = Find(*first);
        if (c != nullptr && (c->Style & WS_GROUP)) break;
        --first;
      }
      auto last = at + 1;
      while (last != kids.end()) {
        Window* c = Find(*last);
        if (c != nullptr && (c->Style & WS_GROUP)) break;
        ++last;
      }
      std::vector<HWND> group(first, last);
      bool back = key == VK_LEFT || key == VK_UP;
      size_t index = static_cast<size_t>(at - first);
      for (size_t step = 1; step < group.size(); ++step) {
        size_t i = back ? (index + group.size() - step) % group.size() : (index + step) % group.size();
        Window* c = Find(group[i]);
        if (c == nullptr || !IsFocusable(*c) || !IsWindowVisible(c->Handle) || !IsWindowEnabled(c->Handle)) continue;
        if (c->WindowKind == Kind::Radio) {
          if (c->Check) {
            SetFocus(c->Handle);
          } else {
            ClickControl(c->Handle);
          }
        } else {
          SetFocus(c->Handle);
        }
        FocusMovedByKey(dialog, c->Handle);
        return;
      }
      return;
    }
    case VK_F1: {
      // The help of the focused control, asked with the pointer's position,
      // as the system asks it (the popup appears at the pointer).
      Window* f = Find(Focus);
      if (f != nullptr && DialogOf(Focus) != dialog) f = nullptr;
      SendHelp(dialog, f, PointerNow());
      break;
    }
    default:
      break;
  }
}

LRESULT Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  switch (w->WindowKind) {
    case Kind::Generic:
      return w->WindowProc ? w->WindowProc(window, message, wparam, lparam)
                           : DefWindowProc(window, message, wparam, lparam);
    case Kind::Foreign:
      if (message == WM_COMMAND || message == WM_CLOSE) CurrentBackend().CloseForeignWindow(*w);
      return 0;
    case Kind::Dialog: {
      if (message == WM_GETFONT) return w->Font;
      if (message == WM_SETICON && wparam == ICON_SMALL) {
        w->SmallIcon = static_cast<HANDLE>(lparam);
        CurrentBackend().Changed(*w, Change::Image);
      }
      INT_PTR handled = w->DialogProc ? w->DialogProc(window, message, wparam, lparam) : 0;
      w = Find(window);
      if (w == nullptr || handled) return handled;
      // The dialog manager's defaults.
      if (message == WM_SYSCOMMAND && wparam == SC_CLOSE) {
        CommitFocusedEdit(window);
        SendMessage(window, WM_CLOSE, 0, 0);
      } else if (message == WM_CLOSE) {
        PostMessage(window, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), GetDlgItem(window, IDCANCEL));
      } else if (message == DM_GETDEFID) {
        return MakeLParam(static_cast<unsigned>(w->DefaultId), 0x534B);
      } else if (message == DM_SETDEFID) {
        w->DefaultId = static_cast<int>(wparam);
        StyleDefault(*w, w->DefaultId);
        return 1;
      } else if (message == WM_KEYDOWN) {
        HandleDialogKey(window, wparam, (lparam & KeyShifted) != 0);
      }
      return 0;
    }
    default:
      if (message == WM_KEYDOWN) {
        HandleDialogKey(DialogOf(window), wparam, (lparam & KeyShifted) != 0);
        return 0;
      }
      return ControlMessage(*w, message, wparam, lparam);
  }
}

}  // namespace ui::detail

namespace ui {

using namespace detail;

int PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window != 0 && Find(window) == nullptr) return 0;
  Queue.push_back(MSG{window, message, wparam, lparam});
  CurrentBackend().Posted();
  return 1;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Deliver(window, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) {
  QuitPending = true;
  QuitCode = exit_code;
  CurrentBackend().Posted();
}

int GetMessage(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/) {
  for (;;) {
    if (!Queue.empty()) {
      *msg = Queue.front();
      Queue.pop_front();
      return 1;
    }
    if (QuitPending) {
      QuitPending = false;
      *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(QuitCode), 0};
      return 0;
    }
    if (HWND paint = PaintCandidate()) {
      *msg = MSG{paint, WM_PAINT, 0, 0};
      return 1;
    }
    // Nothing waits: the user's turn. When no input can ever come, the run
    // ends as a quit with a failure code rather than waiting for nothing.
    if (!CurrentBackend().WaitForInput()) {
      if (Queue.empty() && !QuitPending) {
        QuitPending = true;
        QuitCode = 1;
      }
    }
  }
}

int PeekMessage(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/, UINT remove) {
  CurrentBackend().Poll();
  if (!Queue.empty()) {
    *msg = Queue.front();
    if (remove & PM_REMOVE) Queue.pop_front();
    return 1;
  }
  if (HWND paint = PaintCandidate()) {
    // A paint message stays until the window is painted.
    *msg = MSG{paint, WM_PAINT, 0, 0};
    return 1;
  }
  if (QuitPending) {
    *msg = MSG{0, WM_QUIT, static_cast<WPARAM>(QuitCode), 0};
    if (remove & PM_REMOVE) QuitPending = false;
    return 1;
  }
  return 0;
}

int TranslateMessage(const MSG* /*msg*/) { return 0; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message >= UIM_CLICK && msg->message <= UIM_DROP) {
    HandleInput(*msg);
    return 0;
  }
  if (msg->message == WM_PAINT) {
    Window* w = Find(msg->hwnd);
    if (w == nullptr) return 0;
    w->NeedsPaint = false;  // the default painting validates the window
  }
  return Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || dialog == 0) return 0;
  if (DialogOf(msg->hwnd) != dialog) return 0;
  HandleDialogKey(dialog, msg->wParam, (msg->lParam & KeyShifted) != 0);
  return 1;
}

}  // namespace ui
