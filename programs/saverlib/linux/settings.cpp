/*
 * Shows the saver's settings window and can give the same content as plain text. ShowSettings
 * hands a SettingsMode to the frame's loop, which drives it through Start, Wait and Stop. Start
 * opens the display, scales the picture and its link area together, then stacks picture, message
 * lines, idle controls and a Close button from top to bottom. Closing only hides the window; Wait
 * notices that and ends the frame, and Stop then saves the idle setting and frees the widgets.
 * RecordLink and MessageLines feed both the window and SettingsText, so the two read the record
 * alike.
 */
#include "programs/saverlib/linux/settings.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "os/bytes.h"
#include "os/file.h"
#include "os/process.h"
#include "os/desktop/x11_keyboard.h"
#include "core/records/records.h"
#include "programs/common/fltk_setup.h"
#include "programs/saverlib/linux/frame.h"
#include "programs/saverlib/linux/idle_setting.h"
#include "programs/saverlib/linux/picture.h"
#include "programs/saverlib/linux/session.h"

namespace {

// Lengths at 1x, scaled to the desktop's scale as the window is made.
int Margin = 12;
int LineGap = 4;
int ButtonWidth = 90;
int ButtonHeight = 26;
int MinimumWidth = 380;
// A larger picture is shown smaller, its link area with it.
int PictureMaxWidth = 800;
int PictureMaxHeight = 560;

// Overwrites the lengths in place, so it must run once only, after the desktop's scale is known:
// at a scale of 2 a margin of 12 becomes 24, and a second run would make it 48.
void ScaleLengths() {
  for (int* length : {&Margin, &LineGap, &ButtonWidth, &ButtonHeight, &MinimumWidth, &PictureMaxWidth,
                      &PictureMaxHeight}) {
    *length = Scaled(*length);
  }
}

// The record's three message lines, as they stand (one may be empty).
std::vector<std::string> MessageLines(const uint8_t* record) {
  // The loop reads all three fields with the first one's width, which is right only while the
  // widths are equal.
  static_assert(SaverMessage2Width == SaverMessage1Width && SaverMessage3Width == SaverMessage1Width);
  std::vector<std::string> lines;
  for (int field : {SaverMessage1, SaverMessage2, SaverMessage3}) lines.push_back(RecordText(record + field, SaverMessage1Width));
  return lines;
}

// The picture, with the link area in its pixels; the pointer becomes a hand
// over the link, and a click there opens the address.
class PictureBox : public Fl_Widget {
 public:
  PictureBox(int x, int y, const Picture& picture, const LinkArea& link)
      : Fl_Widget(x, y, picture.Width, picture.Height), picture_(picture), link_(link) {
    // FLTK keeps the tooltip's pointer without copying the text, so it must point into the box's
    // own link_ and not into the constructor's argument.
    if (link_.Present) tooltip(link_.Url.c_str());
  }

 private:
  void draw() override { fl_draw_image(picture_.Rgb.data(), x(), y(), picture_.Width, picture_.Height, 3); }

  bool InLink() const {
    // FLTK gives event positions relative to the window, the link area is relative to the picture.
    // The far edges are outside: X 10 with Width 50 covers pixels 10 to 59.
    int px = Fl::event_x() - x(), py = Fl::event_y() - y();
    return link_.Present && px >= link_.X && px < link_.X + link_.Width && py >= link_.Y && py < link_.Y + link_.Height;
  }

  int handle(int event) override {
    switch (event) {
      case FL_ENTER:
      // FL_ENTER has to be answered with 1, or FLTK does not send this widget the moves that
      // follow.
      case FL_MOVE:
        window()->cursor(InLink() ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
        return 1;
      case FL_LEAVE:
        window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
      case FL_PUSH:
        if (!InLink()) return 0;
        if (StartArguments({"xdg-open", link_.Url}) < 32) {
          fl_alert("No program to open %s was found (xdg-open).", link_.Url.c_str());
        }
        return 1;
      default:
        return Fl_Widget::handle(event);
    }
  }

  // Held by reference and read at each draw, so the picture must outlive the box; it is
  // SettingsMode's member, and Stop deletes the window before the mode goes.
  const Picture& picture_;
  LinkArea link_;
};

void CloseWindow(Fl_Widget*, void* window) { static_cast<Fl_Window*>(window)->hide(); }

// The frame reads the signals' pipe after each wait.
void SignalArrived(int, void*) {}

// The window, FLTK's, for as long as it is shown; what the user set is
// saved as it closes.
class SettingsMode : public FrameMode {
 public:
  SettingsMode(const uint8_t* record, const std::string& folder, const std::string& display)
      : record_(record), folder_(folder), display_(display) {}

 private:
  bool Start(Frame& frame) override;
  void Wait(Frame& frame, int) override {
    // The frame's timeout is ignored: this sleeps until FLTK has something to handle. Signals wake
    // it too, because Start registers their pipe with FLTK.
    Fl::wait(1e20);
    if (!window_->shown()) frame.End();
  }
  void Stop(Frame&) override;

  const uint8_t* record_;
  const std::string& folder_;
  const std::string& display_;
  Picture picture_;
  Fl_Double_Window* window_ = nullptr;
};

}  // namespace

LinkArea RecordLink(const uint8_t* record) {
  LinkArea link;
  link.X = LoadI32(record + SaverLinkX);
  link.Y = LoadI32(record + SaverLinkY);
  link.Width = LoadI32(record + SaverLinkWidth);
  link.Height = LoadI32(record + SaverLinkHeight);
  link.Url = RecordText(record + SaverLinkUrl, SaverLinkUrlWidth);
  // An X of -1 marks a record without a link; an empty area or address also leaves it inactive.
  link.Present = link.X != -1 && link.Width > 0 && link.Height > 0 && !link.Url.empty();
  return link;
}

std::string SettingsText(const uint8_t* record, const std::string& folder) {
  std::string text;
  for (const std::string& line : MessageLines(record)) text += line + "\n";
  std::string picture = folder + "/SETTING.bmp";
  text += "picture: " + picture + (access(picture.c_str(), R_OK) == 0 ? "" : " (missing)") + "\n";
  LinkArea link = RecordLink(record);
  // Tests only the -1 mark and not Present, so a link with X 5 and Width 0 is still listed here,
  // though the window would not react to it.
  if (LoadI32(record + SaverLinkX) == -1) {
    text += "link: none\n";
  } else {
    text += "link: " + link.Url + " at " + std::to_string(link.X) + ", " + std::to_string(link.Y) + ", " +
            std::to_string(link.Width) + " x " + std::to_string(link.Height) + "\n";
  }
  text += RecordText(record + SaverTextA, SaverTextAWidth) + "\n";
  text += IdleSettingText(OwnModulePath());
  return text;
}

namespace {

bool SettingsMode::Start(Frame& frame) {
  const uint8_t* record = record_;
  const std::string& folder = folder_;
  Picture& picture = picture_;
  // The display's name has to be set before fl_open_display connects, and the scale applied before
  // any length or picture size is computed from it.
  if (!display_.empty()) Fl::display(display_.c_str());
  SetUpFltk();
  fl_open_display();
  ApplyDesktopScale();
  ScaleLengths();

  // The picture at the desktop's scale (its link area with it), and
  // smaller when it would be larger than the window may be.
  LinkArea link = RecordLink(record);
  if (LoadPicture(folder + "/SETTING.bmp", &picture) &&
      (WindowScale != 1.0 || picture.Width > PictureMaxWidth || picture.Height > PictureMaxHeight)) {
    int w = Scaled(picture.Width), h = Scaled(picture.Height);
    if (w > PictureMaxWidth || h > PictureMaxHeight) FitInto(picture.Width, picture.Height, PictureMaxWidth, PictureMaxHeight, &w, &h);
    // Multiplies in 64 bits before dividing, so large values do not overflow. With a picture going
    // from 1600 to 800 wide, a link X of 100 becomes 50. Present was settled earlier from the
    // unscaled values, so an X of -1 that truncates to 0 does not bring a link to life.
    auto scale = [](int v, int to, int from) { return static_cast<int>(static_cast<int64_t>(v) * to / from); };
    link.X = scale(link.X, w, picture.Width), link.Width = scale(link.Width, w, picture.Width);
    link.Y = scale(link.Y, h, picture.Height), link.Height = scale(link.Height, h, picture.Height);
    // Comes last, since the link's scaling above divides by the old picture size.
    picture = ScalePicture(picture, w, h);
  }

  std::vector<std::string> lines;
  for (const std::string& line : MessageLines(record)) {
    if (!line.empty()) lines.push_back(line);
  }
  std::string no_settings = RecordText(record + SaverTextA, SaverTextAWidth);
  std::string title = RecordText(record + SaverName, SaverNameWidth);
  if (title.empty()) title = RecordText(record + SaverTextB, SaverTextBWidth);

  // fl_measure and fl_height work with the current font, so it is chosen before any text is
  // measured.
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int width = std::max(MinimumWidth, picture.Width + 2 * Margin);
  int text_width = width - 2 * Margin;
  auto height_of = [text_width](const std::string& text) {
    int w = text_width, h = 0;
    // Takes w as the width to wrap at and returns the wrapped height in h.
    fl_measure(text.c_str(), w, h, 0);
    return std::max(h, fl_height());
  };

  // The height of 100 is provisional; the real one is known once y has passed the last row.
  // Widgets created from here to end() become the window's children, and are deleted with it.
  Fl_Double_Window* window = window_ = new Fl_Double_Window(width, 100, title.c_str());
  window->xclass("lumivert");
  int y = Margin;
  if (picture.Width > 0) {
    new PictureBox((width - picture.Width) / 2, y, picture, link);
    y += picture.Height + Margin;
  }
  std::vector<std::string> texts = lines;
  if (!no_settings.empty()) {
    // An empty entry sets the closing text apart from the messages; it is measured as a blank, so
    // it takes a full line.
    if (!texts.empty()) texts.push_back("");
    texts.push_back(no_settings);
  }
  for (const std::string& text : texts) {
    int h = height_of(text.empty() ? " " : text);
    Fl_Box* box = new Fl_Box(Margin, y, text_width, h);
    // The box needs its own copy, as texts is gone when Start returns while the window lives on.
    box->copy_label(text.c_str());
    box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    y += h + LineGap;
  }
  y = AddIdleSetting(Margin, y, text_width, OwnModulePath());
  y += Margin;
  Fl_Return_Button* close = new Fl_Return_Button(width - Margin - ButtonWidth, y, ButtonWidth, ButtonHeight, "Close");
  close->callback(CloseWindow, window);
  y += ButtonHeight + Margin;
  window->end();
  window->size(width, y);
  // Equal minimum and maximum keep the user from resizing the fixed layout.
  window->size_range(width, y, width, y);
  window->callback(CloseWindow, window);
  window->position((Fl::w() - width) / 2, (Fl::h() - y) / 3);
  Fl::add_fd(SaverSignalPipe(), FL_READ, SignalArrived, nullptr);
  window->show();
  close->take_focus();  // Return closes, as it did before the window had other controls
  if (frame.Target() != 0) {
    Fl::flush();
    // The hint needs the window's X id, which exists only after show().
    XSetTransientForHint(fl_display, fl_xid(window), frame.Target());
  }
  GiveKeyboardOnceShown(window);
  return true;
}

void SettingsMode::Stop(Frame&) {
  // Nothing to save or free when Start did not get as far as making the window.
  if (window_ == nullptr) return;
  window_->hide();
  // Saved before the window and its child widgets are deleted; a non-empty result is the message
  // to show the user.
  std::string unsaved = SaveIdleSetting();
  if (!unsaved.empty()) fl_alert("%s", unsaved.c_str());
  Fl::remove_fd(SaverSignalPipe());
  delete window_;
  window_ = nullptr;
}

}  // namespace

int ShowSettings(const uint8_t* record, const std::string& folder, unsigned long parent, const std::string& display) {
  FrameRequest request;
  request.Display = display;
  request.Window = parent;
  request.Toolkit = true;
  request.Who = "the settings window";
  SettingsMode mode(record, folder, display);
  Frame frame;
  return frame.Run(request, mode);
}
