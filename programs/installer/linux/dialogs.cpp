// The installer's windows, for a run without a terminal: one small window
// titled with the screensaver's name that asks the question, shows the
// work with a progress bar, and says how it ended.
#include "programs/installer/linux/dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <time.h>

#include "os/desktop/x11_keyboard.h"
#include "programs/common/fltk_setup.h"

namespace {

// The window's width, wider (up to the screen's) when a word of its text,
// a long path, would not fit; the lengths at 1x, scaled to the desktop's
// scale as the window is made (SetUpFltk, ApplyDesktopScale).
int Width = 460;
int Margin = 14;
int ButtonWidth = 96;
int ButtonHeight = 28;
int BarHeight = 18;

void ScaleLengths() {
  for (int* length : {&Width, &Margin, &ButtonWidth, &ButtonHeight, &BarHeight}) *length = Scaled(*length);
}
// The bar is drawn again at most this often: the work runs in between.
constexpr double RedrawSeconds = 0.05;
// Work that is over sooner shows no window: no flash before the question.
constexpr double WorkShownAfter = 0.25;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

enum Answer { Pending, First, Second, Closed };

void Answered(Fl_Widget*, void* answer) { *static_cast<Answer*>(answer) = First; }
void Declined(Fl_Widget*, void* answer) { *static_cast<Answer*>(answer) = Second; }
void ClosedWindow(Fl_Widget*, void* answer) { *static_cast<Answer*>(answer) = Closed; }

class Windows : public InstallerFrontEnd {
 public:
  explicit Windows(const std::string& title) : title_(title) {
    window_ = new Fl_Double_Window(Width, Scaled(120), title_.c_str());
    window_->xclass("lumivert");
    headline_ = new Fl_Box(Margin, Margin, Width - 2 * Margin, Scaled(20));
    headline_->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    headline_->labelfont(FL_HELVETICA_BOLD);
    text_ = new Fl_Box(Margin, Margin, Width - 2 * Margin, Scaled(40));
    text_->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    bar_ = new Fl_Progress(Margin, Scaled(60), Width - 2 * Margin, BarHeight);
    bar_->selection_color(fl_rgb_color(70, 120, 200));
    first_ = new Fl_Return_Button(0, 0, ButtonWidth, ButtonHeight);
    second_ = new Fl_Button(0, 0, ButtonWidth, ButtonHeight);
    first_->callback(Answered, &answer_);
    second_->callback(Declined, &answer_);
    window_->end();
    // The close box and Escape answer no to a question, and take no offer.
    window_->callback(ClosedWindow, &answer_);
  }
  ~Windows() override {
    window_->hide();
    Fl::check();
    delete window_;
  }

  bool Ask(const std::string& question, const std::string& yes, const std::string& no) override {
    Show(question, "", false, yes, no);
    return Wait() == First;
  }

  void BeginWork(const std::string& what, int64_t total) override {
    total_ = total > 0 ? total : 1;
    bar_->minimum(0);
    bar_->maximum(1000);
    bar_->value(0);
    work_ = what;
    began_ = Now();
    shown_at_ = 0;
    working_ = true;
    // A window already shown says at once what it is doing now.
    if (window_->shown()) Show(work_, "", true, "", "");
  }

  void Progress(int64_t done) override {
    double now = Now();
    if (!working_ || now - shown_at_ < RedrawSeconds) return;
    if (!window_->shown()) {
      if (now - began_ < WorkShownAfter) return;
      Show(work_, "", true, "", "");
    }
    shown_at_ = now;
    bar_->value(static_cast<float>(std::min<int64_t>(done, total_) * 1000 / total_));
    Fl::check();
  }

  void EndWork() override {
    working_ = false;
    if (!window_->shown()) return;
    bar_->value(1000);
    Fl::check();
  }

  void Done(const std::string& headline, const std::vector<std::string>& for_user,
            const std::vector<std::string>& details) override {
    DoneWithOffer(headline, for_user, details, "");
  }

  bool DoneWithOffer(const std::string& headline, const std::vector<std::string>& for_user,
                     const std::vector<std::string>&, const std::string& offer) override {
    std::string text;
    for (const std::string& d : for_user) text += (text.empty() ? "" : "\n") + d;
    for (const std::string& n : notes_) text += (text.empty() ? "" : "\n") + n;
    Show(headline, text, false, "OK", offer);
    bool taken = Wait() == Second && !offer.empty();
    done_ = true;
    return taken;
  }

  void Error(const std::string& message, const std::string& reason) override {
    // Also on standard error, for whoever reads the session's log.
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    std::fprintf(stderr, "installer: %s\n", reason.c_str());
    Show(message.empty() ? "The screensaver could not be installed." : message, Sentence(reason), false, "OK", "");
    Wait();
  }

  void Note(const std::string& text) override {
    std::fprintf(stderr, "installer: %s\n", text.c_str());
    notes_.push_back(Sentence(text));
    // What the action after installing has to say comes after the last
    // window: it gets a window of its own, or nobody would see it.
    if (done_) {
      Show(Sentence(text), "", false, "OK", "");
      Wait();
    }
  }

 private:
  // A reason, which the program writes in lower case, as a sentence.
  static std::string Sentence(const std::string& text) {
    std::string s = text;
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
    if (!s.empty() && s.back() != '.') s += '.';
    return s;
  }

  // The width the longest word of a text takes.
  static int LongestWord(Fl_Box* box, const std::string& text) {
    fl_font(box->labelfont(), box->labelsize());
    int longest = 0;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find_first_of(" \n", at);
      if (end == std::string::npos) end = text.size();
      longest = std::max(longest, static_cast<int>(fl_width(text.c_str() + at, static_cast<int>(end - at))));
      at = end + 1;
    }
    return longest;
  }

  // The height a box takes for its text at the window's width.
  int Measure(Fl_Box* box, const std::string& text) const {
    fl_font(box->labelfont(), box->labelsize());
    int w = width_ - 2 * Margin, h = 0;
    fl_measure(text.c_str(), w, h, 0);
    return std::max(h, fl_height());
  }

  // Lays the window out for a headline, a text, the bar or the buttons, and
  // shows it.
  void Show(const std::string& headline, const std::string& text, bool bar, const std::string& first,
            const std::string& second) {
    int longest = std::max(LongestWord(headline_, headline), LongestWord(text_, text));
    width_ = std::min(std::max(Width, longest + 2 * Margin + Scaled(4)), std::max(Width, Fl::w() - Scaled(40)));
    int y = Margin;
    headline_->copy_label(headline.c_str());
    int h = Measure(headline_, headline);
    headline_->resize(Margin, y, width_ - 2 * Margin, h);
    y += h + Margin;
    if (text.empty()) {
      text_->hide();
    } else {
      text_->copy_label(text.c_str());
      h = Measure(text_, text);
      text_->resize(Margin, y - Margin / 2, width_ - 2 * Margin, h);
      text_->show();
      y += h + Margin / 2;
    }
    if (bar) {
      bar_->resize(Margin, y, width_ - 2 * Margin, BarHeight);
      bar_->show();
      y += BarHeight + Margin;
    } else {
      bar_->hide();
    }
    first_->hide();
    second_->hide();
    int x = width_ - Margin;
    if (!second.empty()) {
      second_->copy_label(second.c_str());
      int label_w = 0, label_h = 0;
      second_->measure_label(label_w, label_h);
      int w = std::max(ButtonWidth, label_w + Scaled(24));
      second_->resize(x - w, y, w, ButtonHeight);
      second_->show();
      x -= w + Scaled(8);
    }
    if (!first.empty()) {
      first_->copy_label(first.c_str());
      first_->resize(x - ButtonWidth, y, ButtonWidth, ButtonHeight);
      first_->show();
    }
    if (!first.empty() || !second.empty()) y += ButtonHeight + Margin;
    bool was_shown = window_->shown();
    window_->size(width_, y);
    window_->size_range(width_, y, width_, y);
    if (!was_shown || window_->x() + width_ > Fl::w()) window_->position((Fl::w() - width_) / 2, (Fl::h() - y) / 3);
    window_->show();
    if (!was_shown) GiveKeyboardOnceShown(window_);
    if (!first.empty()) first_->take_focus();
    window_->redraw();
  }

  Answer Wait() {
    answer_ = Pending;
    while (answer_ == Pending && window_->shown()) Fl::wait(1e20);
    return answer_ == Pending ? Second : answer_;
  }

  std::string title_;
  Fl_Double_Window* window_;
  Fl_Box* headline_;
  Fl_Box* text_;
  Fl_Progress* bar_;
  Fl_Return_Button* first_;
  Fl_Button* second_;
  Answer answer_ = Pending;
  int width_ = 0;
  int64_t total_ = 1;
  std::string work_;
  bool working_ = false;
  double began_ = 0;
  double shown_at_ = 0;
  std::vector<std::string> notes_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<InstallerFrontEnd> InstallerWindows(const std::string& title) {
  // FLTK ends the process when it cannot open the display: ask first.
  Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) return nullptr;
  XCloseDisplay(probe);
  SetUpFltk();
  fl_open_display();
  ApplyDesktopScale();
  ScaleLengths();
  return std::make_unique<Windows>(title);
}
