/*
 * Stands in for a display by letting a queued script play the user. Calls such as Click or Type
 * append Actions to the one Headless instance; when GetMessage finds nothing to deliver it calls
 * WaitForInput, which posts the next action as a message, so the program's own loop carries it
 * out. File dialogs and message boxes take their answers from the front of the same script. What
 * the program shows is recorded in the instance and read back through the accessor functions. The
 * first failure stops the script and keeps a report, and Reset starts the next run.
 */
#include "ui/headless/headless.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>
#include <unistd.h>

#include "ui/backend.h"
#include "ui/model.h"
#include "ui/resources.h"

namespace ui::headless {

using namespace ui::detail;

namespace {

// PickFile, CancelFile and AnswerBox are consumed inside the modal call they answer, Then runs its
// check in WaitForInput, and the rest become posted messages in Perform.
enum class Do {
  Click, ClickIn, ClickAt, Type, TypeAndLeave, Key, Close, SystemCommand, HelpClick, Activate,
  PickFile, CancelFile, AnswerBox, Then, Drop, DropAt,
};

// The meaning of A and B depends on What: a control id in A for Click and Type, a template id and
// a control id for ClickIn, x and y for the point actions, a key and a Shift flag for Key.
struct Action {
  Do What;
  int A = 0;
  int B = 0;
  std::string Text;
  std::function<void()> Check;
};

const char* Describe(const Action& a) {
  switch (a.What) {
    case Do::Click: return "click";
    case Do::ClickIn: return "click in a dialog";
    case Do::ClickAt: return "click at a point";
    case Do::Type: return "type";
    case Do::TypeAndLeave: return "type and leave";
    case Do::Key: return "key";
    case Do::Close: return "close box";
    case Do::SystemCommand: return "system menu";
    case Do::HelpClick: return "help click";
    case Do::Activate: return "activate";
    case Do::PickFile: return "pick a file";
    case Do::CancelFile: return "cancel a file dialog";
    case Do::AnswerBox: return "answer a message box";
    case Do::Then: return "check";
    case Do::Drop: return "drop on a control";
    case Do::DropAt: return "drop at a point";
  }
  return "?";
}

std::string DialogStateText(const DialogState& d);

class Headless final : public Backend {
 public:
  const char* Name() const override { return "headless"; }

  // True means that a message may now be waiting and GetMessage should look again. False makes
  // GetMessage end the loop as a quit with code 1, unless something was queued meanwhile.
  bool WaitForInput() override {
    while (!failed_) {
      if (script_.empty()) {
        // On the console an empty script is the normal state, so the loop ends without a failure
        // report.
        if (!console_) Fail("the script ran out while the program waits for input");
        return false;
      }
      // Taken off the script before it runs, so a check may add actions or even call Reset without
      // disturbing the action in hand.
      Action a = std::move(script_.front());
      script_.pop_front();
      if (a.What == Do::Then) {
        if (a.Check) a.Check();
        if (!QueueIsEmpty()) return true;  // the check posted something: let it run
        continue;
      }
      // FileDialog and MessageBox take these themselves while they are open. Meeting one here
      // means that the program went back to waiting without opening what the script expected.
      if (a.What == Do::PickFile || a.What == Do::CancelFile || a.What == Do::AnswerBox) {
        Fail(std::string("the script wants to ") + Describe(a) + ", but none is open");
        return false;
      }
      if (Perform(a)) return true;
      return false;
    }
    return false;
  }

  void Changed(Window& w, Change what) override {
    // Hiding a dialog is reported as a visibility change too; the WS_VISIBLE test keeps a message
    // from being recorded a second time then.
    if (what == Change::Visibility && w.WindowKind == Kind::Dialog && (w.Style & WS_VISIBLE) &&
        !w.MessageText.empty()) {
      messages_.push_back(w.Text + ": " + w.MessageText);
    }
    if (what == Change::Progress && w.WindowKind == Kind::Progress && console_ && isatty(2)) {
      // With a range of 0 to 200 and a position of 50 this gives 100 * 50 / 200 = 25. The long
      // long product avoids int overflow, an empty range counts as 0, and a position outside the
      // range is clamped.
      int span = w.RangeHigh - w.RangeLow;
      int percent = span > 0 ? static_cast<int>(100LL * (w.Position - w.RangeLow) / span) : 0;
      if (percent < 0) percent = 0;
      if (percent > 100) percent = 100;
      // The line is rewritten in place by the carriage return, and only when the whole percentage
      // changes, so frequent small steps cost no output.
      if (percent != last_percent_) {
        std::fprintf(stderr, "\rlumivert: %s %3d%%", w.Text.c_str(), percent);
        std::fflush(stderr);
        last_percent_ = percent;
      }
    }
  }

  void Destroyed(Window& w) override {
    // The progress line has no newline of its own; it is ended here so that later output starts on
    // a fresh line.
    if (w.WindowKind == Kind::Progress && last_percent_ >= 0) {
      std::fprintf(stderr, "\n");
      last_percent_ = -1;
    }
  }

  // Records the call before deciding on an answer, so a dialog that fails the script is still
  // listed. Returns 1 only when a path was written to the caller's buffer; each other outcome
  // looks like a cancelled dialog.
  int FileDialog(bool save, OPENFILENAME* ofn) override {
    FileDialogCall call;
    call.Save = save;
    call.Title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    // The filter is a run of null-terminated strings closed by an empty one: "Text\0*.txt\0\0"
    // yields "Text" and "*.txt".
    for (const char* p = ofn->lpstrFilter; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) {
      call.Filter.push_back(p);
    }
    call.InitialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    call.FileName = ofn->lpstrFile ? ofn->lpstrFile : "";
    call.Flags = ofn->Flags;
    call.FilterIndex = ofn->nFilterIndex;
    call.Owner = ofn->hwndOwner;
    file_dialogs_.push_back(call);
    if (failed_ || console_) return 0;
    // The answer must be the very next action. Nothing is skipped to find one, so a script that is
    // out of step fails here.
    if (script_.empty() || (script_.front().What != Do::PickFile && script_.front().What != Do::CancelFile)) {
      Fail("a file dialog \"" + call.Title + "\" opened, but the script does not answer it");
      return 0;
    }
    Action a = std::move(script_.front());
    script_.pop_front();
    if (a.What == Do::CancelFile) return 0;
    // nMaxFile includes the terminator: a path of 259 characters needs a buffer of 260. A longer
    // one counts as cancelled, with its action already used up.
    if (ofn->lpstrFile == nullptr || a.Text.size() + 1 > ofn->nMaxFile) return 0;
    std::memcpy(ofn->lpstrFile, a.Text.c_str(), a.Text.size() + 1);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
      // "/tmp/a.txt" gives the title "a.txt"; a path without a separator is its own title.
      size_t slash = a.Text.find_last_of("/\\");
      std::string title = slash == std::string::npos ? a.Text : a.Text.substr(slash + 1);
      std::strncpy(ofn->lpstrFileTitle, title.c_str(), ofn->nMaxFileTitle - 1);
      // strncpy leaves no terminator when the title is cut to fit, so the last byte is set by
      // hand.
      ofn->lpstrFileTitle[ofn->nMaxFileTitle - 1] = '\0';
    }
    return 1;
  }

  // Returns IDOK on every path, so a failed script unwinds through the program as if the box had
  // been confirmed. On the console no script action is consumed.
  int MessageBox(HWND, const char* text, const char* caption) override {
    std::string title = caption ? caption : "Error";
    messages_.push_back(title + ": " + text);
    if (console_) {
      std::fprintf(stderr, "lumivert: %s: %s\n", title.c_str(), text);
      return IDOK;
    }
    if (failed_) return IDOK;
    if (script_.empty() || script_.front().What != Do::AnswerBox) {
      Fail("a message box \"" + std::string(text) + "\" opened, but the script does not answer it");
      return IDOK;
    }
    script_.pop_front();
    return IDOK;
  }

  bool HasUser() const override { return !console_; }
  bool MessageDialogsOnConsole() const override { return console_; }

  void ConsoleMessage(const char* title, const char* text) override {
    messages_.push_back(std::string(title) + ": " + text);
    // An unfinished progress line is closed first, or the message would be appended to it.
    if (last_percent_ >= 0) {
      std::fprintf(stderr, "\n");
      last_percent_ = -1;
    }
    std::fprintf(stderr, "lumivert: %s: %s\n", title, text);
  }

  int ColorDepth() override { return depth_; }
  int DesktopWidth() override { return desktop_w_; }
  int DesktopHeight() override { return desktop_h_; }

  // Deliver calls this when a foreign window gets WM_COMMAND or WM_CLOSE. The title is recorded
  // before the hook runs, so the hook already finds it in ClosedForeignWindows(). The window
  // itself is not removed here.
  void CloseForeignWindow(Window& w) override {
    closed_.push_back(w.Text);
    if (on_foreign_) on_foreign_(w.Text);
  }
  std::function<void(const std::string&)> on_foreign_;

  void ShowHelpTopic(HWND, int context, const std::string& title, const std::string&) override {
    help_.push_back("topic " + std::to_string(context) + ": " + title);
  }
  void ShowHelpPopup(HWND, int context, const std::string& text, POINT) override {
    help_.push_back("popup " + std::to_string(context) + ": " + text);
  }
  void CloseHelpViewer() override { help_.push_back("quit"); }
  std::vector<std::string> help_;

  // --- the test side
  void Add(Action a) { script_.push_back(std::move(a)); }

  // The instance lives as long as the process, so a field left out here would carry its value into
  // the next run. The values must match the initializers of the members.
  void Clear() {
    script_.clear();
    messages_.clear();
    file_dialogs_.clear();
    closed_.clear();
    on_foreign_ = nullptr;
    help_.clear();
    failed_ = false;
    report_.clear();
    console_ = false;
    last_percent_ = -1;
    depth_ = 24;
    desktop_w_ = 1024;
    desktop_h_ = 768;
  }

  // Keeps the first failure only, since later ones tend to follow from it. The dialog is described
  // at once, because the unwinding that follows may close it.
  void Fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    DialogState d = ActiveDialog();
    report_ = why + "\n" + (d.Found ? DialogStateText(d) : std::string("no dialog is open")) +
              "\nmessages so far: " + std::to_string(messages_.size());
    for (const std::string& m : messages_) report_ += "\n  " + m;
  }

  bool console_ = false;
  bool failed_ = false;
  std::string report_;
  std::vector<std::string> messages_;
  std::vector<FileDialogCall> file_dialogs_;
  std::vector<std::string> closed_;
  int depth_ = 24;
  int desktop_w_ = 1024;
  int desktop_h_ = 768;

 private:
  // Passes over dialogs that have ended but are still in the table, so an action goes to the one
  // beneath. The test must stay the same as in ActiveDialog, or checks would read a different
  // dialog from the one the script acts on.
  HWND ActiveHandle() {
    for (HWND h : TopLevelsInZOrder()) {
      Window* w = Find(h);
      if (w && w->WindowKind == Kind::Dialog && (w->Style & WS_VISIBLE) && !w->Ended) return h;
    }
    return 0;
  }

  // When several open dialogs share a template, the topmost is taken.
  HWND DialogByTemplate(int id) {
    for (HWND h : TopLevelsInZOrder()) {
      Window* w = Find(h);
      if (w && w->WindowKind == Kind::Dialog && w->TemplateId == id && (w->Style & WS_VISIBLE) && !w->Ended) {
        return h;
      }
    }
    return 0;
  }

  // Turns an action into posted messages and returns whether that worked. Posting rather than
  // sending means the handlers run from the program's loop, after WaitForInput has returned.
  bool Perform(const Action& a) {
    HWND dialog = (a.What == Do::ClickIn || a.What == Do::Activate) ? DialogByTemplate(a.A) : ActiveHandle();
    if (dialog == 0) {
      Fail(std::string("the script wants to ") + Describe(a) + ", but no such dialog is open");
      return false;
    }
    // Reports a missing control itself and returns 0, so the callers only need to stop.
    auto control = [&](int id) -> HWND {
      HWND c = GetDlgItem(dialog, id);
      if (c == 0) Fail(std::string("the script wants to ") + Describe(a) + " control " + std::to_string(id) +
                       ", which the dialog does not have");
      return c;
    };
    switch (a.What) {
      case Do::Click: {
        HWND c = control(a.A);
        // A disabled or hidden control is no failure: the message is posted, and ClickControl then
        // ignores it.
        return c != 0 && PostMessage(c, UIM_CLICK, 0, 0);
      }
      case Do::ClickIn: {
        HWND c = control(a.B);
        return c != 0 && PostMessage(c, UIM_CLICK, 0, 0);
      }
      case Do::ClickAt:
        // The point travels as two 16-bit words that HandleInput reads back as signed, so -5
        // survives as 0xFFFB, and coordinates must lie within -32768 to 32767.
        return PostMessage(dialog, UIM_CLICKAT, 0, MakeLParam(static_cast<unsigned>(a.A), static_cast<unsigned>(a.B)));
      case Do::HelpClick:
        return PostMessage(dialog, UIM_HELPCLICK, 0, MakeLParam(static_cast<unsigned>(a.A), static_cast<unsigned>(a.B)));
      case Do::Type:
      case Do::TypeAndLeave: {
        HWND c = control(a.A);
        if (c == 0) return false;
        // A message has no room for a string, so it carries the index of the stored text, which
        // stays valid until ResetQueue. The leave is posted second because the queue is first in,
        // first out: the text must be in the field before Tab moves on.
        PostMessage(c, UIM_TYPE, StoreTypedText(a.Text), 0);
        if (a.What == Do::TypeAndLeave) PostMessage(c, UIM_LEAVE, 0, 0);
        return true;
      }
      case Do::Drop: {
        HWND c = control(a.A);
        // No point is needed: for a window that is not a dialog, DropTarget ignores it and tests
        // the control itself.
        return c != 0 && PostMessage(c, UIM_DROP, StoreTypedText(a.Text), 0);
      }
      case Do::DropAt:
        return PostMessage(dialog, UIM_DROP, StoreTypedText(a.Text),
                           MakeLParam(static_cast<unsigned>(a.A), static_cast<unsigned>(a.B)));
      case Do::Key:
        return PostMessage(dialog, WM_KEYDOWN, static_cast<WPARAM>(a.A), a.B ? KeyShifted : 0);
      case Do::Close:
        // Goes the way of a real close box: unless the dialog procedure handles it, Deliver
        // commits the focused edit and sends WM_CLOSE, which posts the IDCANCEL command.
        return PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      case Do::SystemCommand:
        return PostMessage(dialog, WM_SYSCOMMAND, static_cast<WPARAM>(a.A), 0);
      case Do::Activate: {
        // Read before Foreground changes, since WM_ACTIVATE carries the window that was active
        // until now. Foreground and stacking change at once, ahead of the posted message.
        HWND old = GetForegroundWindow();
        Foreground = dialog;
        if (Window* w = Find(dialog)) Raise(*w);
        return PostMessage(dialog, WM_ACTIVATE, WA_CLICKACTIVE, old);
      }
      default:
        return false;
    }
  }

  std::deque<Action> script_;
  // -1 means that no progress line is open; real values are clamped to 0 to 100.
  int last_percent_ = -1;
};

Headless& Instance() {
  // Built on first use, so the instance is ready whichever source file asks for it first during
  // start-up.
  static Headless instance;
  return instance;
}

std::string DialogStateText(const DialogState& d) { return d.Describe(); }

// Copies everything, so the snapshot outlives the dialog but does not follow later changes. An
// unknown handle gives a state with Found false.
DialogState StateOf(HWND h) {
  DialogState s;
  Window* w = Find(h);
  if (w == nullptr) return s;
  s.Found = true;
  s.Handle = h;
  s.TemplateId = w->TemplateId;
  s.Title = w->Text;
  s.Rect = w->Rect;
  Window* f = Find(Focus);
  // 0 also when the focus lies in another dialog.
  s.FocusId = (f != nullptr && f->Parent == h) ? f->Id : 0;
  POINT origin = ClientOrigin(*w);
  for (HWND child : w->Children) {
    Window* c = Find(child);
    if (c == nullptr) continue;
    ControlState cs;
    cs.Id = c->Id;
    cs.Class = c->ClassName;
    cs.Text = c->Text;
    cs.Enabled = !(c->Style & WS_DISABLED);
    cs.Visible = (c->Style & WS_VISIBLE) != 0;
    cs.Check = c->Check;
    cs.SelectionStart = c->SelectionStart;
    cs.SelectionEnd = c->SelectionEnd;
    // The table holds screen pixels: a control at left 130 in a client area starting at 100 is
    // reported at 30, the coordinates ClickAt takes.
    cs.Rect = RECT{c->Rect.left - origin.x, c->Rect.top - origin.y, c->Rect.right - origin.x, c->Rect.bottom - origin.y};
    cs.ImageId = ImageResourceId(c->Image);
    cs.Style = c->Style;
    s.Controls.push_back(cs);
  }
  for (auto& item : w->SystemMenu) s.SystemMenu.push_back(item.second);
  return s;
}

}  // namespace

// The pointer leads into this DialogState's own vector, so keep the state in a variable while
// using it. With duplicate ids the first control wins.
const ControlState* DialogState::Control(int id) const {
  for (const ControlState& c : Controls) {
    if (c.Id == id) return &c;
  }
  return nullptr;
}

std::string DialogState::Describe() const {
  std::ostringstream out;
  out << "dialog " << TemplateId << " \"" << Title << "\" at (" << Rect.left << ", " << Rect.top << ") "
      << (Rect.right - Rect.left) << " x " << (Rect.bottom - Rect.top) << ", focus " << FocusId;
  for (const ControlState& c : Controls) {
    out << "\n  " << c.Id << " " << c.Class << " \"" << c.Text << "\"" << (c.Enabled ? "" : " disabled")
        << (c.Visible ? "" : " hidden") << (c.Check ? " checked" : "") << " at (" << c.Rect.left << ", "
        << c.Rect.top << ")";
  }
  return out.str();
}

void Reset() {
  ResetTable();
  ResetQueue();
  ResetResources();
  Instance().Clear();
  UseBackend(&Instance());
}

// Must follow Reset, which switches console behaviour off again.
void UseConsole(bool console) {
  UseBackend(&Instance());
  Instance().console_ = console;
}

bool InConsole() { return Instance().console_; }

void Click(int id) { Instance().Add({Do::Click, id, 0, {}, {}}); }
void ClickIn(int template_id, int id) { Instance().Add({Do::ClickIn, template_id, id, {}, {}}); }
void ClickAt(int x, int y) { Instance().Add({Do::ClickAt, x, y, {}, {}}); }
void Type(int id, const std::string& text) { Instance().Add({Do::Type, id, 0, text, {}}); }
void TypeAndLeave(int id, const std::string& text) { Instance().Add({Do::TypeAndLeave, id, 0, text, {}}); }
void Key(WPARAM vk, bool shifted) { Instance().Add({Do::Key, static_cast<int>(vk), shifted ? 1 : 0, {}, {}}); }
void Close() { Instance().Add({Do::Close, 0, 0, {}, {}}); }
void SystemCommand(WPARAM command) { Instance().Add({Do::SystemCommand, static_cast<int>(command), 0, {}, {}}); }
void HelpClick(int x, int y) { Instance().Add({Do::HelpClick, x, y, {}, {}}); }
void Activate(int template_id) { Instance().Add({Do::Activate, template_id, 0, {}, {}}); }
void PickFile(const std::string& path) { Instance().Add({Do::PickFile, 0, 0, path, {}}); }
void CancelFileDialog() { Instance().Add({Do::CancelFile, 0, 0, {}, {}}); }
void AnswerMessageBox() { Instance().Add({Do::AnswerBox, 0, 0, {}, {}}); }
void Drop(int id, const std::string& text) { Instance().Add({Do::Drop, id, 0, text, {}}); }
void DropAt(int x, int y, const std::string& text) { Instance().Add({Do::DropAt, x, y, text, {}}); }
void Then(std::function<void()> check) { Instance().Add({Do::Then, 0, 0, {}, std::move(check)}); }

bool Failed() { return Instance().failed_; }
std::string FailureReport() { return Instance().report_; }

DialogState ActiveDialog() {
  for (HWND h : TopLevelsInZOrder()) {
    Window* w = Find(h);
    if (w && w->WindowKind == Kind::Dialog && (w->Style & WS_VISIBLE) && !w->Ended) return StateOf(h);
  }
  return DialogState();
}

// Unlike ActiveDialog this also finds hidden dialogs and ones that have ended, as long as they are
// in the table.
DialogState DialogWithTemplate(int template_id) {
  for (HWND h : TopLevelsInZOrder()) {
    Window* w = Find(h);
    if (w && w->WindowKind == Kind::Dialog && w->TemplateId == template_id) return StateOf(h);
  }
  return DialogState();
}

// A reference to the live list: it grows as the program runs and Reset empties it, so copy it to
// compare before and after.
const std::vector<std::string>& Messages() { return Instance().messages_; }
const std::vector<FileDialogCall>& FileDialogs() { return Instance().file_dialogs_; }

void AddForeignWindow(const std::string& title, const std::string& class_name, bool visible, bool minimized,
                      bool topmost) {
  // Kind::Foreign keeps the window out of the dialog searches, so no scripted action is aimed at
  // it.
  Window& w = Make(Kind::Foreign);
  w.Text = title;
  w.ClassName = class_name;
  w.Style = visible ? WS_VISIBLE : 0;
  w.Minimized = minimized;
  w.Topmost = topmost;
  Raise(w);
}

const std::vector<std::string>& ClosedForeignWindows() { return Instance().closed_; }
const std::vector<std::string>& HelpShown() { return Instance().help_; }
void OnForeignCommand(std::function<void(const std::string& title)> what) { Instance().on_foreign_ = std::move(what); }

void SetColorDepth(int bits) { Instance().depth_ = bits; }
void SetDesktopSize(int width, int height) {
  Instance().desktop_w_ = width;
  Instance().desktop_h_ = height;
}

}  // namespace ui::headless

namespace ui::detail {

namespace {
Backend* Current = nullptr;
}

Backend& CurrentBackend() {
  // The headless backend is the default when none was chosen, and again after UseBackend(nullptr).
  if (Current == nullptr) Current = &ui::headless::Instance();
  return *Current;
}

// Only the pointer is kept, so the backend must outlive its use here.
void UseBackend(Backend* backend) { Current = backend; }

}  // namespace ui::detail
