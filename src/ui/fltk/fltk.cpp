// The FLTK backend: every window and control the layer keeps, as a real FLTK
// 1.3 window or widget at its pixel position on X11, and the user's doings
// turned into the layer's input in the order the program relies on.
//
// The layer's window table stays the one truth: widgets only show it. A
// click becomes UIM_CLICK for the control (so the edit that loses the focus
// reports it before the click acts), a click on the background UIM_CLICKAT
// with client coordinates, Tab, Enter, Escape and F1 keys for the dialog
// manager, the close box the close request. Shift+F1 and then a click ask for
// the help of what was clicked. A right-click on a page or Alt+Space opens the
// system menu. Other programs' top-level windows come from the window
// manager's client list (EWMH).
//
// The active window has the keyboard: FLTK sends keys to its focused widget
// only while the X focus is in that widget's window, so a dialog the program
// brings to the front is given the X focus too (through the window manager
// where one runs). A help popup ends at the next click or key anywhere in the
// program and when a page or dialog comes or goes. Every window carries the
// program's window class, lumivert / Lumivert.
#include "ui/fltk/fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "core/picture/bitmap.h"
#include "os/desktop/display_scale.h"
#include "ui/fltk/fltk_chooser.h"
#include "ui/model.h"
#include "ui/resources.h"
#include "os/desktop/x11_keyboard.h"

namespace ui::detail {

namespace {

constexpr int FontSize = 11;

// The desktop's scale (display_scale.h). The layer measures everything at
// 1x; the windows, controls, fonts and pictures on the screen are this many
// times larger, and what the user does there is told back at 1x.
double Scale = 1.0;

// A 1x length or position on the screen, and a screen one at 1x.
int Px(int logical) { return static_cast<int>(std::lround(logical * Scale)); }
int Logical(int px) { return static_cast<int>(std::floor(px / Scale)); }
// A font's size on the screen: the largest not past the scale whose text
// is at most the scale times as wide as at 1x (less a margin). A face is hinted narrower at
// small sizes, so the size the scale alone gives would draw texts wider
// than their controls grew.
int FontPx(int size) {
  static std::map<int, int> known;
  auto found = known.find(size);
  if (found != known.end()) return found->second;
  const char* reference = "The quick brown fox jumps over the lazy dog. THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, "
                          "0123456789 (screensaver installer)!";
  fl_font(FL_HELVETICA, size);
  double at_one = fl_width(reference);
  int chosen = size;
  for (int s = static_cast<int>(std::floor(size * Scale)); s > size; --s) {
    fl_font(FL_HELVETICA, s);
    // With a margin: letters hint differently, and a text of other letters
    // than the reference's may grow a little more.
    if (fl_width(reference) <= at_one * Scale * 0.98) {
      chosen = s;
      break;
    }
  }
  known[size] = chosen;
  return chosen;
}
// A 1x rectangle on the screen: its edges scaled, so that controls side by
// side at 1x stay side by side.
void ScaledBox(int x, int y, int w, int h, int* sx, int* sy, int* sw, int* sh) {
  *sx = Px(x);
  *sy = Px(y);
  *sw = std::max(1, Px(x + w) - *sx);
  *sh = std::max(1, Px(y + h) - *sy);
}

// Pictures decoded once per image handle, at the screen's scale (smoothly).
std::map<HANDLE, std::unique_ptr<Fl_RGB_Image>> Pictures;

Fl_RGB_Image* PictureOf(HANDLE handle) {
  if (handle == 0) return nullptr;
  auto found = Pictures.find(handle);
  if (found != Pictures.end()) return found->second.get();
  const Image* image = FindImage(handle);
  if (image == nullptr) return nullptr;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  if (!DecodeBmp(image->Data, image->Size, &w, &h, &rgb)) return nullptr;
  auto* bits = new uchar[rgb.size()];
  std::memcpy(bits, rgb.data(), rgb.size());
  auto* picture = new Fl_RGB_Image(bits, w, h, 3);
  picture->alloc_array = 1;  // the image owns its pixels
  if (Scale != 1.0) {
    Fl_Image::RGB_scaling(FL_RGB_SCALING_BILINEAR);
    auto* scaled = static_cast<Fl_RGB_Image*>(picture->copy(Px(w), Px(h)));
    delete picture;
    picture = scaled;
  }
  Pictures[handle].reset(picture);
  return picture;
}

bool HelpMode = false;

void Post(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) { PostMessage(window, message, wparam, lparam); }

HWND HandleOf(Fl_Widget* widget) { return static_cast<HWND>(reinterpret_cast<intptr_t>(widget->user_data())); }

bool FocusIsEdit() {
  Fl_Widget* focus = Fl::focus();
  Window* w = focus != nullptr ? Find(HandleOf(focus)) : nullptr;
  return w != nullptr && w->WindowKind == Kind::Edit;
}

// --- controls ----------------------------------------------------------------

// A push button, check box or radio button whose state the layer owns: a
// click is told to the layer, which sets the state back here.
template <typename Base>
class LayerButton : public Base {
 public:
  LayerButton(int x, int y, int w, int h) : Base(x, y, w, h) {}

  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE) return 0;
        pressed_ = true;
        this->redraw();
        return 1;
      case FL_DRAG:
        return 1;
      case FL_RELEASE:
        if (!pressed_) return 0;
        pressed_ = false;
        this->redraw();
        if (Fl::event_inside(this)) Post(HandleOf(this), UIM_CLICK);
        return 1;
      case FL_SHORTCUT:
        if (!this->test_shortcut()) return 0;
        Post(HandleOf(this), UIM_CLICK);
        return 1;
      case FL_KEYBOARD:
        // Space presses the button; Alt+Space is the system menu's, and
        // goes on to the window.
        if (Fl::event_key() == ' ' && !Fl::event_state(FL_ALT | FL_CTRL | FL_META)) {
          Post(HandleOf(this), UIM_CLICK);
          return 1;
        }
        return 0;
      case FL_FOCUS:
      case FL_UNFOCUS:
        this->redraw();
        return 1;
      default:
        return Base::handle(event);
    }
  }

  void draw() override {
    // Clipped: the bitmap skin's buttons carry only a mnemonic, their label
    // is painted in the page; such a mnemonic alone is not drawn (at a
    // larger scale the mark leaves room for a piece of it).
    const char* text = this->label();
    bool mnemonic_only = text != nullptr && text[0] == '&' && (text[1] == '\0' || text[2] == '\0');
    Fl_Labeltype labels = this->labeltype();
    if (mnemonic_only) this->labeltype(FL_NO_LABEL);
    fl_push_clip(this->x(), this->y(), this->w(), this->h());
    if (pressed_ && this->type() != FL_TOGGLE_BUTTON) {
      Fl_Boxtype old = this->box();
      this->box(this->down_box() ? this->down_box() : FL_DOWN_BOX);
      Base::draw();
      this->box(old);
    } else {
      Base::draw();
    }
    fl_pop_clip();
    this->labeltype(labels);
  }

 private:
  bool pressed_ = false;
};

using PushButton = LayerButton<Fl_Button>;
using CheckButton = LayerButton<Fl_Check_Button>;
using RadioButton = LayerButton<Fl_Round_Button>;

// An edit: FLTK does the typing; the layer hears of the click (for the focus)
// and keeps the text.
class Edit : public Fl_Input {
 public:
  Edit(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {
    when(FL_WHEN_CHANGED);
    callback(Changed);
  }
  int handle(int event) override {
    if (event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE && GetFocus() != HandleOf(this)) {
      Post(HandleOf(this), UIM_CLICK);
    }
    // A file dropped here is told to the layer, which gives the field its
    // path (FLTK would insert the dropped text where the caret is).
    switch (event) {
      case FL_DND_ENTER:
      case FL_DND_DRAG:
        return DropTarget(HandleOf(this), 0, 0) != 0;
      case FL_DND_LEAVE:
        dropping_ = false;
        return 1;
      case FL_DND_RELEASE:
        dropping_ = DropTarget(HandleOf(this), 0, 0) != 0;
        return dropping_;
      case FL_PASTE:
        if (dropping_) {
          dropping_ = false;
          Post(HandleOf(this), UIM_DROP, StoreTypedText(Fl::event_text() ? Fl::event_text() : ""));
          return 1;
        }
        break;
      default:
        break;
    }
    if (event == FL_KEYBOARD) {
      int key = Fl::event_key();
      if (key == FL_Tab || key == FL_Escape || key == FL_Enter || key == FL_KP_Enter || key == FL_F + 1) return 0;
    }
    return Fl_Input::handle(event);
  }

 private:
  static void Changed(Fl_Widget* w, void*) {
    if (Window* window = Find(HandleOf(w))) window->Text = static_cast<Fl_Input*>(w)->value();
  }
  bool dropping_ = false;
};

// A picture: the image at the widget's top left, as a static bitmap control
// draws it (a label would be inset).
class Picture : public Fl_Box {
 public:
  Picture(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { box(FL_NO_BOX); }
  void draw() override {
    if (image() != nullptr) image()->draw(x(), y(), w(), h(), 0, 0);
  }
};

// A static text: '&' marks its mnemonic, drawn underlined, as on buttons.
// It starts at its left edge, as the templates place it, and is clipped to
// the control (draw_label with a rectangle adds no inset).
class Label : public Fl_Box {
 public:
  Label(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {
    box(FL_NO_BOX);
    set_flag(SHORTCUT_LABEL);
  }
  void draw() override { draw_label(x(), y(), w(), h(), align()); }
};

// Where a control's text is drawn: a static text fills its control, a push
// button's text lies inside its frame, a check box's or radio button's
// beside its mark (FLTK draws the mark labelsize() wide, 2 pixels in from
// the left and 2 before the text).
void TextRoom(const Fl_Widget& widget, Kind kind, int* width, int* height) {
  *width = widget.w();
  *height = widget.h();
  switch (kind) {
    case Kind::Button:
      *width -= Fl::box_dw(widget.box());
      *height -= Fl::box_dh(widget.box());
      break;
    case Kind::CheckBox:
    case Kind::Radio:
      *width -= widget.labelsize() + 2 * (Fl::box_dx(widget.box()) + 2);
      break;
    default:
      break;
  }
}

// The text as drawn: '&' marks a mnemonic, "&&" is a '&'.
std::string ShownText(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// --- dialogs ------------------------------------------------------------------

void ShowSystemMenu(HWND dialog);


class DialogWindow : public Fl_Double_Window {
 public:
  DialogWindow(int x, int y, int w, int h, HWND handle) : Fl_Double_Window(x, y, w, h), handle_(handle) {
    callback(CloseBox);
  }

  // The window becomes the active one: it takes the keyboard now, or once
  // it is on screen.
  void TakeKeyboard() { keyboard_pending_ = !GiveKeyboard(this); }

  void flush() override {
    Fl_Double_Window::flush();
    if (keyboard_pending_) TakeKeyboard();
  }

  int handle(int event) override {
    if (event == FL_PUSH && HelpMode) {
      HelpMode = false;
      cursor(FL_CURSOR_DEFAULT);
      Post(handle_, UIM_HELPCLICK, 0, MakeLParam(static_cast<unsigned>(Logical(Fl::event_x())),
                                                 static_cast<unsigned>(Logical(Fl::event_y()))));
      return 1;
    }
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
      int key = Fl::event_key();
      if (key == FL_Escape) return Key(VK_ESCAPE);
      if (key == FL_Enter || key == FL_KP_Enter) return Key(VK_RETURN);
      if (key == FL_Tab) return Key(VK_TAB, Fl::event_state(FL_SHIFT) ? KeyShifted : 0);
      // The arrows move within a group of controls, as the layer's dialog
      // manager does, not FLTK's focus alone; an edit uses them itself.
      if ((key == FL_Left || key == FL_Up || key == FL_Right || key == FL_Down) &&
          !FocusIsEdit()) {
        return Key(key == FL_Left ? VK_LEFT : key == FL_Up ? VK_UP : key == FL_Right ? VK_RIGHT : VK_DOWN);
      }
      if (key == FL_F + 1) {
        if (Fl::event_state(FL_SHIFT)) {
          HelpMode = true;
          cursor(FL_CURSOR_HELP);
          return 1;
        }
        return Key(VK_F1);
      }
      if (key == ' ' && Fl::event_state(FL_ALT)) {
        ShowSystemMenu(handle_);
        return 1;
      }
    }
    int used = Fl_Double_Window::handle(event);
    // A file dropped on the page, not on a field: the layer gives it to the
    // page's field (DropTarget); a page without one takes no drop.
    if (!used && (event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_RELEASE)) {
      drop_at_ = MakeLParam(static_cast<unsigned>(Logical(Fl::event_x())), static_cast<unsigned>(Logical(Fl::event_y())));
      bool takes = DropTarget(handle_, Logical(Fl::event_x()), Logical(Fl::event_y())) != 0;
      if (event == FL_DND_RELEASE) dropping_ = takes;
      return takes;
    }
    if (event == FL_DND_LEAVE) dropping_ = false;
    if (event == FL_PASTE && dropping_) {
      dropping_ = false;
      Post(handle_, UIM_DROP, StoreTypedText(Fl::event_text() ? Fl::event_text() : ""), drop_at_);
      return 1;
    }
    if (!used && event == FL_PUSH) {
      if (Fl::event_button() == FL_RIGHT_MOUSE) {
        ShowSystemMenu(handle_);
      } else {
        Post(handle_, UIM_CLICKAT, 0, MakeLParam(static_cast<unsigned>(Logical(Fl::event_x())),
                                                 static_cast<unsigned>(Logical(Fl::event_y()))));
      }
      return 1;
    }
    return used;
  }

  HWND Handle() const { return handle_; }

 private:
  bool keyboard_pending_ = false;
  bool dropping_ = false;  // a drop was taken; its text comes as a paste
  LPARAM drop_at_ = 0;     // where, at 1x
  int Key(WPARAM key, LPARAM state = 0) {
    Post(handle_, WM_KEYDOWN, key, state);
    return 1;
  }
  static void CloseBox(Fl_Widget* w, void*) {
    // Escape reaches the window callback too, when nothing took it.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
      Post(static_cast<DialogWindow*>(w)->handle_, WM_KEYDOWN, VK_ESCAPE);
    } else {
      Post(static_cast<DialogWindow*>(w)->handle_, WM_SYSCOMMAND, SC_CLOSE);
    }
  }
  HWND handle_;
};

// What a window manager's frame offers a dialog, from its styles, as the
// system's frame does (the Motif hints that window managers read): a caption
// (to move it), with the system menu its close box and menu, a minimise box
// only with WS_MINIMIZEBOX; never a maximise box or a resizing border.
// FLTK's own hints offer every function but resizing and maximising.
void SetFrameHints(Fl_Window* window, uint32_t style) {
  if (!window->shown() || !(style & WS_CAPTION)) return;
  enum : long { Functions = 1, Decorations = 2 };
  enum : long { FuncMove = 4, FuncMinimize = 8, FuncClose = 32 };
  enum : long { DecorBorder = 2, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32 };
  long hints[5] = {Functions | Decorations, FuncMove, DecorBorder | DecorTitle, 0, 0};
  if (style & WS_SYSMENU) {
    hints[1] |= FuncClose;
    hints[2] |= DecorMenu;
  }
  if (style & WS_MINIMIZEBOX) {
    hints[1] |= FuncMinimize;
    hints[2] |= DecorMinimize;
  }
  Atom motif = AtomOf("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, fl_xid(window), motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(fl_display);
}

void ShowSystemMenu(HWND dialog) {
  Window* d = Find(dialog);
  if (d == nullptr) return;
  std::vector<Fl_Menu_Item> items;
  std::vector<uintptr_t> commands;
  for (auto& item : d->SystemMenu) {
    if (item.first == 0) {
      if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
      continue;
    }
    items.push_back(Fl_Menu_Item{item.second.c_str(), 0, nullptr, nullptr, 0, 0, 0, FontPx(FontSize), 0});
    commands.push_back(item.first);
  }
  if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
  items.push_back(Fl_Menu_Item{"Close", 0, nullptr, nullptr, 0, 0, 0, FontPx(FontSize), 0});
  commands.push_back(SC_CLOSE);
  items.push_back(Fl_Menu_Item{nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0});
  const Fl_Menu_Item* chosen = items.front().popup(Fl::event_x(), Fl::event_y());
  if (chosen == nullptr) return;
  auto index = static_cast<size_t>(chosen - items.data());
  if (index < commands.size()) Post(dialog, WM_SYSCOMMAND, commands[index]);
}

Fl_Widget* WidgetOf(const Window& w) { return static_cast<Fl_Widget*>(w.BackendData); }
DialogWindow* DialogWidget(HWND handle) {
  Window* w = Find(handle);
  return w ? static_cast<DialogWindow*>(w->BackendData) : nullptr;
}

// --- the help viewer ------------------------------------------------------------

class HelpViewer {
 public:
  void Topic(const std::string& title, const std::string& text) {
    if (window_ == nullptr) {
      Fl_Group::current(nullptr);
      window_ = new Fl_Double_Window(Px(460), Px(340));
      buffer_ = new Fl_Text_Buffer();
      display_ = new Fl_Text_Display(Px(8), Px(8), Px(444), Px(324));
      display_->buffer(buffer_);
      display_->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
      display_->textsize(FontPx(FontSize + 1));
      window_->end();
      window_->resizable(display_);
    }
    title_ = title + " - Lumivert Help";
    window_->label(title_.c_str());
    buffer_->text(text.c_str());
    window_->show();
  }

  void Popup(const std::string& text, POINT at) {
    delete popup_;
    Fl_Group::current(nullptr);
    popup_text_ = text;
    int w = Px(300), h = 0;
    fl_font(FL_HELVETICA, FontPx(FontSize));
    fl_measure(popup_text_.c_str(), w, h, 0);
    w = std::max(w + Px(16), Px(120));
    h += Px(16);
    popup_ = new Fl_Window(Px(at.x), Px(at.y + 12), w, h);
    auto* box = new Fl_Box(0, 0, w, h);
    box->box(FL_BORDER_BOX);
    box->color(fl_rgb_color(255, 255, 225));
    box->label(popup_text_.c_str());
    box->labelsize(FontPx(FontSize));
    box->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_WRAP);
    popup_->end();
    popup_->border(0);
    popup_->set_override();  // like a tooltip: no frame, no focus, no task-bar entry
    popup_->set_non_modal();
    popup_->show();
    // FLTK names and classes no such window; this one carries both as well.
    XClassHint hint{const_cast<char*>("lumivert"), const_cast<char*>("Lumivert")};
    XSetClassHint(fl_display, fl_xid(popup_), &hint);
    XStoreName(fl_display, fl_xid(popup_), "Lumivert Help");
  }

  void Close() {
    if (window_ != nullptr) window_->hide();
    ClosePopup();
  }

  void ClosePopup() {
    if (popup_ != nullptr) popup_->hide();
  }
  bool PopupShown() const { return popup_ && popup_->shown(); }
  bool IsPopup(const Fl_Window* window) const { return window != nullptr && window == popup_; }

  bool Shown() const { return (window_ && window_->shown()) || PopupShown(); }

 private:
  Fl_Double_Window* window_ = nullptr;
  Fl_Text_Buffer* buffer_ = nullptr;
  Fl_Text_Display* display_ = nullptr;
  std::string title_;
  Fl_Window* popup_ = nullptr;
  std::string popup_text_;
};

HelpViewer Help;

// --- other programs' windows (EWMH) --------------------------------------------------


std::vector<::Window> ClientStacking() {
  std::vector<::Window> list;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), AtomOf("_NET_CLIENT_LIST_STACKING"), 0, 4096,
                         False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    auto* windows = reinterpret_cast<::Window*>(data);
    list.assign(windows, windows + count);
  }
  if (data) XFree(data);
  return list;
}

std::string TitleOf(::Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(fl_display, w, AtomOf("_NET_WM_NAME"), 0, 256, False, AtomOf("UTF8_STRING"), &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(fl_display, w, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

void StatesOf(::Window w, bool* hidden, bool* above) {
  *hidden = *above = false;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, w, AtomOf("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (atoms[i] == AtomOf("_NET_WM_STATE_HIDDEN")) *hidden = true;
      if (atoms[i] == AtomOf("_NET_WM_STATE_ABOVE")) *above = true;
    }
  }
  if (data) XFree(data);
}

bool OnlyModifier(int key) { return key >= FL_Shift_L && key <= FL_Alt_R; }

// What the user does, in the order done: FLTK handles every X event that
// waits in one go, but a key or click acts on what the layer has made of the
// ones before (a Tab moves the focus only when the layer takes it from its
// queue). So while the layer has messages to handle, the user's later input
// waits here, and is handled again, one at a time, once they are handled
// (as the system's queue gives a program its input in order). Only while the
// layer waits for input: the choosers' and message boxes' own loops take
// theirs at once.
bool InLayerWait = false;
std::deque<XEvent> WaitingInput;

// The keys and clicks by which the user acts on a window.
bool IsUserInput(int event) {
  switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_CLOSE:
      return true;
    default:
      return false;
  }
}

// What reaches a window from the user: keys and clicks, and what is dropped
// on it.
bool TakesInput(int event) {
  return IsUserInput(event) || event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_RELEASE ||
         event == FL_PASTE;
}

// Every event passes here first. A click or key anywhere ends a help popup;
// a key that ended one does nothing else, a click acts as well, except on
// the popup itself.
int Dispatch(int event, Fl_Window* window) {
  if (InLayerWait && IsUserInput(event) && fl_xevent != nullptr && (!QueueIsEmpty() || !WaitingInput.empty())) {
    WaitingInput.push_back(*fl_xevent);
    return 1;
  }
  if (Help.PopupShown() && (event == FL_PUSH || (event == FL_KEYBOARD && !OnlyModifier(Fl::event_key())))) {
    Help.ClosePopup();
    if (event == FL_KEYBOARD || Help.IsPopup(window)) return 1;
  }
  if (event == FL_KEYBOARD && OwnChooserTakesKey()) return 1;
  if (TakesInput(event) && DesktopChooserOpen()) return 1;  // modal: the chooser has the user
  return Fl::handle_(event, window);
}

// --- the backend ---------------------------------------------------------------------

class Fltk final : public Backend {
 public:
  const char* Name() const override { return "fltk"; }

  bool WaitForInput() override {
    for (;;) {
      if (!QueueIsEmpty()) return true;
      if (!WaitingInput.empty()) {
        // The next of the user's doings that waited, now that the layer has
        // handled what came before it.
        XEvent e = WaitingInput.front();
        WaitingInput.pop_front();
        InLayerWait = true;
        fl_handle(e);
        InLayerWait = false;
        continue;
      }
      if (!AnyWindowShown()) return false;  // nothing on screen: no input can come
      InLayerWait = true;
      Fl::wait(1e20);
      InLayerWait = false;
    }
  }

  void Poll() override { Fl::check(); }

  void Created(Window& w) override {
    Fl_Group::current(nullptr);
    if (w.WindowKind == Kind::Dialog) {
      RECT client;
      GetClientRect(w.Handle, &client);
      POINT origin = ClientOrigin(w);
      int sx, sy, sw, sh;
      ScaledBox(origin.x, origin.y, std::max(1, client.right), std::max(1, client.bottom), &sx, &sy, &sw, &sh);
      auto* window = new DialogWindow(sx, sy, sw, sh, w.Handle);
      window->end();
      window->copy_label(w.Text.c_str());
      if (!(w.Style & WS_CAPTION)) window->border(0);
      if (w.StaysAbove) window->set_non_modal();
      window->color(fl_rgb_color(0xEE, 0xF2, 0xF6));
      w.BackendData = window;
      return;
    }
    if (w.Parent == 0) return;  // the hidden main window, other programs' windows
    DialogWindow* parent = DialogWidget(w.Parent);
    if (parent == nullptr) return;
    POINT origin = ClientOrigin(*Find(w.Parent));
    int x, y, width, height;
    ScaledBox(w.Rect.left - origin.x, w.Rect.top - origin.y, std::max(1, w.Rect.right - w.Rect.left),
              std::max(1, w.Rect.bottom - w.Rect.top), &x, &y, &width, &height);
    Fl_Widget* widget = nullptr;
    switch (w.WindowKind) {
      case Kind::Button:
        widget = new PushButton(x, y, width, height);
        break;
      case Kind::CheckBox:
        widget = new CheckButton(x, y, width, height);
        break;
      case Kind::Radio:
        widget = new RadioButton(x, y, width, height);
        break;
      case Kind::Edit: {
        auto* edit = new Edit(x, y, width, height);
        edit->textsize(FontPx(FontSize));
        edit->value(w.Text.c_str());
        if (w.Style & ES_READONLY) edit->readonly(1);
        widget = edit;
        break;
      }
      case Kind::Progress: {
        auto* bar = new Fl_Progress(x, y, width, height);
        bar->selection_color(fl_rgb_color(0x2F, 0x6F, 0xAE));
        widget = bar;
        break;
      }
      case Kind::Picture:
      case Kind::Icon: {
        auto* picture = new Picture(x, y, width, height);
        picture->image(PictureOf(w.Image));
        widget = picture;
        break;
      }
      default: {
        auto* box = new Label(x, y, width, height);
        box->align(FL_ALIGN_INSIDE | FL_ALIGN_CLIP | FL_ALIGN_TOP |
                   ((w.Style & SS_TYPEMASK) == SS_CENTER ? 0 : FL_ALIGN_LEFT));
        widget = box;
        break;
      }
    }
    widget->labelsize(FontPx(FontSize));
    widget->user_data(reinterpret_cast<void*>(static_cast<intptr_t>(w.Handle)));
    // A progress bar's text is for a progress line, not drawn in the bar.
    if (w.WindowKind != Kind::Edit && w.WindowKind != Kind::Picture && w.WindowKind != Kind::Icon &&
        w.WindowKind != Kind::Progress) {
      widget->copy_label(w.Text.c_str());
    }
    if (w.Style & WS_DISABLED) widget->deactivate();
    if (!(w.Style & WS_VISIBLE)) widget->hide();
    parent->add(widget);
    w.BackendData = widget;
  }

  void Changed(Window& w, Change what) override {
    Fl_Widget* widget = WidgetOf(w);
    if (widget == nullptr) return;
    if (w.WindowKind == Kind::Dialog) {
      auto* window = static_cast<DialogWindow*>(widget);
      switch (what) {
        case Change::Text:
          window->copy_label(w.Text.c_str());
          break;
        case Change::Geometry: {
          RECT client;
          GetClientRect(w.Handle, &client);
          POINT origin = ClientOrigin(w);
          int sx, sy, sw, sh;
          ScaledBox(origin.x, origin.y, std::max(1, client.right), std::max(1, client.bottom), &sx, &sy, &sw, &sh);
          window->resize(sx, sy, sw, sh);
          break;
        }
        case Change::Visibility:
          Help.ClosePopup();  // a page or dialog comes or goes
          if (w.Style & WS_VISIBLE) {
            window->show();
            SetFrameHints(window, w.Style);
          } else {
            window->hide();
          }
          break;
        case Change::Activated: {
          Window* focus = Find(GetFocus());
          if (focus != nullptr && DialogOf(focus->Handle) == w.Handle && WidgetOf(*focus) != nullptr &&
              WidgetOf(*focus)->visible() && WidgetOf(*focus)->active()) {
            Fl::focus(WidgetOf(*focus));
          }
          window->TakeKeyboard();
          break;
        }
        case Change::Order:
          if (window->shown() && (w.Style & WS_VISIBLE)) window->show();
          break;
        case Change::Image:
          if (Fl_RGB_Image* icon = PictureOf(w.SmallIcon)) window->icon(icon);
          break;
        default:
          break;
      }
      return;
    }
    switch (what) {
      case Change::Text:
        if (w.WindowKind == Kind::Edit) {
          auto* edit = static_cast<Fl_Input*>(widget);
          if (w.Text != edit->value()) edit->value(w.Text.c_str());
        } else if (w.WindowKind != Kind::Picture && w.WindowKind != Kind::Icon) {
          widget->copy_label(w.Text.c_str());
        }
        break;
      case Change::Check:
        // Every button kind is made as an Fl_Button (PushButton, CheckButton, RadioButton).
        if (w.WindowKind == Kind::Button || w.WindowKind == Kind::CheckBox || w.WindowKind == Kind::Radio) {
          static_cast<Fl_Button*>(widget)->value(w.Check ? 1 : 0);
        }
        break;
      case Change::Enabled:
        if (w.Style & WS_DISABLED) {
          widget->deactivate();
        } else {
          widget->activate();
        }
        break;
      case Change::Visibility:
        if (w.Style & WS_VISIBLE) {
          widget->show();
        } else {
          widget->hide();
        }
        break;
      case Change::Geometry: {
        POINT origin = ClientOrigin(*Find(w.Parent));
        int x, y, width, height;
        ScaledBox(w.Rect.left - origin.x, w.Rect.top - origin.y, std::max(1, w.Rect.right - w.Rect.left),
                  std::max(1, w.Rect.bottom - w.Rect.top), &x, &y, &width, &height);
        widget->resize(x, y, width, height);
        break;
      }
      case Change::Image:
        if (Fl_RGB_Image* picture = PictureOf(w.Image)) {
          widget->image(picture);
          if (w.Style & BS_BITMAP) widget->label("");
        }
        break;
      case Change::Progress:
        if (w.WindowKind == Kind::Progress) {
          auto* bar = static_cast<Fl_Progress*>(widget);
          bar->minimum(static_cast<float>(w.RangeLow));
          bar->maximum(static_cast<float>(w.RangeHigh > w.RangeLow ? w.RangeHigh : w.RangeLow + 1));
          bar->value(static_cast<float>(w.Position));
        }
        break;
      case Change::FocusMoved:
        if (widget->visible() && widget->active()) Fl::focus(widget);
        break;
      case Change::Selection:
        if (w.WindowKind == Kind::Edit) static_cast<Fl_Input*>(widget)->position(w.SelectionEnd, w.SelectionStart);
        break;
      default:
        break;
    }
    if (Fl_Widget* parent = widget->parent()) parent->redraw();
  }

  void Destroyed(Window& w) override {
    Fl_Widget* widget = WidgetOf(w);
    if (widget == nullptr) return;
    w.BackendData = nullptr;
    if (w.WindowKind == Kind::Dialog) {
      Help.ClosePopup();
      static_cast<Fl_Window*>(widget)->hide();
    }
    Fl::delete_widget(widget);
  }

  int FileDialog(bool save, OPENFILENAME* ofn) override {
    // The desktop's chooser is no FLTK window: without a window manager it
    // gets the keyboard only where the keyboard follows the pointer.
    if (!WindowManagerRuns()) XSetInputFocus(fl_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    DialogWindow* owner = DialogWidget(ofn->hwndOwner);
    ::Window over = owner != nullptr && owner->shown() ? fl_xid(owner) : None;
    int chosen = RunFileChooser(save, ofn, over);
    if (DialogWindow* active = DialogWidget(GetForegroundWindow())) active->TakeKeyboard();
    return chosen;
  }

  int MessageBox(HWND, const char* text, const char* caption) override {
    fl_message_title(caption ? caption : "Error");
    fl_alert("%s", text);
    return IDOK;
  }

  bool PointerPosition(POINT* at) override {
    int x = 0, y = 0;
    Fl::get_mouse(x, y);
    at->x = Logical(x);
    at->y = Logical(y);
    return true;
  }

  int ColorDepth() override { return DefaultDepth(fl_display, fl_screen); }
  int DesktopWidth() override { return Logical(Fl::w()); }
  int DesktopHeight() override { return Logical(Fl::h()); }

  void ShowHelpTopic(HWND, int, const std::string& title, const std::string& text) override { Help.Topic(title, text); }
  void ShowHelpPopup(HWND, int, const std::string& text, POINT at) override { Help.Popup(text, at); }
  void CloseHelpViewer() override { Help.Close(); }

  void RefreshForeignWindows() override {
    std::vector<::Window> stacking = ClientStacking();
    if (stacking.empty()) return;
    // Our own windows, by their X window.
    std::map<::Window, Window*> ours;
    std::map<uintptr_t, Window*> foreign;
    for (HWND h : AllWindows()) {
      Window* w = Find(h);
      if (w->WindowKind == Kind::Foreign) {
        foreign[w->ForeignId] = w;
      } else if (w->WindowKind == Kind::Dialog && w->BackendData) {
        auto* window = static_cast<Fl_Window*>(w->BackendData);
        if (window->shown()) ours[fl_xid(window)] = w;
      }
    }
    uint64_t stamp = 1;
    std::map<uintptr_t, bool> seen;
    for (::Window x : stacking) {  // bottom to top
      auto own = ours.find(x);
      if (own != ours.end()) {
        own->second->ZStamp = stamp++;
        continue;
      }
      // The window manager's list may still hold a window that is gone (a
      // page just ended, another program's closed window): its requests
      // fail, and it is left out.
      std::string title, class_name;
      bool hidden = false, above = false, viewable = false;
      {
        XErrorTrap trap;
        title = TitleOf(x);
        XClassHint hint{};
        if (XGetClassHint(fl_display, x, &hint)) {
          class_name = hint.res_class ? hint.res_class : "";
          if (hint.res_name) XFree(hint.res_name);
          if (hint.res_class) XFree(hint.res_class);
        }
        StatesOf(x, &hidden, &above);
        XWindowAttributes attributes{};
        viewable = XGetWindowAttributes(fl_display, x, &attributes) && attributes.map_state == IsViewable;
        if (trap.Failed()) continue;
      }
      Window* w;
      auto known = foreign.find(static_cast<uintptr_t>(x));
      if (known == foreign.end()) {
        w = &Make(Kind::Foreign);
        w->ForeignId = static_cast<uintptr_t>(x);
      } else {
        w = known->second;
      }
      seen[static_cast<uintptr_t>(x)] = true;
      w->Text = title;
      w->ClassName = class_name;
      w->Style = viewable && !hidden ? WS_VISIBLE : 0;
      w->Minimized = hidden;
      w->Topmost = above;
      w->ZStamp = stamp++;
    }
    for (auto& [id, w] : foreign) {
      if (!seen.count(id)) w->Alive = false;
    }
  }

  void CloseForeignWindow(Window& w) override {
    SendClientMessage(static_cast<::Window>(w.ForeignId), "_NET_CLOSE_WINDOW", CurrentTime, 2);
  }

  void ActivateForeignWindow(Window& w) override {
    SendClientMessage(static_cast<::Window>(w.ForeignId), "_NET_ACTIVE_WINDOW", 2, CurrentTime);
  }

 private:
  bool AnyWindowShown() {
    if (Help.Shown()) return true;
    for (HWND h : AllWindows()) {
      Window* w = Find(h);
      if (w->WindowKind == Kind::Dialog && (w->Style & WS_VISIBLE)) return true;
    }
    return false;
  }
};

}  // namespace

TextOverflow MeasureTextOverflow(HWND control) {
  TextOverflow overflow;
  Window* w = Find(control);
  if (w == nullptr || WidgetOf(*w) == nullptr) return overflow;
  switch (w->WindowKind) {
    case Kind::Static:
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::Radio:
      break;
    default:
      return overflow;  // edits scroll, pictures have no text
  }
  std::string shown = ShownText(w->Text);
  if (shown.empty()) return overflow;
  const Fl_Widget& widget = *WidgetOf(*w);
  fl_font(widget.labelfont(), widget.labelsize());
  int needed_w = 0, needed_h = 0;
  fl_measure(shown.c_str(), needed_w, needed_h, 0);
  int room_w = 0, room_h = 0;
  TextRoom(widget, w->WindowKind, &room_w, &room_h);
  overflow.Across = std::max(0, needed_w - room_w);
  overflow.Down = std::max(0, needed_h - room_h);
  return overflow;
}

bool FltkDisplayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

Backend* StartFltkBackend() {
  static Fltk backend;
  // Without arguments: FLTK then sets up the locale and input methods.
  fl_open_display();
  // The class desktops group and name the windows by (the res_class is the
  // name with a capital: Lumivert).
  Fl_Window::default_xclass("lumivert");
  Fl::event_dispatch(Dispatch);
  // A condensed face comes closest to the width of the dialog font the
  // templates were laid out for.
  Fl::set_font(FL_HELVETICA, " DejaVu Sans Condensed");
  Fl::set_font(FL_HELVETICA_BOLD, "BDejaVu Sans Condensed");
  Scale = DisplayScale(std::getenv("LUMIVERT_SCALE"), std::getenv("GDK_SCALE"), XResourceManagerString(fl_display));
  FL_NORMAL_SIZE = FontPx(FontSize);
  Fl::visible_focus(1);
  Fl::scheme("gtk+");
  return &backend;
}

}  // namespace ui::detail
