/*
 * Puts one setting into a window: whether the idle starter plays this screensaver, and after how
 * long. AddIdleSetting reads the starter's file, builds the controls and notes in Current what
 * they showed. SaveIdleSetting compares the controls with that note and, on a difference, reads
 * the file again and writes it. It must therefore run while the widgets still exist, and acts once
 * for each AddIdleSetting. IdleSettingText tells the same state as text and does not touch
 * Current.
 */
#include "stubs/kvst/idle_setting.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Spinner.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <cmath>
#include <cstdlib>

#include "platform/file.h"
#include "stubs/common/idle_desktop.h"
#include "stubs/common/idle_settings.h"

namespace {

constexpr int RowHeight = 24;
constexpr int SpinnerWidth = 70;
constexpr int Gap = 6;
constexpr int TopGap = 8;

// The window's one setting: what the file said, and the controls.
struct Setting {
  bool Shown = false;
  std::string Path;
  IdleSettings Settings;
  std::string Listed;  // this screensaver as the list names it
  Fl_Check_Button* Plays = nullptr;
  Fl_Spinner* Minutes = nullptr;
  // The controls' starting values, after rounding. Changes are measured against these and not the
  // file, so a delay of 100 seconds, shown as 1.5 minutes, stays 100 unless the user alters the
  // field.
  double ShownMinutes = 0;
  bool ShownPlays = false;
  std::string Hint;  // the box's label must outlive the box
} Current;

// The screensaver as the starter's list names it ("" when not listed): the
// same file, whichever path reached it.
std::string ListedAs(const IdleSettings& settings, const std::string& saver) {
  for (const std::string& s : settings.Savers) {
    // Returns the list's own spelling, not the caller's: Plays is compared with it and set to it
    // as plain text.
    if (s == saver || FileSameInode(s.c_str(), saver.c_str()) == 1) return s;
  }
  return "";
}

// False when the file is absent, unreadable or does not list the screensaver; callers treat these
// alike. The error text is dropped.
bool Load(const std::string& saver, IdleSettings* settings, std::string* path, std::string* listed) {
  *path = IdleSettingsPath();
  bool exists = false;
  std::string error;
  if (path->empty() || !ReadIdleSettings(*path, settings, &exists, &error) || !exists) return false;
  *listed = ListedAs(*settings, saver);
  return !listed->empty();
}

int DefaultDelay(Display* x) { return DefaultIdleDelay(DesktopBlankDelay(CurrentSession(), x).Seconds); }

}  // namespace

int AddIdleSetting(int x, int y, int width, const std::string& saver) {
  // Forgets the widgets of an earlier window. If the load then fails, Shown stays false and
  // SaveIdleSetting touches no widget.
  Current = Setting();
  // Returning y unchanged leaves no gap in the caller's layout.
  if (!Load(saver, &Current.Settings, &Current.Path, &Current.Listed)) return y;
  Current.Shown = true;
  y += TopGap;
  BlankDelay blank = DesktopBlankDelay(CurrentSession(), fl_display);
  int delay = Current.Settings.DelaySeconds > 0 ? Current.Settings.DelaySeconds : DefaultIdleDelay(blank.Seconds);

  Current.Plays = new Fl_Check_Button(x, y, width, RowHeight, "Play this screensaver when idle");
  Current.ShownPlays = Current.Settings.Plays == Current.Listed;
  Current.Plays->value(Current.ShownPlays ? 1 : 0);
  y += RowHeight + Gap;

  // The box has no width and its label is drawn to its right, so the text must be measured to know
  // where the spinner can start.
  Fl_Box* label = new Fl_Box(x, y, 0, RowHeight, "Start after");
  label->align(FL_ALIGN_RIGHT);
  int label_width = 0, label_height = 0;
  fl_font(label->labelfont(), label->labelsize());
  fl_measure(label->label(), label_width, label_height, 0);
  Current.Minutes = new Fl_Spinner(x + label_width + Gap + 4, y, SpinnerWidth, RowHeight);
  Current.Minutes->type(FL_FLOAT_INPUT);
  Current.Minutes->minimum(0.5);
  Current.Minutes->maximum(IdleDelayLongest / 60.0);
  Current.Minutes->step(0.5);
  Current.Minutes->format("%.1f");
  // Seconds to the nearest half minute: 100 gives round(3.33) / 2 = 1.5. A delay of 10 would give
  // 0, hence the floor on the next line.
  Current.ShownMinutes = std::round(delay / 30.0) / 2.0;
  if (Current.ShownMinutes < 0.5) Current.ShownMinutes = 0.5;
  Current.Minutes->value(Current.ShownMinutes);
  Fl_Box* unit = new Fl_Box(Current.Minutes->x() + SpinnerWidth + Gap, y, 0, RowHeight, "minutes of idle time");
  unit->align(FL_ALIGN_RIGHT);
  y += RowHeight + Gap;

  Current.Hint = "Where xscreensaver or mate-screensaver runs, it plays the screensaver instead.";
  if (blank.Seconds > 0) {
    Current.Hint = "This desktop blanks the screen after " + DurationText(blank.Seconds) + ". " + Current.Hint;
  }
  Fl_Box* hint = new Fl_Box(x, y, width, 2 * RowHeight);
  // The label keeps this pointer, so Hint must not be changed from here on.
  hint->label(Current.Hint.c_str());
  hint->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  int hint_width = width, hint_height = 0;
  // A nonzero width makes fl_measure wrap the text there; the box takes the wrapped height and the
  // caller goes on beneath it.
  fl_measure(Current.Hint.c_str(), hint_width, hint_height, 0);
  hint->size(width, hint_height);
  return y + hint_height;
}

std::string SaveIdleSetting() {
  if (!Current.Shown) return "";
  bool plays = Current.Plays->value() != 0;
  // The field as typed: a typed value reaches the spinner only when the field
  // is left, and the window may close with the field still focused.
  const char* typed = static_cast<Fl_Input*>(Current.Minutes->child(0))->value();
  double minutes = typed != nullptr && typed[0] != '\0' ? std::atof(typed) : Current.Minutes->value();
  // Written as a negation so that NaN also becomes the minimum. Text that is no number reads as 0
  // and ends here too.
  if (!(minutes >= Current.Minutes->minimum())) minutes = Current.Minutes->minimum();
  if (minutes > Current.Minutes->maximum()) minutes = Current.Minutes->maximum();
  bool delay_changed = std::fabs(minutes - Current.ShownMinutes) > 0.01;
  // Cleared before the first return that follows, so a second call does nothing, even after a
  // failed write.
  Current.Shown = false;
  if (plays == Current.ShownPlays && !delay_changed) return "";
  // The file as it is now: an install may have changed it meanwhile.
  IdleSettings settings;
  std::string path, listed;
  if (!Load(Current.Listed, &settings, &path, &listed)) {
    return Current.Path + ": no longer lists this screensaver; the setting was not kept";
  }
  if (plays) settings.Plays = listed;
  // Unticking clears the choice only if it is still this screensaver; another one chosen meanwhile
  // stays.
  if (!plays && settings.Plays == listed) settings.Plays.clear();
  if (delay_changed) {
    // Rounded, since a product just under a whole second would otherwise lose one; 2.5 minutes
    // gives 150.
    int seconds = static_cast<int>(std::lround(minutes * 60));
    settings.DelaySeconds = seconds < IdleDelayShortest ? IdleDelayShortest
                            : seconds > IdleDelayLongest ? IdleDelayLongest
                                                         : seconds;
  }
  std::string error;
  return WriteIdleSettings(path, settings, &error) ? "" : error + "; the setting was not kept";
}

std::string IdleSettingText(const std::string& saver) {
  IdleSettings settings;
  std::string path, listed;
  if (!Load(saver, &settings, &path, &listed)) return "";
  int delay = settings.DelaySeconds > 0 ? settings.DelaySeconds : DefaultDelay(nullptr);
  if (settings.Plays != listed) return "idle starter: plays another screensaver, or none (" + path + ")\n";
  return "idle starter: plays this screensaver after " + DurationText(delay) +
         " of idle time where no screensaver host runs (" + path + ")\n";
}
