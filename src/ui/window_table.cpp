// Windows: the table, classes, creation, properties, geometry, Z order.
#include <algorithm>
#include <cstring>
#include <map>

#include "ui/backend.h"
#include "ui/model.h"
#include "ui/resources.h"

namespace ui::detail {

// Focus and Foreground hold handles, not pointers, with 0 for none. Functions here turn a handle
// into its table entry through Find, change the entry, then tell the backend. Some also send
// messages, and a handler may create, destroy or refocus windows before the call returns, so what
// was looked up before a message is looked up again after it. DestroyTree clears both variables
// when their window goes.
HWND Focus;
HWND Foreground;

namespace {

// Each window has its own heap block, so Window pointers and references stay good while the vector
// grows. A destroyed window keeps its slot with Alive false, so its handle is not given out again
// until ResetTable.
std::vector<std::unique_ptr<Window>> Table;  // handle h lives at Table[h - 1]
// Keyed by the lower-case class name, which makes the lookup ignore case.
std::map<std::string, WNDCLASSEX> Classes;
// The next Z-order stamp; a higher stamp lies nearer the front.
uint64_t NextStamp = 1;
// As an index this is 2147418112, far beyond the table, so Find does not know it and GetWindow has
// to test for it first.
constexpr HWND Desktop = 0x7FFF0000;

// Only A to Z are changed, whatever the locale; null becomes an empty string.
std::string Lower(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

}  // namespace

// Handles count from 1: with three entries, 3 reads Table[2], while 0, negative numbers and 4 give
// nullptr. A destroyed window gives nullptr too, so callers need only this one test.
Window* Find(HWND handle) {
  if (handle <= 0 || static_cast<size_t>(handle) > Table.size()) return nullptr;
  Window* w = Table[static_cast<size_t>(handle) - 1].get();
  return w->Alive ? w : nullptr;
}

// The handle is the table size after the push, so the first window gets 1 and Find's "minus one"
// leads back to it.
Window& Make(Kind kind) {
  Table.push_back(std::make_unique<Window>());
  Window& w = *Table.back();
  w.Handle = static_cast<HWND>(Table.size());
  w.WindowKind = kind;
  return w;
}

// Gives a snapshot of handles in creation order. A caller that destroys windows while walking it
// must pass each handle to Find again.
std::vector<HWND> AllWindows() {
  std::vector<HWND> all;
  for (auto& w : Table) {
    if (w->Alive) all.push_back(w->Handle);
  }
  return all;
}

// Frees the entries without telling the backend or sending messages. Numbering starts again at 1,
// so a handle kept from before may name a new window.
void ResetTable() {
  Table.clear();
  Classes.clear();
  Focus = 0;
  Foreground = 0;
  NextStamp = 1;
}

// An owned window counts as top level: CreateWindowEx stores its owner in Owner and leaves Parent
// at 0.
bool IsTopLevel(const Window& w) { return w.Parent == 0; }

// Looks at the kind alone; whether the window is visible or enabled is left to the caller.
bool IsFocusable(const Window& w) {
  switch (w.WindowKind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::Radio:
    case Kind::Edit:
      return true;
    default:
      return false;
  }
}

bool IsTransparent(const Window& w) {
  return w.WindowKind == Kind::Static || w.WindowKind == Kind::Picture || w.WindowKind == Kind::Icon;
}

// Climbs through Parent and stops at the top-level window, without going on to its Owner. A
// top-level window gives itself; an unknown handle gives 0.
HWND DialogOf(HWND handle) {
  Window* w = Find(handle);
  while (w != nullptr && w->Parent != 0) w = Find(w->Parent);
  return w ? w->Handle : 0;
}

// Fixed frame sizes: a caption bar of 19 pixels over a 3-pixel frame, a
// 3-pixel dialog frame, or a 1-pixel border.
int FrameInsetLeft(uint32_t style) {
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared. A
  // plain "and" would take a simple border for a caption.
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (style & DS_MODALFRAME)) return 3;
  return (style & WS_BORDER) ? 1 : 0;
}
int FrameInsetRight(uint32_t style) { return FrameInsetLeft(style); }
int FrameInsetBottom(uint32_t style) { return FrameInsetLeft(style); }
int FrameInsetTop(uint32_t style) {
  return FrameInsetLeft(style) + ((style & WS_CAPTION) == WS_CAPTION ? 19 : 0);
}

// Rect is in screen coordinates for children as well, and only top-level windows have their frame
// taken into account. A captioned window at (100, 50) has its client origin at (103, 72): 3 for
// the frame, and 3 + 19 at the top.
POINT ClientOrigin(const Window& w) {
  POINT p{w.Rect.left, w.Rect.top};
  if (IsTopLevel(w)) {
    p.x += FrameInsetLeft(w.Style);
    p.y += FrameInsetTop(w.Style);
  }
  return p;
}

// Only the stamp moves the window; a window with Topmost set still sorts ahead of one without it,
// whatever their stamps.
void Raise(Window& w) {
  w.ZStamp = NextStamp++;
  CurrentBackend().Changed(w, Change::Order);
}

std::vector<HWND> TopLevelsInZOrder() {
  // Comes before the walk, so that the list is built from the refreshed foreign windows and no
  // pointer is held across the refresh.
  CurrentBackend().RefreshForeignWindows();
  std::vector<Window*> tops;
  for (auto& w : Table) {
    if (w->Alive && w->Parent == 0) tops.push_back(w.get());
  }
  // Topmost windows first, then the higher stamp. Stamps 5 and 9 with a topmost 2 give 2, 9, 5.
  // Equal stamps keep their table order.
  std::stable_sort(tops.begin(), tops.end(), [](const Window* a, const Window* b) {
    if (a->Topmost != b->Topmost) return a->Topmost;
    return a->ZStamp > b->ZStamp;
  });
  std::vector<HWND> handles;
  for (Window* w : tops) handles.push_back(w->Handle);
  return handles;
}

// Works from the leaves up and calls Destroyed while the window is still Alive, so the backend can
// still find it. Children lists are not edited here, which keeps the loop over them intact;
// DestroyWindow takes the root out of its parent's list. No window procedure is called.
void DestroyTree(Window& w) {
  for (HWND child : w.Children) {
    if (Window* c = Find(child)) DestroyTree(*c);
  }
  if (Focus == w.Handle) Focus = 0;
  if (Foreground == w.Handle) Foreground = 0;
  CurrentBackend().Destroyed(w);
  w.Alive = false;
}

}  // namespace ui::detail

namespace ui {

using namespace detail;

// A second registration under the same name replaces the first. The built-in names are compared
// first in CreateWindowEx, so a class registered as "Button" is stored but not used there.
int RegisterClassEx(const WNDCLASSEX* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr) return 0;
  Classes[Lower(wc->lpszClassName)] = *wc;
  return 1;
}

// Picks the kind from the class name and style, checks the parent, and only then calls Make, so an
// unknown class or a dead parent returns 0 without using up a handle. The backend learns of the
// window before its procedure gets WM_CREATE.
HWND CreateWindowEx(uint32_t ex_style, const char* class_name, const char* title, uint32_t style,
                    int x, int y, int width, int height, HWND parent, intptr_t menu_or_id,
                    void* /*instance*/, void* /*param*/) {
  std::string cls = Lower(class_name);
  Kind kind;
  WNDPROC proc = nullptr;
  if (cls == "button") {
    // The button type is a number within the masked bits, not a set of flags, so it is compared as
    // a whole. Types other than the two tested become plain buttons.
    uint32_t type = style & BS_TYPEMASK;
    kind = type == BS_AUTOCHECKBOX ? Kind::CheckBox : type == BS_AUTORADIOBUTTON ? Kind::Radio : Kind::Button;
  } else if (cls == "edit") {
    kind = Kind::Edit;
  } else if (cls == "static") {
    uint32_t type = style & SS_TYPEMASK;
    kind = type == SS_BITMAP ? Kind::Picture : type == SS_ICON ? Kind::Icon : Kind::Static;
  } else if (cls == "msctls_progress32") {
    kind = Kind::Progress;
  } else if (cls == "#32770") {
    kind = Kind::Dialog;
  } else {
    auto found = Classes.find(cls);
    if (found == Classes.end()) return 0;
    kind = Kind::Generic;
    proc = found->second.lpfnWndProc;
  }
  Window* parent_window = nullptr;
  if (parent != 0) {
    parent_window = Find(parent);
    if (parent_window == nullptr) return 0;
  }
  // Both conditions are needed. A parent given without WS_CHILD becomes the Owner of a top-level
  // window, and WS_CHILD without a parent also makes a top-level window.
  bool child = (style & WS_CHILD) != 0 && parent_window != nullptr;

  Window& w = Make(kind);
  w.ClassName = class_name;
  w.Text = title ? title : "";
  w.Style = style;
  w.ExStyle = ex_style;
  w.WindowProc = proc;
  if (child) {
    w.Parent = parent;
    w.Id = static_cast<int>(menu_or_id);
    // A child's position is given relative to the parent's client area but stored in screen
    // coordinates. With the parent's client origin at (103, 72), a child at (10, 20) is stored at
    // (113, 92).
    POINT origin = ClientOrigin(*parent_window);
    w.Rect = RECT{origin.x + x, origin.y + y, origin.x + x + width, origin.y + y + height};
    parent_window->Children.push_back(w.Handle);
  } else {
    w.Owner = parent;
    // Default position and size for windows that do not give one.
    if (x == static_cast<int>(0x80000000)) x = 0, y = 0;
    // The width alone decides for both sizes: a default width gives 300 x 200 even if a height was
    // passed. In the same way x decides for y.
    if (width == static_cast<int>(0x80000000)) width = 300, height = 200;
    w.Rect = RECT{x, y, x + width, y + height};
    // Gives a new top-level window the highest stamp, so it starts in front of its equals.
    // Children get no stamp; their order is that of the parent's Children list.
    Raise(w);
  }
  CurrentBackend().Created(w);
  if ((style & WS_VISIBLE) && IsTopLevel(w)) w.NeedsPaint = true;
  if (proc != nullptr) {
    // The procedure may destroy the window during WM_CREATE; the saved handle is then no longer
    // found and the caller gets 0. The procedure's own result is ignored.
    HWND handle = w.Handle;
    proc(handle, WM_CREATE, 0, 0);
    if (!Find(handle)) return 0;
    return handle;
  }
  return w.Handle;
}

// Sends WM_DESTROY to the window's own procedure while the window and its children still exist,
// then ends the tree. Foreign windows are refused with 0.
int DestroyWindow(HWND window) {
  Window* w = Find(window);
  if (w == nullptr || w->WindowKind == Kind::Foreign) return 0;
  HWND parent = w->Parent;
  WNDPROC proc = w->WindowProc;
  if (proc != nullptr) proc(window, WM_DESTROY, 0, 0);
  // The handler may already have ended the window, for example by destroying its parent; that
  // counts as success.
  w = Find(window);
  if (w == nullptr) return 1;
  DestroyTree(*w);
  if (Window* p = Find(parent)) {
    p->Children.erase(std::remove(p->Children.begin(), p->Children.end(), window), p->Children.end());
  }
  return 1;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM /*lparam*/) {
  // The close command goes out as a WM_CLOSE message instead of destroying at once, so the window
  // can still treat WM_CLOSE in its own way.
  if (message == WM_SYSCOMMAND && wparam == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

int IsWindow(HWND window) { return Find(window) != nullptr; }

int IsWindowVisible(HWND window) {
  // A window is visible only if it and its ancestors up to the top level all have WS_VISIBLE. A
  // button with the bit set inside a hidden dialog gives 0.
  for (Window* w = Find(window); w != nullptr; w = Find(w->Parent)) {
    if (!(w->Style & WS_VISIBLE)) return 0;
    if (w->Parent == 0) return 1;
  }
  return 0;
}

// Tests the window's own bit only; a disabled parent does not count.
int IsWindowEnabled(HWND window) {
  Window* w = Find(window);
  return w != nullptr && !(w->Style & WS_DISABLED);
}

int IsIconic(HWND window) {
  Window* w = Find(window);
  return w != nullptr && (w->Minimized || (w->Style & WS_MINIMIZE));
}

// Returns the earlier state, not success: 1 if the window was visible. Any command but SW_HIDE
// shows it, and raising and repainting happen only on the step from hidden to visible.
int ShowWindow(HWND window, int command) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  bool was = (w->Style & WS_VISIBLE) != 0;
  if (command == SW_HIDE) {
    w->Style &= ~WS_VISIBLE;
  } else {
    w->Style |= WS_VISIBLE;
    if (!was) {
      w->NeedsPaint = true;
      if (IsTopLevel(*w)) Raise(*w);
    }
  }
  CurrentBackend().Changed(*w, Change::Visibility);
  return was;
}

// Returns 1 if the window was disabled before the call, so 0 can mean "was enabled" as well as "no
// such window".
int EnableWindow(HWND window, int enable) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  bool was_disabled = (w->Style & WS_DISABLED) != 0;
  if (enable) {
    w->Style &= ~WS_DISABLED;
  } else {
    w->Style |= WS_DISABLED;
  }
  CurrentBackend().Changed(*w, Change::Enabled);
  return was_disabled;
}

int SetWindowText(HWND window, const char* text) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  std::string value = text ? text : "";
  if (w->WindowKind == Kind::Foreign) return 0;
  bool changed = w->Text != value;
  w->Text = value;
  if (changed) w->SelectionStart = w->SelectionEnd = 0;  // a new text has nothing selected
  CurrentBackend().Changed(*w, Change::Text);
  // EN_CHANGE goes out only when the text really differs. A handler that writes the same text back
  // therefore does not set off another notice.
  if (changed && w->WindowKind == Kind::Edit) {
    SendMessage(w->Parent, WM_COMMAND, MakeWParam(static_cast<unsigned>(w->Id), EN_CHANGE), w->Handle);
  }
  return 1;
}

int GetWindowText(HWND window, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  Window* w = Find(window);
  if (w == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  // One byte is kept for the terminator: "Settings" with a size of 5 gives "Sett" and returns 4.
  int n = static_cast<int>(std::min(w->Text.size(), static_cast<size_t>(size - 1)));
  std::memcpy(buffer, w->Text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

// Gives the name as it was spelled at creation, not the lower-case key; an unknown window gives an
// empty string and 0.
int GetClassName(HWND window, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  Window* w = Find(window);
  std::string name = w ? w->ClassName : "";
  int n = static_cast<int>(std::min(name.size(), static_cast<size_t>(size - 1)));
  std::memcpy(buffer, name.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

intptr_t GetWindowLong(HWND window, int index) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<intptr_t>(w->Style);
    case GWL_EXSTYLE:
      // Topmost is kept as a field of its own, so its bit is added on reading.
      return static_cast<intptr_t>(w->ExStyle | (w->Topmost ? WS_EX_TOPMOST : 0));
    case GWL_ID:
      return w->Id;
    default:
      return 0;
  }
}

// Searches direct children only, in creation order; the first match wins if an id is used twice.
HWND GetDlgItem(HWND dialog, int id) {
  Window* d = Find(dialog);
  if (d == nullptr) return 0;
  for (HWND child : d->Children) {
    Window* c = Find(child);
    if (c != nullptr && c->Id == id) return child;
  }
  return 0;
}

int GetDlgCtrlID(HWND window) {
  Window* w = Find(window);
  return w ? w->Id : 0;
}

HWND GetParent(HWND window) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  return w->Parent ? w->Parent : w->Owner;
}

// Moves the focus in a fixed order: store it, send EN_KILLFOCUS for the old edit, then tell the
// backend and send EN_SETFOCUS for the new one. Handle 0 clears the focus; an unknown handle
// returns 0 and changes nothing.
HWND SetFocus(HWND window) {
  HWND old = Focus;
  if (window == old) return old;
  Window* target = Find(window);
  if (window != 0 && target == nullptr) return 0;
  // The new focus holds from here on, also for whatever the notice below
  // does (a message dialog it opens takes the focus from the new window, not
  // again from the edit).
  Focus = window;
  if (target != nullptr) {
    if (Window* d = Find(DialogOf(window))) d->LastFocus = window;
  }
  // The edit that lost the focus reports it to its dialog.
  if (Window* o = Find(old)) {
    if (o->WindowKind == Kind::Edit && Find(o->Parent)) {
      SendMessage(o->Parent, WM_COMMAND, MakeWParam(static_cast<unsigned>(o->Id), EN_KILLFOCUS), old);
    }
  }
  if (Focus != window) return old;  // a handler moved the focus meanwhile: that holds
  // The notice may have changed the table, hence the new lookup. With window 0 the target stays
  // null and nothing is reported as gaining the focus.
  target = Find(window);
  if (target != nullptr) {
    CurrentBackend().Changed(*target, Change::FocusMoved);
    if (target->WindowKind == Kind::Edit) {
      SendMessage(target->Parent, WM_COMMAND, MakeWParam(static_cast<unsigned>(target->Id), EN_SETFOCUS), window);
    }
  }
  return old;
}

HWND GetFocus() { return Find(Focus) ? Focus : 0; }

// A child's handle activates its top-level window. A foreign window is handed to the backend and
// recorded, with no Raise and no WM_ACTIVATE.
int SetForegroundWindow(HWND window) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  if (w->WindowKind == Kind::Foreign) {
    CurrentBackend().ActivateForeignWindow(*w);
    Foreground = window;
    return 1;
  }
  Window* top = Find(DialogOf(window));
  if (top == nullptr) return 0;
  // Must be read before Foreground is set, or old and new would be the same and no WM_ACTIVATE
  // would go out.
  HWND old = GetForegroundWindow();
  HWND now = top->Handle;
  Foreground = now;
  Raise(*top);
  CurrentBackend().Changed(*top, Change::Activated);
  if (old != now) {
    // Activation is told to both windows, as the system does.
    if (old != 0) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, now);
    // The handler of the first message may have destroyed this window.
    if (Find(now)) SendMessage(now, WM_ACTIVATE, WA_ACTIVE, old);
  }
  return 1;
}

HWND GetForegroundWindow() { return Find(Foreground) ? Foreground : 0; }

int GetWindowRect(HWND window, RECT* rect) {
  Window* w = Find(window);
  if (w == nullptr || rect == nullptr) return 0;
  *rect = w->Rect;
  return 1;
}

// The result starts at 0, 0 and is not below zero in size. A captioned window of 300 x 200 gives
// 294 x 175: 3 + 3 off the width, 22 + 3 off the height.
int GetClientRect(HWND window, RECT* rect) {
  Window* w = Find(window);
  if (w == nullptr || rect == nullptr) return 0;
  int width = w->Rect.right - w->Rect.left;
  int height = w->Rect.bottom - w->Rect.top;
  if (IsTopLevel(*w)) {
    width -= FrameInsetLeft(w->Style) + FrameInsetRight(w->Style);
    height -= FrameInsetTop(w->Style) + FrameInsetBottom(w->Style);
  }
  *rect = RECT{0, 0, std::max(0, width), std::max(0, height)};
  return 1;
}

int MoveWindow(HWND window, int x, int y, int width, int height, int repaint) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  RECT old = w->Rect;
  if (IsTopLevel(*w)) {
    w->Rect = RECT{x, y, x + width, y + height};
  } else {
    // Relies on a live child having a live parent, which DestroyTree keeps by ending children
    // before their parent.
    POINT origin = ClientOrigin(*Find(w->Parent));
    w->Rect = RECT{origin.x + x, origin.y + y, origin.x + x + width, origin.y + y + height};
  }
  // Children move with their window.
  int dx = w->Rect.left - old.left;
  int dy = w->Rect.top - old.top;
  if (dx != 0 || dy != 0) {
    // Descendants hold screen coordinates, so the whole tree is shifted by the same distance, here
    // with a stack instead of recursion. Changing only the size gives a distance of 0 and leaves
    // them alone.
    std::vector<HWND> stack(w->Children.begin(), w->Children.end());
    while (!stack.empty()) {
      Window* c = Find(stack.back());
      stack.pop_back();
      if (c == nullptr) continue;
      c->Rect.left += dx;
      c->Rect.right += dx;
      c->Rect.top += dy;
      c->Rect.bottom += dy;
      stack.insert(stack.end(), c->Children.begin(), c->Children.end());
    }
  }
  if (repaint) {
    Window* top = Find(DialogOf(window));
    if (top != nullptr && (top->Style & WS_VISIBLE)) top->NeedsPaint = true;
  }
  CurrentBackend().Changed(*w, Change::Geometry);
  return 1;
}

// The reverse of GetClientRect: {0, 0, 294, 175} with a caption becomes {-3, -22, 297, 178}, which
// is 300 x 200.
int AdjustWindowRect(RECT* rect, uint32_t style, int /*menu*/) {
  if (rect == nullptr) return 0;
  rect->left -= FrameInsetLeft(style);
  rect->top -= FrameInsetTop(style);
  rect->right += FrameInsetRight(style);
  rect->bottom += FrameInsetBottom(style);
  return 1;
}

int ScreenToClient(HWND window, POINT* point) {
  Window* w = Find(window);
  if (w == nullptr || point == nullptr) return 0;
  POINT origin = ClientOrigin(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return 1;
}

int ClientToScreen(HWND window, POINT* point) {
  Window* w = Find(window);
  if (w == nullptr || point == nullptr) return 0;
  POINT origin = ClientOrigin(*w);
  point->x += origin.x;
  point->y += origin.y;
  return 1;
}

// Painting is marked for the whole top-level window, not for a part. A hidden one is not marked,
// since ShowWindow marks it when it appears.
int InvalidateRect(HWND window, const RECT* /*rect*/, int /*erase*/) {
  Window* top = Find(DialogOf(window));
  if (top == nullptr) return 0;
  if (top->Style & WS_VISIBLE) top->NeedsPaint = true;
  return 1;
}

int MapDialogRect(HWND /*dialog*/, RECT* rect) {
  if (rect == nullptr) return 0;
  auto mul = [](int v, int num, int den) {
    // The product is formed in 64 bits so that it cannot overflow, and halves round away from zero
    // on both sides: 7 horizontal units are 10.5 pixels and give 11, and -7 gives -11.
    int64_t p = static_cast<int64_t>(v) * num;
    return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
  };
  // Dialog base units 6 x 13: a horizontal unit is 6/4 pixels, a vertical 13/8.
  rect->left = mul(rect->left, 6, 4);
  rect->right = mul(rect->right, 6, 4);
  rect->top = mul(rect->top, 13, 8);
  rect->bottom = mul(rect->bottom, 13, 8);
  return 1;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return CurrentBackend().DesktopWidth();
    case SM_CYSCREEN:
      return CurrentBackend().DesktopHeight();
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}

HWND GetDesktopWindow() { return Desktop; }

// To list the top-level windows, start with GW_CHILD on the desktop and go on with GW_HWNDNEXT
// until 0. The order is worked out anew in each call, so raising a window in between affects the
// walk.
HWND GetWindow(HWND window, UINT relation) {
  if (window == Desktop) {
    if (relation != GW_CHILD) return 0;
    std::vector<HWND> tops = TopLevelsInZOrder();
    return tops.empty() ? 0 : tops.front();
  }
  Window* w = Find(window);
  if (w == nullptr) return 0;
  if (relation == GW_CHILD) return w->Children.empty() ? 0 : w->Children.front();
  if (relation != GW_HWNDNEXT) return 0;
  if (w->Parent != 0) {
    Window* p = Find(w->Parent);
    auto at = std::find(p->Children.begin(), p->Children.end(), window);
    return (at == p->Children.end() || at + 1 == p->Children.end()) ? 0 : *(at + 1);
  }
  std::vector<HWND> tops = TopLevelsInZOrder();
  auto at = std::find(tops.begin(), tops.end(), window);
  return (at == tops.end() || at + 1 == tops.end()) ? 0 : *(at + 1);
}

HFONT CreateFontIndirect(const LOGFONT* font) { return font ? StoreFont(*font) : 0; }

// A size smaller than LOGFONT returns 0 and writes nothing; there is no partial copy.
int GetObject(HFONT font, int size, LOGFONT* out) {
  const LOGFONT* f = FindFont(font);
  if (f == nullptr || out == nullptr || size < static_cast<int>(sizeof(LOGFONT))) return 0;
  *out = *f;
  return static_cast<int>(sizeof(LOGFONT));
}

// The menu handle is the window handle itself, which is why AppendMenu can pass it to Find.
HMENU GetSystemMenu(HWND window, int /*revert*/) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  w->SystemMenuMade = true;
  return window;  // the window's own menu
}

int AppendMenu(HMENU menu, UINT flags, uintptr_t id, const char* text) {
  Window* w = Find(static_cast<HWND>(menu));
  if (w == nullptr) return 0;
  // A separator is stored with id 0 and an empty text, whatever the caller passed.
  w->SystemMenu.emplace_back(flags & MF_SEPARATOR ? 0 : id, flags & MF_SEPARATOR ? "" : (text ? text : ""));
  CurrentBackend().Changed(*w, Change::Style);
  return 1;
}

namespace {
// Stays 0 until SetNtFamilyForTesting sets it; ResetTable does not put it back.
int NtFamily = 0;
}

int DisplayColorDepth() { return CurrentBackend().ColorDepth(); }
int HasUser() { return CurrentBackend().HasUser() ? 1 : 0; }
int IsNtFamily() { return NtFamily; }
void SetNtFamilyForTesting(int nt) { NtFamily = nt; }

}  // namespace ui
